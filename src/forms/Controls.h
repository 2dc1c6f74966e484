#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "forms/Grid.h"
#include "forms/Twips.h"

namespace pellucid {

class Form;
class Frame;

enum class ControlKind {
    Label,
    Button,
    TextBox,
    CheckBox,
    OptionButton,
    Frame,
    DatePicker,
    Grid,
    Link,  // a text that acts like a button
    Page,  // shows a local HTML page
};

// Whether a handler waits for the command that runs to end. Handlers that end the program or close a window
// run also while a command is busy; every other command is then ignored.
enum class Gated { Yes, No };

// What runs when the person acts on a control: the procedure's name (for failure reports) and its body.
struct Handler {
    std::string procedure;
    std::function<void()> run;
    Gated gated = Gated::Yes;
};

// A control of a window as the person sees it. Each is a member of its form and registers itself with it, in
// the order of the form's design. Places and sizes are in twips, within the control's frame or else the
// window's client area.
class Control {
  public:
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    ControlKind kind() const { return kind_; }
    Form& form() const { return form_; }
    // The frame that holds the control; none: the window's client area.
    const Frame* frame() const { return frame_; }

    TwipsRect rect;
    bool visible = true;
    bool enabled = true;
    // What a screen reader calls the control where its own caption does not say what it is: the label or
    // frame whose caption the window shows for it, or else a name of its own (shown nowhere).
    const Control* label = nullptr;
    std::string accessibleName;

  protected:
    Control(Form& form, ControlKind kind, std::string name, TwipsRect place, const Frame* frame);

    // Runs the person's input under the form's guard; an input that must wait for a running command (`gated`)
    // is then dropped, and the view is told to show the form as it is.
    void guard(const std::string& procedure, Gated gated, const std::function<void()>& body);
    // Runs a handler, if one is attached, as the command it is.
    void fire(const std::optional<Handler>& handler);

  private:
    Form& form_;
    ControlKind kind_;
    std::string name_;
    const Frame* frame_;
};

// The handler of a control's click, attached once by the form that owns the control.
class Clickable {
  public:
    void onClick(std::string procedure, std::function<void()> run, Gated gated = Gated::Yes) {
        click_ = Handler{std::move(procedure), std::move(run), gated};
    }
    bool hasClickHandler() const { return click_.has_value(); }

  protected:
    std::optional<Handler> click_;
};

class Label : public Control {
  public:
    static constexpr ControlKind kKind = ControlKind::Label;
    Label(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame = nullptr);

    std::string caption;
    bool bold = false;
};

class Frame : public Control {
  public:
    static constexpr ControlKind kKind = ControlKind::Frame;
    Frame(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame = nullptr);

    std::string caption;
};

class Button : public Control, public Clickable {
  public:
    static constexpr ControlKind kKind = ControlKind::Button;
    Button(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame = nullptr);

    std::string caption;     // "&" marks the access key
    bool isDefault = false;  // the button that Enter presses
    bool isCancel = false;   // the button that Escape presses

    // The person pressed it. A disabled button takes no clicks, whatever the toolkit let through.
    void click();
};

// A text that acts like a button.
class Link : public Control, public Clickable {
  public:
    static constexpr ControlKind kKind = ControlKind::Link;
    Link(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame = nullptr);

    std::string caption;

    void click();
};

class TextBox : public Control {
  public:
    static constexpr ControlKind kKind = ControlKind::TextBox;
    TextBox(Form& form, std::string name, TwipsRect place, const Frame* frame = nullptr);

    std::string text;
    bool readOnly = false;

    // The person typed: a read-only or disabled box keeps its text.
    void edit(const std::string& typed);
};

class CheckBox : public Control, public Clickable {
  public:
    static constexpr ControlKind kKind = ControlKind::CheckBox;
    CheckBox(Form& form, std::string name, std::string text, TwipsRect place, const Frame* frame = nullptr);

    std::string caption;
    bool ticked = false;

    // The person ticked or cleared it; its click handler runs after.
    void tick(bool ticked);
};

// One of the option buttons of a frame: choosing one clears the others of the same frame.
class OptionButton : public Control, public Clickable {
  public:
    static constexpr ControlKind kKind = ControlKind::OptionButton;
    OptionButton(Form& form, std::string name, std::string text, TwipsRect place,
                 const Frame* frame = nullptr);

    std::string caption;
    bool chosen = false;

    void choose();
};

class DatePicker : public Control {
  public:
    static constexpr ControlKind kKind = ControlKind::DatePicker;
    DatePicker(Form& form, std::string name, TwipsRect place, const Frame* frame = nullptr);

    DateTime date{};     // the value, with its time of day
    DateTime minDate{};  // the earliest value it accepts
    // How the date is shown, in date-picture letters (yyyy, MM, dd), from the user's regional short date.
    std::string format = "yyyy-MM-dd";

    // The person picked a day: the time of day stays, and a day before the earliest gives the earliest.
    void pick(int year, int month, int day);
};

// A grid control: the grid's rows and columns, shown by the view.
class GridControl : public Control, public Grid {
  public:
    static constexpr ControlKind kKind = ControlKind::Grid;
    GridControl(Form& form, std::string name, std::vector<GridColumn> design, TwipsRect place,
                const Frame* frame = nullptr);

    // The handler of a double-click or Enter on a data row.
    void onActivateRow(std::string procedure, std::function<void()> run, Gated gated = Gated::Yes) {
        activate_ = Handler{std::move(procedure), std::move(run), gated};
    }

    // The person moved to a row, or activated the current one. Ignored while painting is held.
    void moveToRow(long row);
    void activateRow();
    // Whether the person's input reaches the grid: not while it is disabled or its painting is held.
    bool takesInput() const { return enabled && isPainting(); }

  private:
    std::optional<Handler> activate_;
};

// Shows a local HTML page; while it has no address, its caption.
class Page : public Control {
  public:
    static constexpr ControlKind kKind = ControlKind::Page;
    Page(Form& form, std::string name, TwipsRect place, const Frame* frame = nullptr);

    std::string address;
    std::string caption;

    // The view cannot show the address (no page viewer, or no such local page): the form offers another way.
    void unavailable();
};

// The control as what it is; the view checks the kind first.
template <class Kind>
Kind& controlAs(Control& control) {
    static_assert(std::is_base_of_v<Control, Kind>);
    return static_cast<Kind&>(control);
}
template <class Kind>
const Kind& controlAs(const Control& control) {
    static_assert(std::is_base_of_v<Control, Kind>);
    return static_cast<const Kind&>(control);
}

// A menu of the menu bar or of a pop-up, an item of a menu, or a separator line (caption "-"). Each is a
// member of its form; a menu lists its items.
class MenuItem : public Clickable {
  public:
    MenuItem(Form& form, std::string name, std::string caption, std::vector<MenuItem*> items = {});
    MenuItem(const MenuItem&) = delete;
    MenuItem& operator=(const MenuItem&) = delete;

    const std::string& name() const { return name_; }
    Form& form() const { return form_; }
    bool isSeparator() const { return caption == "-"; }

    std::string caption;
    bool enabled = true;
    std::vector<MenuItem*> items;

    // The person chose it. A disabled item takes no clicks.
    void click();

  private:
    Form& form_;
    std::string name_;
};

}  // namespace pellucid
