/*
 * Runs a window without any toolkit: it passes input to handlers, tracks which control has the
 * focus, and tells an attached view when to redraw or close. Load, resize and the close box go
 * through dispatch, which holds the command gate and a failure handler around the body and then
 * notifies the view; Unload runs its handler outside that path. Tab stops, arrow moves, Enter,
 * Escape and restoring the focus all rest on takesFocus. showForm ties the life cycle together:
 * load, mark shown, display.
 */
#include "forms/Form.h"

#include <algorithm>

#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "forms/Grid.h"

namespace pellucid {

namespace {
// Every form alive in the process, oldest first.
std::vector<Form*>& liveForms() {
    // Created on first use, inside a form's constructor, so it outlives even forms with static
    // storage.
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
    // Leaves the list before the view is called, so Forms() cannot return a form that is being
    // destroyed.
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (view_) {
        view_->closeWindow();
        view_->formDestroyed();
    }
}

std::vector<Form*> Form::Forms() {
    // A separate list, so a caller may unload forms while walking it without disturbing the
    // iteration.
    std::vector<Form*> loaded;
    for (Form* form : liveForms())
        if (form->isLoaded()) loaded.push_back(form);
    return loaded;
}

void Form::dispatch(const std::string& procedure, Gated gated, const std::function<void()>& body) {
    // Only gated procedures are refused here; an ungated one, such as a resize, runs even while a
    // command holds the gate.
    if (gated == Gated::Yes && gate_.busy()) {
        changed();  // the view undoes whatever it showed of the ignored input
        return;
    }
    {
        // The inner block ends the hold before changed() tells the view.
        CommandGate::Hold hold(gate_);
        FailureHandler::errorBox(person_, ProcedureName::ofForm(procedure, name_)).step(body);
    }
    changed();
}

void Form::load() {
    // Set before the handler runs, so that an Unload() inside Form_Load is not overwritten;
    // showForm checks the flag again afterwards.
    loaded_ = true;
    dispatch("Form_Load", Gated::No, [this] { Form_Load(); });
}

void Form::Hide() {
    shown_ = false;
    if (view_) view_->closeWindow();
}

void Form::Unload() {
    const bool wasLoaded = loaded_;
    // Cleared before the handler, so an Unload() called from within Form_Unload does not run it a
    // second time.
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

namespace {
// The button with this mark that can be pressed now.
Button* markedButton(const Form& form, bool Button::*mark) {
    for (Control* c : form.controls()) {
        if (c->kind() != ControlKind::Button) continue;
        auto& button = controlAs<Button>(*c);
        if (button.*mark && form.takesFocus(button)) return &button;
    }
    return nullptr;
}
}  // namespace

void Form::pressEnter() {
    // A button or link that has the focus takes Enter itself.
    if (focused_ && takesFocus(*focused_)) {
        if (focused_->kind() == ControlKind::Button) return controlAs<Button>(*focused_).click();
        if (focused_->kind() == ControlKind::Link) return controlAs<Link>(*focused_).click();
    }
    if (Button* button = markedButton(*this, &Button::isDefault)) button->click();
}

void Form::pressEscape() {
    if (Button* button = markedButton(*this, &Button::isCancel)) button->click();
}

bool Form::takesFocus(const Control& control) const {
    switch (control.kind()) {
        case ControlKind::Label:
        case ControlKind::Frame:
            return false;
        default:
            break;
    }
    // Walks outwards through the enclosing frames, so one hidden or disabled frame bars everything
    // inside it.
    for (const Control* c = &control; c; c = c->frame())
        if (!c->visible || !c->enabled) return false;
    return true;
}

std::vector<OptionButton*> Form::optionGroup(const OptionButton& option) const {
    std::vector<OptionButton*> group;
    for (Control* c : controls_)
        if (c->kind() == ControlKind::OptionButton && c->frame() == option.frame())
            group.push_back(&controlAs<OptionButton>(*c));
    return group;
}

bool Form::isTabStop(const Control& control) const {
    if (!takesFocus(control)) return false;
    if (control.kind() != ControlKind::OptionButton) return true;
    // Of a group, the chosen button; while none is chosen, the first that takes the focus.
    const Control* stop = nullptr;
    for (OptionButton* option : optionGroup(controlAs<OptionButton>(control))) {
        if (!takesFocus(*option)) continue;
        // A chosen option that cannot take the focus was skipped above, so with A, B (chosen but
        // disabled) and C the stop is A.
        if (option->chosen) return option == &control;
        if (!stop) stop = option;
    }
    return stop == &control;
}

Control* Form::nextTabStop(const Control* from, bool backwards) const {
    const auto count = static_cast<long>(controls_.size());
    // Starts just outside the list, so the first step lands on the first control, or on the last
    // when going backwards; a `from` that is not found counts as none.
    long at = backwards ? count : -1;
    for (long i = 0; i < count; ++i)
        if (controls_[static_cast<std::size_t>(i)] == from) at = i;
    for (long step = 1; step <= count; ++step) {
        // The second modulo keeps the index from going negative: with 5 controls, one step back
        // from 0 gives -1, then 4.
        const long i = ((backwards ? at - step : at + step) % count + count) % count;
        Control* c = controls_[static_cast<std::size_t>(i)];
        if (isTabStop(*c)) return c;
    }
    return nullptr;
}

OptionButton* Form::nextOption(const OptionButton& from, bool backwards) const {
    const std::vector<OptionButton*> group = optionGroup(from);
    const auto count = static_cast<long>(group.size());
    const long at = std::find(group.begin(), group.end(), &from) - group.begin();
    // Stops short of a full round, so the starting option itself is not returned; nextTabStop goes
    // all the way and can return `from`.
    for (long step = 1; step < count; ++step) {
        OptionButton* option =
            group[static_cast<std::size_t>(((backwards ? at - step : at + step) % count + count) % count)];
        if (takesFocus(*option)) return option;
    }
    return nullptr;
}

Control* Form::focusToRestore() const {
    // shown() clears focused_, so this branch serves each new showing.
    if (!focused_) {
        if (openingFocus && takesFocus(*openingFocus)) return openingFocus;
        return nextTabStop(nullptr, false);
    }
    if (takesFocus(*focused_)) return focused_;
    return nextTabStop(focused_, false);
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
        // Lives only as long as display() runs, so the gate's earlier state is due back once the
        // modal window is done.
        CommandGate::Open open(form.gate());
        display();
    } else {
        display();
    }
}

}  // namespace pellucid
