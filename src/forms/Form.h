#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/DateTime.h"
#include "forms/CommandGate.h"
#include "forms/Controls.h"
#include "forms/Twips.h"

namespace pellucid {

class Person;

enum class WindowStyle {
    Sizable,      // a sizable frame with minimize and maximize buttons
    FixedDialog,  // a fixed frame, no minimize or maximize button
};

// The colour behind the window's controls.
enum class Background {
    Dialog,  // the system's colour of dialogs and buttons
    Window,  // the system's window colour, as behind a document's text
};

// What a front end's window does for its form.
class FormView {
  public:
    virtual ~FormView() = default;
    // The form changed: show it afresh.
    virtual void formChanged() = 0;
    // The form was hidden or unloaded: take the window off the screen (a modal loop ends).
    virtual void closeWindow() = 0;
    // Shows a menu's items as a pop-up menu at the mouse pointer (or under `anchor` when the pointer is
    // elsewhere); the item chosen is clicked.
    virtual void popupMenu(const Control& anchor, const MenuItem& menu) = 0;
    // Brings the window to the front (a window shown without blocking that is shown again).
    virtual void bringToFront() = 0;
    // The form is being destroyed: the window must not reach it any more.
    virtual void formDestroyed() {}
};

// A window as the person sees and uses it, without any toolkit: captions, controls with their states, the
// menu bar, the size rules, and the handlers. A front end renders it and forwards the person's input; every
// input runs under the form's guard, so no failure ever leaves a handler, and while one command runs the
// program's other commands are ignored.
class Form {
  public:
    Form(std::string name, Person& person, CommandGate& gate);
    virtual ~Form();
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    Person& person() const { return person_; }
    CommandGate& gate() const { return gate_; }

    std::string caption;
    TwipsSize clientSize;  // the designed client area
    WindowStyle style = WindowStyle::FixedDialog;
    Background background = Background::Dialog;
    // Where the window's outer top-left corner goes on the screen; none: where the system puts new windows.
    std::optional<TwipsPoint> screenPosition;
    // False for a dialog left only by its own buttons: no close box in its caption.
    bool hasCloseBox = true;
    // The menu bar's menus.
    std::vector<MenuItem*> menus;
    // The smallest outer size (frame, caption and menu bar included) that a sizable window takes.
    std::optional<TwipsSize> minimumOuterSize;
    // Set while the form waits for the window to take another outer size (a resize rule's minimum).
    std::optional<TwipsSize> outerSizeRequest;

    // The controls, in the order of the window's design.
    const std::vector<Control*>& controls() const { return controls_; }

    // Keys. The focus walks the controls in the order of the design, round the window; a window opens on
    // the first that takes it, or on `openingFocus` where the design names another.
    Control* openingFocus = nullptr;
    // Whether the control can hold the focus now: one the person works with (not a label or a frame),
    // shown and enabled together with the frames around it.
    bool takesFocus(const Control& control) const;
    // Whether Tab stops on it: a control that takes the focus; of an option group only the chosen button
    // (the first, while none is chosen), as the arrow keys move within the group.
    bool isTabStop(const Control& control) const;
    // Where Tab (Shift+Tab: `backwards`) moves the focus from `from` (none: from outside the controls);
    // none when no control takes it.
    Control* nextTabStop(const Control* from, bool backwards) const;
    // The option buttons that one group holds with `option`: those of its frame, in the design's order.
    std::vector<OptionButton*> optionGroup(const OptionButton& option) const;
    // Where an arrow key moves the focus from an option button: the next (previous) one of its group that
    // takes the focus, round the group; the arrow also chooses it.
    OptionButton* nextOption(const OptionButton& from, bool backwards) const;
    // The view tells where the focus went (none: off the controls).
    void focusMoved(Control* control) { focused_ = control; }
    Control* focused() const { return focused_; }
    // A button pressed by the person takes the focus before its command runs, whether by the mouse, a key
    // or its access key; the view puts it there when it next shows the form (once).
    void focusPressed(Button& button) {
        focused_ = &button;
        focusRequest_ = &button;
    }
    Control* takeFocusRequest() { return std::exchange(focusRequest_, nullptr); }
    // Where the focus goes when the window becomes active: on opening the first control; after a window it
    // opened (a dialog, a message box) has closed, the control that had the focus, while it still takes it,
    // else the next tab stop after it.
    Control* focusToRestore() const;

    // Life: the window service loads a form before it shows it; hiding keeps it loaded, unloading does not.
    bool isLoaded() const { return loaded_; }
    bool isShown() const { return shown_; }
    void load();
    // Every showing opens on the window's first control.
    void shown() {
        shown_ = true;
        focused_ = nullptr;
    }
    void Hide();
    void Unload();

    // The person's input to the window itself, forwarded by the view; input to a control goes to the control.
    void closeBox();  // the window's close box
    void resize(const TwipsSize& outer, bool minimized);
    // Enter that no control took: presses the button or link that has the focus, else the default button,
    // when it is there and enabled.
    void pressEnter();
    // Escape that no control took: presses the cancel button, when it is there and enabled; a window without
    // one stays as it is.
    void pressEscape();

    // Shows the form afresh: every control of its window is drawn again.
    void Refresh() { changed(); }
    // Every loaded form of the program, in the order they were made.
    static std::vector<Form*> Forms();

    void attach(FormView* view) { view_ = view; }
    FormView* view() const { return view_; }

  protected:
    virtual void Form_Load() {}
    // Lays the controls out for the window's outer size; may ask for another size through outerSizeRequest.
    virtual void Form_Resize(const TwipsSize& /*outer*/, bool /*minimized*/) {}
    // The close box unloads the window unless the form says otherwise.
    virtual void Form_CloseBox() { Unload(); }
    virtual void Form_Unload() {}
    // A page that the view cannot show; the form offers another way to it.
    virtual void Form_PageUnavailable(Page& /*page*/) {}

    void popupMenu(const Control& anchor, const MenuItem& menu);
    // Tells the view now, in the middle of a handler (it is told after each input anyway).
    void changed();
    // Runs `body` as the form's procedure `procedure`, as the controls run their handlers: as a command,
    // under the procedure's failure handler; a gated one is ignored while another command runs.
    void dispatch(const std::string& procedure, Gated gated, const std::function<void()>& body);

  private:
    friend class Control;
    friend class MenuItem;
    friend class Page;
    void add(Control& control) { controls_.push_back(&control); }

    std::string name_;
    Person& person_;
    CommandGate& gate_;
    std::vector<Control*> controls_;
    FormView* view_ = nullptr;
    Control* focused_ = nullptr;
    Control* focusRequest_ = nullptr;
    bool loaded_ = false;
    bool shown_ = false;
};

// Shows windows: modally (the call returns when the window has been hidden or unloaded) or without blocking.
// A form that is not loaded is loaded first; a form shown without blocking that is already on the screen
// comes to the front.
class WindowService {
  public:
    virtual ~WindowService() = default;
    virtual void showModal(Form& form) = 0;
    virtual void showModeless(Form& form) = 0;
};

enum class Showing { Modal, Modeless };

// The steps of every showing, for every window service: the form is loaded unless it is; when its load
// unloaded it again, nothing is shown; otherwise it is marked shown and `display` puts it on the screen. A
// modal window's own loop (inside `display`) takes the program's commands while the one that showed it waits.
void showForm(Form& form, Showing showing, const std::function<void()>& display);

}  // namespace pellucid
