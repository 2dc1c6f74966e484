#include "forms/Form.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "forms/Grid.h"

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

void Form::closeBox() {
    dispatch("Form_Unload", Gated::No, [this] { Form_CloseBox(); });
}

void Form::resize(const TwipsSize& outer, bool minimized) {
    dispatch("Form_Resize", Gated::No, [&] { Form_Resize(outer, minimized); });
}

void Form::pressEnter() {
    for (Control* c : controls_) {
        if (c->kind() != ControlKind::Button) continue;
        auto& button = controlAs<Button>(*c);
        if (button.isDefault && button.enabled && button.visible) {
            button.click();
            return;
        }
    }
}

void Form::popupMenu(const Control& anchor, const MenuItem& menu) {
    if (view_) view_->popupMenu(anchor, menu);
}

void Form::changed() {
    if (view_) view_->formChanged();
}

void showForm(Form& form, Showing showing, const std::function<void()>& display) {
    if (!form.isLoaded()) form.load();
    if (!form.isLoaded()) return;  // the load unloaded it again
    form.shown();
    if (showing == Showing::Modal) {
        CommandGate::Open open(form.gate());
        display();
    } else {
        display();
    }
}

}  // namespace pellucid
