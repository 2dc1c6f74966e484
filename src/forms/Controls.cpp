/*
 * Turns the person's input into changes of a control's state and runs of its handler. Values such
 * as text and dates change inside guard, while clicks go through fire; both hand the work to the
 * form's dispatch, which applies the command gate. Input refused by a check box, option button or
 * grid fires an empty handler, so that the view is told to show the stored state again.
 */
#include "forms/Controls.h"

#include "forms/Form.h"

namespace pellucid {

Control::Control(Form& form, ControlKind kind, std::string name, TwipsRect place, const Frame* frame)
    : rect(place), form_(form), kind_(kind), name_(std::move(name)), frame_(frame) {
    // The form receives the control before its derived part is built: name, kind and place are set
    // by now, but a caption or a grid's columns are not.
    form_.add(*this);
}

void Control::guard(const std::string& procedure, Gated gated, const std::function<void()>& body) {
    form_.dispatch(procedure, gated, body);
}

void Control::fire(const std::optional<Handler>& handler) {
    if (!handler) {
        form_.changed();  // nothing to run; the view shows the form as it now is
        return;
    }
    const Handler copy = *handler;  // the handler may replace itself
    form_.dispatch(copy.procedure, copy.gated, copy.run);
}

Label::Label(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

Frame::Frame(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

Button::Button(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

void Button::click() {
    if (!enabled) return;
    // Called before the handler, and also when the gate then drops the click because a command is
    // busy.
    form().focusPressed(*this);
    fire(click_);
}

Link::Link(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

void Link::click() {
    if (enabled) fire(click_);
}

TextBox::TextBox(Form& form, std::string name, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame) {}

void TextBox::edit(const std::string& typed) {
    // Not gated, so typing still arrives while a command runs. For a box named txtMessagePath the
    // procedure is reported as "txtMessagePath_Change".
    guard(name() + "_Change", Gated::No, [&] {
        if (!readOnly && enabled) text = typed;
    });
}

CheckBox::CheckBox(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

void CheckBox::tick(bool tick) {
    // While a command runs, the box keeps its state: its click would be a command of its own.
    if (!enabled || form().gate().busy()) {
        // The toolkit may already show the new tick; this makes the view return to the stored one
        // without running the click handler.
        fire(std::nullopt);
        return;
    }
    // Set before the handler runs, so that the handler reads the new state.
    ticked = tick;
    fire(click_);
}

OptionButton::OptionButton(Form& form, std::string name, std::string text, TwipsRect place,
                           const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), caption(std::move(text)) {}

void OptionButton::choose() {
    if (!enabled || form().gate().busy()) {
        fire(std::nullopt);
        return;
    }
    // Buttons are grouped by frame pointer, so those without a frame form one group. The kind is
    // tested first because controlAs casts without checking. The loop clears this button as well,
    // hence chosen is set only after it; the handlers of the cleared buttons do not run.
    for (Control* other : form().controls())
        if (other->kind() == kKind && other->frame() == frame())
            controlAs<OptionButton>(*other).chosen = false;
    chosen = true;
    fire(click_);
}

DatePicker::DatePicker(Form& form, std::string name, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame) {}

void DatePicker::pick(int year, int month, int day) {
    guard(name() + "_Change", Gated::No, [&] {
        if (!enabled) return;
        DateTime picked = date;  // the time of day stays
        picked.year = year;
        picked.month = month;
        picked.day = day;
        // The limit brings its own time of day. With a minimum of 10 March 08:00 and a current
        // time of 17:30, picking 9 March gives 10 March 08:00, while picking 11 March gives 11
        // March 17:30.
        date = picked < minDate ? minDate : picked;
    });
}

GridControl::GridControl(Form& form, std::string name, std::vector<GridColumn> design, TwipsRect place,
                         const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame), Grid(std::move(design)) {}

// While painting is held the list is being rebuilt and the person sees an old picture of it: the row under a
// click there is not the row of that number in the grid, so nothing the person does reaches the grid.
void GridControl::moveToRow(long row) {
    if (!takesInput()) {
        fire(std::nullopt);
        return;
    }
    // Not gated: the current row can change while a command is busy, as long as painting is not
    // held.
    guard(name() + "_RowColChange", Gated::No, [&] { SetCurrentRow(row); });
}

void GridControl::activateRow() { fire(takesInput() ? activate_ : std::nullopt); }

Page::Page(Form& form, std::string name, TwipsRect place, const Frame* frame)
    : Control(form, kKind, std::move(name), place, frame) {}

void Page::unavailable() {
    guard(name() + "_NavigateError", Gated::No, [&] { form().Form_PageUnavailable(*this); });
}

MenuItem::MenuItem(Form& form, std::string name, std::string text, std::vector<MenuItem*> subItems)
    : caption(std::move(text)), items(std::move(subItems)), form_(form), name_(std::move(name)) {}

void MenuItem::click() {
    if (!enabled || !click_) return;
    // A menu item is not a Control and cannot use fire, so it makes its own copy in case the
    // handler replaces itself. Without a handler nothing happens, not even a refresh of the view.
    const Handler copy = *click_;
    form_.dispatch(copy.procedure, copy.gated, copy.run);
}

}  // namespace pellucid
