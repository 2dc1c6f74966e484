#include "forms/Form.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "platform/Grid.h"

namespace pellucid {

namespace {
// Every form alive in the process, oldest first.
std::vector<Form*>& liveForms() {
    static std::vector<Form*> forms;
    return forms;
}
}  // namespace

Form::Form(std::string name, Person& person, CommandGate& gate)
    : name_(std::move(name)), person_(person), gate_(gate) {
    liveForms().push_back(this);
}

Form::~Form() {
    auto& forms = liveForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (view_) {
        view_->closeWindow();
        view_->formDestroyed();
    }
}

std::vector<Form*> Form::Forms() {
    std::vector<Form*> loaded;
    for (Form* form : liveForms())
        if (form->isLoaded()) loaded.push_back(form);
    return loaded;
}

Control& Form::control(const std::string& name) {
    return const_cast<Control&>(static_cast<const Form&>(*this).control(name));
}

const Control& Form::control(const std::string& name) const {
    for (const Control& c : controls)
        if (c.name == name) return c;
    throw Failure(failure_number::kControlNotFound, "Control not found: " + name);
}

Control& Form::addControl(std::string name, ControlKind kind, std::string text, TwipsRect rect,
                          std::string parent) {
    Control c;
    c.name = std::move(name);
    c.kind = kind;
    c.caption = std::move(text);
    c.rect = rect;
    c.parent = std::move(parent);
    controls.push_back(std::move(c));
    return controls.back();
}

bool Form::hasControl(const std::string& name) const {
    for (const Control& c : controls)
        if (c.name == name) return true;
    return false;
}

const MenuItem* Form::findMenuItem(const std::vector<MenuItem>& items, const std::string& name) {
    for (const MenuItem& item : items) {
        if (item.name == name) return &item;
        if (const MenuItem* inner = findMenuItem(item.items, name)) return inner;
    }
    return nullptr;
}

MenuItem& Form::menuItem(const std::string& name) {
    return const_cast<MenuItem&>(static_cast<const Form&>(*this).menuItem(name));
}

const MenuItem& Form::menuItem(const std::string& name) const {
    if (const MenuItem* item = findMenuItem(menus, name)) return *item;
    throw Failure(failure_number::kControlNotFound, "Menu item not found: " + name);
}

void Form::on(const std::string& controlName, std::string procedure, std::function<void()> handler,
              Gated gated) {
    handlers_[controlName] = Handler{std::move(procedure), std::move(handler), gated};
}

void Form::dispatch(const std::string& procedure, Gated gated, const std::function<void()>& body) {
    if (gated == Gated::Yes && gate_.busy()) {
        changed();  // the view undoes whatever it showed of the ignored input
        return;
    }
    {
        CommandGate::Hold hold(gate_);
        FailureHandler::errorBox(person_, ProcedureName::ofForm(procedure, name_)).step(body);
    }
    changed();
}

void Form::load() {
    loaded_ = true;
    dispatch("Form_Load", Gated::No, [this] { Form_Load(); });
}

void Form::Hide() {
    shown_ = false;
    if (view_) view_->closeWindow();
}

void Form::Unload() {
    const bool wasLoaded = loaded_;
    loaded_ = false;
    shown_ = false;
    if (wasLoaded) FailureHandler::silent().step([this] { Form_Unload(); });
    if (view_) view_->closeWindow();
}

void Form::click(const std::string& name) {
    const auto found = handlers_.find(name);
    if (found == handlers_.end()) return;
    // A disabled control or menu item takes no clicks, whatever the toolkit let through.
    if (hasControl(name) && !control(name).enabled) return;
    if (const MenuItem* item = findMenuItem(menus, name); item && !item->enabled) return;
    const Handler handler = found->second;  // the handler may replace the table
    dispatch(handler.procedure, handler.gated, handler.run);
}

void Form::setValue(const std::string& name, int value) {
    if (gate_.busy()) {
        changed();
        return;
    }
    bool fire = false;
    FailureHandler::errorBox(person_, ProcedureName::ofForm(name + "_Click", name_)).step([&] {
        Control& target = control(name);
        if (!target.enabled) return;
        if (target.kind == ControlKind::OptionButton) {
            for (Control& other : controls)
                if (other.kind == ControlKind::OptionButton && other.parent == target.parent) other.value = 0;
            target.value = 1;
        } else {
            target.value = value;
        }
        fire = true;
    });
    if (fire)
        click(name);
    else
        changed();
}

void Form::editText(const std::string& name, const std::string& text) {
    dispatch(name + "_Change", Gated::No, [&] {
        Control& target = control(name);
        if (!target.readOnly && target.enabled) target.text = text;
    });
}

void Form::pickDate(const std::string& name, const DateTime& date) {
    dispatch(name + "_Change", Gated::No, [&] {
        Control& target = control(name);
        if (target.enabled) target.date = date < target.minDate ? target.minDate : date;
    });
}

void Form::moveGridRow(const std::string& name, long row) {
    dispatch(name + "_RowColChange", Gated::No, [&] { control(name).grid->SetCurrentRow(row); });
}

void Form::activateRow(const std::string& name) { click(name); }

void Form::closeBox() {
    dispatch("Form_Unload", Gated::No, [this] { Form_CloseBox(); });
}

void Form::resize(const TwipsSize& outer, bool minimized) {
    dispatch("Form_Resize", Gated::No, [&] { Form_Resize(outer, minimized); });
}

void Form::pageUnavailable(const std::string& name) {
    dispatch(name + "_NavigateError", Gated::No, [&] { Form_PageUnavailable(name); });
}

void Form::popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) {
    if (view_) view_->popupMenu(controlName, items);
}

void Form::changed() {
    if (view_) view_->formChanged();
}

}  // namespace pellucid
