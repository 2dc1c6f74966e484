#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/DateTime.h"
#include "forms/CommandGate.h"
#include "forms/Twips.h"

namespace pellucid {

class Grid;
class Person;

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
    Page,  // shows a local HTML page; `text` holds its address
};

// One control of a window as the person sees it. Places and sizes are in twips, within the control's frame
// (`parent`) or else the window's client area.
struct Control {
    std::string name;
    ControlKind kind = ControlKind::Label;
    std::string caption;  // "&" marks the access key
    TwipsRect rect;
    std::string parent;
    bool visible = true;
    bool enabled = true;
    bool readOnly = false;   // text boxes
    bool bold = false;       // labels
    bool isDefault = false;  // the button that Enter presses
    int value = 0;           // check boxes and option buttons: 1 ticked or chosen
    std::string text;        // text boxes; a page's address
    DateTime date{};         // date pickers: the value
    DateTime minDate{};      // date pickers: the earliest value they accept
    Grid* grid = nullptr;    // grids
};

// A menu of the menu bar, an item of a menu, or a separator line (caption "-").
struct MenuItem {
    MenuItem(std::string itemName, std::string itemCaption, bool isEnabled = true,
             std::vector<MenuItem> subItems = {})
        : name(std::move(itemName)),
          caption(std::move(itemCaption)),
          enabled(isEnabled),
          items(std::move(subItems)) {}

    std::string name;
    std::string caption;
    bool enabled = true;
    std::vector<MenuItem> items;
    bool isSeparator() const { return caption == "-"; }
};

enum class WindowStyle {
    Sizable,      // a sizable frame with minimize and maximize buttons
    FixedDialog,  // a fixed frame, no minimize or maximize button
};

// What a front end's window does for its form.
class FormView {
  public:
    virtual ~FormView() = default;
    // The form changed: show it afresh.
    virtual void formChanged() = 0;
    // The form was hidden or unloaded: take the window off the screen (a modal loop ends).
    virtual void closeWindow() = 0;
    // Shows a pop-up menu under a control; the item chosen arrives as a click with its name.
    virtual void popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) = 0;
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
    // Where the window's outer top-left corner goes on the screen; none: where the system puts new windows.
    std::optional<TwipsPoint> screenPosition;
    // False for a dialog left only by its own buttons: no close box in its caption.
    bool hasCloseBox = true;
    std::vector<Control> controls;
    std::vector<MenuItem> menus;
    // The smallest outer size (frame, caption and menu bar included) that a sizable window takes.
    std::optional<TwipsSize> minimumOuterSize;
    // Set while the form waits for the window to take another outer size (a resize rule's minimum).
    std::optional<TwipsSize> outerSizeRequest;

    Control& control(const std::string& name);
    const Control& control(const std::string& name) const;
    MenuItem& menuItem(const std::string& name);
    const MenuItem& menuItem(const std::string& name) const;
    bool hasControl(const std::string& name) const;

    // Life: the window service loads a form before it shows it; hiding keeps it loaded, unloading does not.
    bool isLoaded() const { return loaded_; }
    bool isShown() const { return shown_; }
    void load();
    void shown() { shown_ = true; }
    void Hide();
    void Unload();

    // The person's input, forwarded by the view.
    void click(const std::string& name);  // buttons, links, menu items; check boxes after setValue
    void setValue(const std::string& name, int value);  // ticks a check box or chooses an option button
    void editText(const std::string& name, const std::string& text);
    void pickDate(const std::string& name, const DateTime& date);
    void moveGridRow(const std::string& name, long row);
    void activateRow(const std::string& name);  // double-click or Enter on a grid's data row
    void closeBox();                            // the window's close box
    void resize(const TwipsSize& outer, bool minimized);
    // A view that cannot show local pages says so for its Page control; the form offers another way.
    void pageUnavailable(const std::string& name);

    // Shows the form afresh: every control of its window is drawn again.
    void Refresh() { changed(); }
    // Every loaded form of the program, in the order they were made.
    static std::vector<Form*> Forms();

    void attach(FormView* view) { view_ = view; }
    FormView* view() const { return view_; }

  protected:
    enum class Gated { Yes, No };
    // The handler of a control's click (or row activation, for a grid). `procedure` names it in failure
    // reports. Handlers that end the program or close a window run also while a command is busy.
    void on(const std::string& controlName, std::string procedure, std::function<void()> handler,
            Gated gated = Gated::Yes);

    // Adds a control to the window's design; the reference holds until the next control is added.
    Control& addControl(std::string name, ControlKind kind, std::string text, TwipsRect rect,
                        std::string parent = "");

    virtual void Form_Load() {}
    // Lays the controls out for the window's outer size; may ask for another size through outerSizeRequest.
    virtual void Form_Resize(const TwipsSize& /*outer*/, bool /*minimized*/) {}
    // The close box unloads the window unless the form says otherwise.
    virtual void Form_CloseBox() { Unload(); }
    virtual void Form_Unload() {}
    virtual void Form_PageUnavailable(const std::string& /*controlName*/) {}

    void popupMenu(const std::string& controlName, const std::vector<MenuItem>& items);
    // Tells the view now, in the middle of a handler (it is told after each input anyway).
    void changed();

  private:
    struct Handler {
        std::string procedure;
        std::function<void()> run;
        Gated gated;
    };
    void dispatch(const std::string& procedure, Gated gated, const std::function<void()>& body);
    static const MenuItem* findMenuItem(const std::vector<MenuItem>& items, const std::string& name);

    std::string name_;
    Person& person_;
    CommandGate& gate_;
    std::map<std::string, Handler> handlers_;
    FormView* view_ = nullptr;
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

}  // namespace pellucid
