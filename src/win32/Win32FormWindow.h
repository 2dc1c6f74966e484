#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "forms/Form.h"

namespace pellucid {

class Win32GridView;

// The program's icon among the program's resources (Pellucid.rc); every window shows it.
inline constexpr int kProgramIconResource = 1;

// Renders any window form as a Win32 window: its controls placed in twips at the window's DPI, its menu
// bar, its size rules. It forwards the person's input to the form and shows the form afresh after each; it
// decides nothing. Keys go through the dialog manager: Tab, access keys, Enter for the default button.
class Win32FormWindow final : public FormView {
  public:
    // Makes the window, not yet shown. A window with an owner stays above it.
    explicit Win32FormWindow(Form& form, HWND owner = nullptr);
    ~Win32FormWindow() override;
    Win32FormWindow(const Win32FormWindow&) = delete;
    Win32FormWindow& operator=(const Win32FormWindow&) = delete;

    Form& form() const { return form_; }
    HWND handle() const { return window_; }
    // The window of one of the form's controls, or null.
    HWND controlHandle(const Control& control) const;
    // The program's form window of a top-level window, or null.
    static Win32FormWindow* of(HWND window);
    // The control that a window belongs to, or null.
    Control* controlOf(HWND window) const;
    Win32GridView* gridView(const Control& control) const;
    int dpi() const { return dpi_; }
    // The window's outer size (frame, caption and menu bar included), in twips.
    TwipsSize outerSizeTwips() const;

    void setIcon(HICON icon);
    // Closing this window ends the program's message loop (the main window).
    void quitWhenClosed() { quitWhenClosed_ = true; }
    void show(int command = SW_SHOWNORMAL);
    // Shows the window while every other window of the program takes no input, and returns when the form
    // has closed it. Works nested: a modal window may show another.
    void showModal();
    bool isOpen() const { return open_; }

    void formChanged() override;
    void closeWindow() override;
    void popupMenu(const Control& anchor, const MenuItem& menu) override;
    void bringToFront() override;
    void formDestroyed() override { formGone_ = true; }

  private:
    struct Item;
    struct MenuEntry;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void createMenus();
    void addMenuItems(HMENU into, const std::vector<MenuItem*>& items, bool topLevel);
    void createControls();
    HWND createControl(const Control& control, int id, bool startsGroup);
    HWND createNameLabel(const Control& control);
    // The colour behind the controls, and behind the labels' texts.
    HBRUSH backgroundBrush() const;
    LRESULT labelColours(HDC dc, HWND label);
    void makeFonts();
    void applyFonts();
    void applyLayout();
    void placeControls();
    RECT pixelRect(const Control& control) const;
    SIZE textSize(const std::string& caption, bool bold) const;  // of one line, in pixels
    bool shownEnabled(const Control& control) const;
    bool shownVisible(const Control& control) const;
    void showControl(const Control& control, Item& item);
    void showMenus();
    void command(int id, int code);
    void reportUnavailablePages();
    LRESULT notify(const NMHDR& header);
    void enableOtherWindows();
    // Tells the form which control has the focus now.
    void noteFocus();
    // Puts the focus on a control, as the form decided; none: on the window itself.
    void focusOn(Control* control);
    Item* itemById(int id);
    const Item* itemOf(const Control& control) const;

    Form& form_;
    HWND window_ = nullptr;
    HMENU menuBar_ = nullptr;
    HFONT font_ = nullptr;
    HFONT boldFont_ = nullptr;
    int fontHeight_ = 13;
    int dpi_ = 96;
    std::vector<Item> items_;  // one per control, in the form's order
    std::map<const Control*, std::size_t> itemIndex_;
    std::vector<MenuEntry> menuEntries_;
    std::vector<HWND> disabledWindows_;  // what a modal showing disabled
    bool ready_ = false;
    bool destroying_ = false;
    bool syncing_ = false;
    bool laying_ = false;
    bool layoutAgain_ = false;
    bool open_ = false;
    bool modalDone_ = false;
    bool quitWhenClosed_ = false;
    bool formGone_ = false;  // the form was destroyed before its window
};

}  // namespace pellucid
