#include "win32/Win32FormWindow.h"

#include <algorithm>

#include <commctrl.h>

#include "core/SystemTime_win.h"
#include "core/Text.h"
#include "forms/Accessible.h"
#include "win32/Raised.h"
#include "win32/Win32GridView.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32Metrics.h"
#include "win32/Win32Person.h"
#include "win32/Win32WebPage.h"

namespace pellucid {

namespace {
constexpr const wchar_t* kFormClass = L"PellucidForm";
constexpr int kFirstControlId = 1000;  // clear of IDOK and IDCANCEL, which the dialog manager sends
constexpr UINT kFirstMenuId = 40000;
constexpr UINT kFirstPopupId = 50000;
// Posted to itself: tell the form, outside of any of its handlers, which pages this window cannot show.
constexpr UINT kReportPages = WM_APP + 1;

void registerFormClass() {
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{
            sizeof controls, ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES | ICC_DATE_CLASSES | ICC_LINK_CLASS};
        InitCommonControlsEx(&controls);
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kProgramIconResource));
        windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
        windowClass.lpszClassName = kFormClass;
        return RegisterClassExW(&windowClass) != 0;
    }();
    (void)registered;
}

std::wstring windowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

void setWindowText(HWND window, const std::wstring& text) {
    if (windowText(window) != text) SetWindowTextW(window, text.c_str());
}

// A link shows its caption as one link; "&&" is a plain ampersand, a single "&" marks nothing here.
std::wstring linkMarkup(const std::string& caption) {
    std::wstring text;
    const std::wstring wide = toWide(caption);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        if (wide[i] == L'&' && i + 1 < wide.size() && wide[i + 1] == L'&')
            ++i;
        else if (wide[i] == L'&')
            continue;
        text += wide[i];
    }
    return L"<a>" + text + L"</a>";
}

bool sameDay(const SYSTEMTIME& shown, const DateTime& value) {
    return shown.wYear == value.year && shown.wMonth == value.month && shown.wDay == value.day;
}

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

struct Win32FormWindow::Item {
    Control* control = nullptr;
    HWND window = nullptr;
    int id = 0;
    std::unique_ptr<Win32GridView> grid;
    RECT placed{-1, -1, -1, -1};
    bool bold = false;
    bool isDefault = false;
    DateTime minDate{0, 0, 0};
    std::string format;                  // the date picture last given to a date picker
    std::string pageAddress;             // the address last reported as one this window cannot show
    std::unique_ptr<Win32WebPage> page;  // the web browser control, where pages can be shown
    std::string shownAddress;            // the address the browser control was sent to
    bool pageRefused = false;            // ... and it refused to go there
    HWND nameLabel = nullptr;            // the hidden label that names a control without a caption
};

struct Win32FormWindow::MenuEntry {
    MenuItem* item;
    HMENU menu;  // the menu that holds the item
    UINT position;
    UINT id;  // 0 for a menu that opens another
    bool topLevel;
};

Win32FormWindow::Win32FormWindow(Form& form, HWND owner) : form_(form) {
    registerFormClass();
    const bool sizable = form_.style == WindowStyle::Sizable;
    DWORD style = sizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU);
    if (!form_.hasCloseBox) style &= ~static_cast<DWORD>(WS_SYSMENU);
    const DWORD extendedStyle = WS_EX_CONTROLPARENT | (sizable ? 0 : WS_EX_DLGMODALFRAME);
    createMenus();
    window_ = CreateWindowExW(extendedStyle, kFormClass, toWide(form_.caption).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, menuBar_,
                              GetModuleHandleW(nullptr), nullptr);
    if (!window_) return;
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Win32FormWindow::procedure));
    markFormWindow(window_);
    dpi_ = windowDpi(window_);
    makeFonts();
    createControls();
    applyFonts();
    form_.attach(this);
    ready_ = true;

    // The designed client area at this DPI, where the form says or else where the system put the new window.
    const SIZE client{pixelsAt(form_.clientSize.width, dpi_), pixelsAt(form_.clientSize.height, dpi_)};
    const SIZE outer = outerSizeForClient(client, style, extendedStyle, menuBar_ != nullptr, dpi_);
    RECT placed{};
    GetWindowRect(window_, &placed);
    if (form_.screenPosition) {
        placed.left = pixelsAt(form_.screenPosition->left, dpi_);
        placed.top = pixelsAt(form_.screenPosition->top, dpi_);
    }
    SetWindowPos(window_, nullptr, placed.left, placed.top, outer.cx, outer.cy,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    formChanged();
}

Win32FormWindow::~Win32FormWindow() {
    if (!formGone_ && form_.view() == this) form_.attach(nullptr);
    enableOtherWindows();
    destroying_ = true;
    for (Item& item : items_) {
        item.grid.reset();
        item.page.reset();
    }
    if (window_ && IsWindow(window_)) DestroyWindow(window_);
    if (font_) DeleteObject(font_);
    if (boldFont_) DeleteObject(boldFont_);
}

void Win32FormWindow::createMenus() {
    if (form_.menus.empty()) return;
    menuBar_ = CreateMenu();
    addMenuItems(menuBar_, form_.menus, true);
}

void Win32FormWindow::addMenuItems(HMENU into, const std::vector<MenuItem*>& items, bool topLevel) {
    for (MenuItem* item : items) {
        const UINT position = static_cast<UINT>(GetMenuItemCount(into));
        if (item->isSeparator()) {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = item->enabled ? MF_ENABLED : MF_GRAYED;
        const std::wstring caption = toWide(item->caption);
        if (topLevel || !item->items.empty()) {
            HMENU inner = CreatePopupMenu();
            addMenuItems(inner, item->items, false);
            AppendMenuW(into, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(inner),
                        caption.c_str());
            menuEntries_.push_back({item, into, position, 0, topLevel});
        } else {
            const UINT id = kFirstMenuId + static_cast<UINT>(menuEntries_.size());
            AppendMenuW(into, MF_STRING | state, id, caption.c_str());
            menuEntries_.push_back({item, into, position, id, false});
        }
    }
}

void Win32FormWindow::makeFonts() {
    if (font_) DeleteObject(font_);
    if (boldFont_) DeleteObject(boldFont_);
    LOGFONTW description = messageFont(dpi_);
    font_ = CreateFontIndirectW(&description);
    description.lfWeight = FW_BOLD;
    boldFont_ = CreateFontIndirectW(&description);
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) fontHeight_ = metrics.tmHeight;
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
}

void Win32FormWindow::applyFonts() {
    for (Item& item : items_) {
        if (item.grid) {
            item.grid->setFont(font_, dpi_);
        } else if (item.window) {
            SendMessageW(item.window, WM_SETFONT, reinterpret_cast<WPARAM>(item.bold ? boldFont_ : font_),
                         TRUE);
        }
        item.placed = RECT{-1, -1, -1, -1};
    }
}

void Win32FormWindow::createControls() {
    const std::vector<Control*>& controls = form_.controls();
    items_.reserve(controls.size());
    const Control* previous = nullptr;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        Control& c = *controls[i];
        const int id = kFirstControlId + static_cast<int>(i);
        // Option buttons that follow one another in one frame are one group: arrow keys move between them.
        const bool startsGroup =
            !(c.kind() == ControlKind::OptionButton && previous &&
              previous->kind() == ControlKind::OptionButton && previous->frame() == c.frame());
        Item item;
        item.control = &c;
        item.id = id;
        item.nameLabel = createNameLabel(c);
        if (c.kind() == ControlKind::Grid) {
            auto& grid = controlAs<GridControl>(c);
            item.grid = std::make_unique<Win32GridView>(grid, window_, id);
            item.grid->setRowMover([&grid](long row) { grid.moveToRow(row); });
            item.grid->setActivator([&grid] { grid.activateRow(); });
            item.window = item.grid->handle();
        } else if (c.kind() == ControlKind::Page && (item.page = Win32WebPage::create(window_, id))) {
            item.window = item.page->handle();
        } else {
            item.window = createControl(c, id, startsGroup);
        }
        itemIndex_[&c] = items_.size();
        items_.push_back(std::move(item));
        previous = &c;
    }
}

// A control whose window text is its value (a text box, a date picker, a list, a page) is named by the static
// text that comes right before it among the window's controls, as screen readers look for it there. Where
// the window's own label is elsewhere (after a check box, or a frame's caption) or there is none, a hidden
// static text with the form's name for the control goes right before it: hidden labels are the documented
// way to name such a control without showing anything more.
HWND Win32FormWindow::createNameLabel(const Control& c) {
    switch (c.kind()) {
        case ControlKind::TextBox:
        case ControlKind::DatePicker:
        case ControlKind::Grid:
        case ControlKind::Page:
            break;
        default:
            return nullptr;  // named by its own caption
    }
    const std::string name = accessibleNameOf(c);
    if (name.empty()) return nullptr;
    return CreateWindowExW(0, L"STATIC", toWide(name).c_str(), WS_CHILD | SS_LEFT | SS_NOPREFIX, 0, 0, 0, 0,
                           window_, nullptr, GetModuleHandleW(nullptr), nullptr);
}

HWND Win32FormWindow::createControl(const Control& c, int id, bool startsGroup) {
    // Texts, states and places come with the first showing of the form.
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | (startsGroup ? WS_GROUP : 0);
    DWORD extendedStyle = 0;
    switch (c.kind()) {
        case ControlKind::Label:
            style |= SS_LEFT;
            break;
        case ControlKind::Button:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_PUSHBUTTON;
            break;
        case ControlKind::TextBox:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL;
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::CheckBox:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_CHECKBOX;  // the form decides whether it is ticked
            break;
        case ControlKind::OptionButton:
            windowClass = L"BUTTON";
            // The form decides which option is chosen; it hears when one takes the focus.
            style |= WS_TABSTOP | BS_RADIOBUTTON | BS_NOTIFY;
            break;
        case ControlKind::Frame:
            windowClass = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case ControlKind::DatePicker:
            windowClass = DATETIMEPICK_CLASSW;
            style |= WS_TABSTOP | DTS_SHORTDATEFORMAT;
            break;
        case ControlKind::Link:
            windowClass = WC_LINK;
            style |= WS_TABSTOP;
            break;
        case ControlKind::Page:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
            extendedStyle = WS_EX_CLIENTEDGE;
            break;
        case ControlKind::Grid:
            break;  // shown by its grid view
    }
    HWND control = CreateWindowExW(extendedStyle, windowClass, L"", style, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control && c.kind() == ControlKind::Link)  // no link control: a text that reports clicks
        control = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_TABSTOP | SS_NOTIFY, 0, 0, 0, 0, window_,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    return control;
}

HWND Win32FormWindow::controlHandle(const Control& control) const {
    const Item* item = itemOf(control);
    return item ? item->window : nullptr;
}

Win32FormWindow* Win32FormWindow::of(HWND window) {
    return isFormWindow(window) ? reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA))
                                : nullptr;
}

Control* Win32FormWindow::controlOf(HWND window) const {
    // A control's own window, or one inside it (the edit box of a list view's label, say).
    for (HWND w = window; w && w != window_; w = GetParent(w))
        for (const Item& item : items_)
            if (item.window == w) return item.control;
    return nullptr;
}

void Win32FormWindow::noteFocus() {
    HWND focus = GetFocus();
    if (focus && (focus == window_ || IsChild(window_, focus))) form_.focusMoved(controlOf(focus));
}

void Win32FormWindow::focusOn(Control* control) {
    HWND target = control ? controlHandle(*control) : nullptr;
    if (!target || !IsWindowVisible(target) || !IsWindowEnabled(target)) {
        if (!IsChild(window_, GetFocus())) SetFocus(window_);  // keys reach the window without a control
        return;
    }
    form_.focusMoved(control);
    SetFocus(target);
    // A text box that the keys reach has its text chosen, so that typing replaces it.
    if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageW(target, EM_SETSEL, 0, -1);
}

Win32GridView* Win32FormWindow::gridView(const Control& control) const {
    const Item* item = itemOf(control);
    return item ? item->grid.get() : nullptr;
}

Win32FormWindow::Item* Win32FormWindow::itemById(int id) {
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

const Win32FormWindow::Item* Win32FormWindow::itemOf(const Control& control) const {
    const auto found = itemIndex_.find(&control);
    return found == itemIndex_.end() ? nullptr : &items_[found->second];
}

TwipsSize Win32FormWindow::outerSizeTwips() const {
    RECT outer{};
    GetWindowRect(window_, &outer);
    return {twipsAt(width(outer), dpi_), twipsAt(height(outer), dpi_)};
}

void Win32FormWindow::setIcon(HICON icon) {
    SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
}

void Win32FormWindow::show(int command) {
    open_ = true;
    ShowWindow(window_, command);
    applyLayout();
    UpdateWindow(window_);
}

void Win32FormWindow::showModal() {
    // Every other window of the program waits while this one is open, as the owner of a dialog does.
    disabledWindows_.clear();
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND other, LPARAM into) -> BOOL {
            if (IsWindowVisible(other) && IsWindowEnabled(other))
                reinterpret_cast<std::vector<HWND>*>(into)->push_back(other);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&disabledWindows_));
    std::erase(disabledWindows_, window_);
    for (HWND other : disabledWindows_) EnableWindow(other, FALSE);
    modalDone_ = false;
    show();
    runMessagesUntil(modalDone_);
    enableOtherWindows();
}

void Win32FormWindow::enableOtherWindows() {
    for (HWND other : disabledWindows_)
        if (IsWindow(other)) EnableWindow(other, TRUE);
    disabledWindows_.clear();
}

void Win32FormWindow::closeWindow() {
    open_ = false;
    // The windows a modal showing disabled take input again before this one goes, so that one of them, not
    // some other program, becomes the active window.
    enableOtherWindows();
    if (window_) ShowWindow(window_, SW_HIDE);
    modalDone_ = true;
    // Wakes the modal loop, which may be waiting for a message while a sent one closed the window.
    PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    if (quitWhenClosed_) PostQuitMessage(0);
}

void Win32FormWindow::bringToFront() {
    if (IsIconic(window_))
        ShowWindow(window_, SW_RESTORE);
    else if (!IsWindowVisible(window_))
        ShowWindow(window_, SW_SHOW);
    open_ = true;
    SetForegroundWindow(window_);
    BringWindowToTop(window_);
}

namespace {
// Adds a pop-up menu's items; each item that can be chosen gets the command of its place in `chosen`.
void addPopupItems(HMENU into, const std::vector<MenuItem*>& items, std::vector<MenuItem*>& chosen) {
    for (MenuItem* item : items) {
        if (item->isSeparator()) {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = item->enabled ? MF_ENABLED : MF_GRAYED;
        const std::wstring caption = toWide(item->caption);
        if (!item->items.empty()) {
            HMENU inner = CreatePopupMenu();
            addPopupItems(inner, item->items, chosen);
            AppendMenuW(into, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(inner),
                        caption.c_str());
        } else {
            AppendMenuW(into, MF_STRING | state, kFirstPopupId + chosen.size(), caption.c_str());
            chosen.push_back(item);
        }
    }
}
}  // namespace

void Win32FormWindow::popupMenu(const Control& anchor, const MenuItem& menu) {
    HMENU popup = CreatePopupMenu();
    std::vector<MenuItem*> chosen;
    addPopupItems(popup, menu.items, chosen);
    // At the mouse pointer; under the anchor when the pointer is not over this window (a key opened it).
    POINT at{};
    RECT over{};
    const bool pointer = GetCursorPos(&at) && GetWindowRect(window_, &over) && PtInRect(&over, at);
    if (RECT below{}; !pointer) {
        if (HWND control = controlHandle(anchor); control && GetWindowRect(control, &below))
            at = {below.left, below.bottom};
    }
    SetForegroundWindow(window_);
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, at.x, at.y, 0,
                       window_, nullptr));
    DestroyMenu(popup);
    if (command >= kFirstPopupId && command - kFirstPopupId < chosen.size())
        chosen[command - kFirstPopupId]->click();
}

bool Win32FormWindow::shownEnabled(const Control& c) const {
    // A control inside a frame takes no input while its frame takes none.
    if (!c.enabled) return false;
    return !c.frame() || shownEnabled(*c.frame());
}

bool Win32FormWindow::shownVisible(const Control& c) const {
    if (!c.visible) return false;
    return !c.frame() || shownVisible(*c.frame());
}

RECT Win32FormWindow::pixelRect(const Control& c) const {
    // Places inside a frame count from the frame's corner.
    int left = c.rect.left;
    int top = c.rect.top;
    for (const Frame* frame = c.frame(); frame; frame = frame->frame()) {
        left += frame->rect.left;
        top += frame->rect.top;
    }
    RECT r{pixelsAt(left, dpi_), pixelsAt(top, dpi_), 0, 0};
    r.right = r.left + pixelsAt(c.rect.width, dpi_);
    r.bottom = r.top + pixelsAt(c.rect.height, dpi_);
    return r;
}

SIZE Win32FormWindow::textSize(const std::string& caption, bool bold) const {
    const std::wstring text = toWide(caption);
    RECT bounds{};
    HDC dc = GetDC(window_);
    HGDIOBJ old = SelectObject(dc, bold ? boldFont_ : font_);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &bounds, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(window_, dc);
    return {width(bounds), std::max<LONG>(height(bounds), fontHeight_)};
}

void Win32FormWindow::formChanged() {
    if (!window_ || destroying_ || formGone_) return;
    Raised syncing(syncing_);
    setWindowText(window_, toWide(form_.caption));
    bool focusLost = false;
    for (Item& item : items_) {
        const Control& c = *item.control;
        if (!item.window) continue;
        showControl(c, item);
        if (item.nameLabel) setWindowText(item.nameLabel, toWide(accessibleNameOf(c)));
        const bool enabled = shownEnabled(c);
        const bool visible = shownVisible(c);
        // The focus does not stay on a control that stops taking input: it goes on as the form says, once
        // every control shows what it now is.
        if ((!enabled || !visible) && GetFocus() == item.window) {
            SetFocus(window_);
            focusLost = true;
        }
        if ((IsWindowEnabled(item.window) != FALSE) != enabled) EnableWindow(item.window, enabled);
        if (((GetWindowLongW(item.window, GWL_STYLE) & WS_VISIBLE) != 0) != visible)
            ShowWindow(item.window, visible ? SW_SHOWNA : SW_HIDE);
        // Tab stops where the form's Tab order does, whichever way the dialog manager walks it.
        const LONG style = GetWindowLongW(item.window, GWL_STYLE);
        const LONG wanted = form_.isTabStop(c) ? (style | WS_TABSTOP) : (style & ~WS_TABSTOP);
        if (wanted != style) SetWindowLongW(item.window, GWL_STYLE, wanted);
    }
    showMenus();
    placeControls();
    if (Control* pressed = form_.takeFocusRequest(); pressed && GetActiveWindow() == window_)
        focusOn(pressed);
    else if (focusLost)
        focusOn(form_.focusToRestore());
}

namespace {
void showCheck(HWND button, bool checked) {
    const WPARAM state = checked ? BST_CHECKED : BST_UNCHECKED;
    if (static_cast<WPARAM>(SendMessageW(button, BM_GETCHECK, 0, 0)) != state)
        SendMessageW(button, BM_SETCHECK, state, 0);
}

// A page's caption in an edit control, whose lines end in CR LF.
std::wstring editLines(const std::string& text) {
    std::string lines;
    for (char ch : text) {
        if (ch == '\n' && (lines.empty() || lines.back() != '\r')) lines += '\r';
        lines += ch;
    }
    return toWide(lines);
}
}  // namespace

void Win32FormWindow::showControl(const Control& c, Item& item) {
    HWND w = item.window;
    switch (c.kind()) {
        case ControlKind::Label: {
            const auto& label = controlAs<Label>(c);
            setWindowText(w, toWide(label.caption));
            if (item.bold != label.bold) {
                item.bold = label.bold;
                SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(label.bold ? boldFont_ : font_), TRUE);
            }
            break;
        }
        case ControlKind::Frame:
            setWindowText(w, toWide(controlAs<Frame>(c).caption));
            break;
        case ControlKind::Button: {
            const auto& button = controlAs<Button>(c);
            setWindowText(w, toWide(button.caption));
            if (item.isDefault != button.isDefault) {
                item.isDefault = button.isDefault;
                SendMessageW(w, BM_SETSTYLE, button.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
            break;
        }
        case ControlKind::CheckBox: {
            const auto& box = controlAs<CheckBox>(c);
            setWindowText(w, toWide(box.caption));
            showCheck(w, box.ticked);
            break;
        }
        case ControlKind::OptionButton: {
            const auto& option = controlAs<OptionButton>(c);
            setWindowText(w, toWide(option.caption));
            showCheck(w, option.chosen);
            break;
        }
        case ControlKind::TextBox: {
            const auto& box = controlAs<TextBox>(c);
            setWindowText(w, toWide(box.text));
            const bool readOnly = (GetWindowLongW(w, GWL_STYLE) & ES_READONLY) != 0;
            if (readOnly != box.readOnly) SendMessageW(w, EM_SETREADONLY, box.readOnly, 0);
            break;
        }
        case ControlKind::DatePicker: {
            const auto& picker = controlAs<DatePicker>(c);
            if (item.format != picker.format) {
                // The picture's letters (yyyy, MM, dd) and separators are the date picker's own.
                item.format = picker.format;
                SendMessageW(w, DTM_SETFORMATW, 0, reinterpret_cast<LPARAM>(toWide(picker.format).c_str()));
            }
            if (item.minDate != picker.minDate) {
                item.minDate = picker.minDate;
                SYSTEMTIME range[2]{};
                range[0] = systemTimeOf({picker.minDate.year, picker.minDate.month, picker.minDate.day});
                SendMessageW(w, DTM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
            }
            SYSTEMTIME shown{};
            if (SendMessageW(w, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)) != GDT_VALID ||
                !sameDay(shown, picker.date)) {
                SYSTEMTIME value = systemTimeOf(picker.date);
                SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
            }
            break;
        }
        case ControlKind::Grid:
            break;  // the grid tells its view itself
        case ControlKind::Link: {
            const auto& link = controlAs<Link>(c);
            wchar_t className[16]{};
            GetClassNameW(w, className, 16);
            setWindowText(
                w, lstrcmpiW(className, WC_LINK) == 0 ? linkMarkup(link.caption) : toWide(link.caption));
            break;
        }
        case ControlKind::Page: {
            const auto& page = controlAs<Page>(c);
            if (item.page) {
                // The browser control shows the page, or its own page for one that is not there.
                if (!page.address.empty() && page.address != item.shownAddress) {
                    item.shownAddress = page.address;
                    item.pageRefused = !item.page->navigate(page.address);
                    if (item.pageRefused) PostMessageW(window_, kReportPages, 0, 0);
                }
                break;
            }
            // No web browser can be embedded here: the page shows its caption, and the form hears of each
            // address it cannot show.
            setWindowText(w, editLines(page.caption));
            if (!page.address.empty() && page.address != item.pageAddress)
                PostMessageW(window_, kReportPages, 0, 0);
            break;
        }
    }
}

void Win32FormWindow::showMenus() {
    bool barChanged = false;
    for (const MenuEntry& entry : menuEntries_) {
        const MenuItem& item = *entry.item;
        wchar_t shown[256]{};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_STRING;
        info.dwTypeData = shown;
        info.cch = 255;
        if (!GetMenuItemInfoW(entry.menu, entry.position, TRUE, &info)) continue;
        const bool enabled = (info.fState & MFS_DISABLED) == 0;
        const std::wstring caption = toWide(item.caption);
        if (enabled == item.enabled && caption == shown) continue;
        MENUITEMINFOW change{};
        change.cbSize = sizeof change;
        change.fMask = MIIM_STATE | MIIM_STRING;
        change.fState = item.enabled ? MFS_ENABLED : MFS_DISABLED;
        std::wstring text = caption;
        change.dwTypeData = text.data();
        SetMenuItemInfoW(entry.menu, entry.position, TRUE, &change);
        barChanged = barChanged || entry.topLevel;
    }
    if (barChanged) DrawMenuBar(window_);
}

void Win32FormWindow::reportUnavailablePages() {
    for (Item& item : items_) {
        if (formGone_) return;
        if (item.control->kind() != ControlKind::Page) continue;
        auto& page = controlAs<Page>(*item.control);
        const std::string address = page.address;
        if (address.empty() || address == item.pageAddress) continue;
        if (item.page && !(item.pageRefused && address == item.shownAddress))
            continue;                // the control shows it
        item.pageAddress = address;  // once per address
        page.unavailable();
    }
}

void Win32FormWindow::placeControls() {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(items_.size()));
    for (Item& item : items_) {
        const Control& c = *item.control;
        if (!item.window) continue;
        RECT wanted = pixelRect(c);
        if (c.kind() == ControlKind::Label) {
            // A label keeps its place but is never cut shorter or narrower than its text.
            const auto& label = controlAs<Label>(c);
            const SIZE text = textSize(label.caption, label.bold);
            wanted.right = std::max(wanted.right, wanted.left + text.cx);
            wanted.bottom = std::max(wanted.bottom, wanted.top + text.cy);
        }
        if (EqualRect(&wanted, &item.placed)) continue;
        item.placed = wanted;
        // Without the old picture copied across, a grown control paints itself whole.
        constexpr UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS;
        if (batch)
            batch = DeferWindowPos(batch, item.window, nullptr, wanted.left, wanted.top, width(wanted),
                                   height(wanted), flags);
        else
            SetWindowPos(item.window, nullptr, wanted.left, wanted.top, width(wanted), height(wanted), flags);
    }
    if (batch) EndDeferWindowPos(batch);
}

void Win32FormWindow::applyLayout() {
    if (formGone_) return;
    if (laying_) {
        layoutAgain_ = true;  // a size the form asked for arrived while it laid out: once more
        return;
    }
    Raised laying(laying_);
    for (int round = 0; round < 3; ++round) {
        layoutAgain_ = false;
        const bool minimized = IsIconic(window_) != FALSE;
        form_.resize(outerSizeTwips(), minimized);
        if (form_.outerSizeRequest && !minimized && !IsZoomed(window_)) {
            // Compared in pixels: a size in twips that is no whole number of pixels is as near as it gets.
            const SIZE wanted{pixelsAt(form_.outerSizeRequest->width, dpi_),
                              pixelsAt(form_.outerSizeRequest->height, dpi_)};
            RECT outer{};
            GetWindowRect(window_, &outer);
            if (wanted.cx != width(outer) || wanted.cy != height(outer))
                SetWindowPos(window_, nullptr, 0, 0, wanted.cx, wanted.cy,
                             SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
        if (!layoutAgain_) break;
    }
}

LRESULT CALLBACK Win32FormWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || self->destroying_ || !self->ready_ || self->formGone_)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return self->handle(message, wParam, lParam);
    } catch (...) {
        return 0;  // no failure leaves a window procedure
    }
}

LRESULT Win32FormWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND:
            command(LOWORD(wParam), HIWORD(wParam));
            return 0;
        case WM_NOTIFY:
            return notify(*reinterpret_cast<const NMHDR*>(lParam));
        case WM_SIZE:
            applyLayout();
            return 0;
        case WM_GETMINMAXINFO:
            if (form_.minimumOuterSize) {
                auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
                limits->ptMinTrackSize = {pixelsAt(form_.minimumOuterSize->width, dpi_),
                                          pixelsAt(form_.minimumOuterSize->height, dpi_)};
            }
            return 0;
        case WM_CLOSE:
            form_.closeBox();
            return 0;  // the form decides: it unloads, hides, or stays
        case kReportPages:
            reportUnavailablePages();
            return 0;
        case WM_ACTIVATE:
            // The form remembers which control had the focus when the window was left (for a dialog or a
            // message box), and says where it goes when the window is active again.
            if (LOWORD(wParam) == WA_INACTIVE)
                noteFocus();
            else if (!HIWORD(wParam))
                focusOn(form_.focusToRestore());
            return 0;
        case WM_CANCELMODE:
            noteFocus();  // a window that this one now waits for disables it
            break;
        case WM_NEXTDLGCTL:
            // The dialog manager's Tab asks the form for the next control; its arrow keys and access keys
            // name the control themselves.
            if (LOWORD(lParam)) {
                focusOn(controlOf(reinterpret_cast<HWND>(wParam)));
            } else {
                noteFocus();
                focusOn(form_.nextTabStop(form_.focused(), wParam != 0));
            }
            return 0;
        case WM_ERASEBKGND: {
            RECT client{};
            GetClientRect(window_, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, backgroundBrush());
            return 1;
        }
        case WM_CTLCOLORSTATIC:
            return labelColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
        case WM_SETCURSOR:
            if (LOWORD(lParam) == HTCLIENT && isWaitPointerOn()) {
                SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)));
                return TRUE;
            }
            break;
        case WM_DPICHANGED: {
            dpi_ = HIWORD(wParam);
            makeFonts();
            applyFonts();
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            SetWindowPos(window_, nullptr, suggested->left, suggested->top, width(*suggested),
                         height(*suggested), SWP_NOZORDER | SWP_NOACTIVATE);
            formChanged();
            return 0;
        }
        case WM_NCDESTROY:
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            window_ = nullptr;
            break;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

HBRUSH Win32FormWindow::backgroundBrush() const {
    return GetSysColorBrush(form_.background == Background::Window ? COLOR_WINDOW : COLOR_BTNFACE);
}

LRESULT Win32FormWindow::labelColours(HDC dc, HWND label) {
    // Texts on the window's own background: labels, links, frames, check boxes and options. A read-only text
    // box asks the same and keeps the system's colours.
    const Item* item = nullptr;
    for (const Item& each : items_)
        if (each.window == label) item = &each;
    if (form_.background != Background::Window || !item || item->control->kind() == ControlKind::TextBox ||
        item->control->kind() == ControlKind::Page)
        return DefWindowProcW(window_, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                              reinterpret_cast<LPARAM>(label));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(backgroundBrush());
}

void Win32FormWindow::command(int id, int code) {
    if (syncing_) return;  // the window's own changes, not the person's
    if (id == IDOK) {
        // Enter that no control took (the dialog manager's OK).
        noteFocus();
        form_.pressEnter();
        return;
    }
    if (id == IDCANCEL) {
        // Escape (the dialog manager's Cancel).
        form_.pressEscape();
        return;
    }
    if (Item* item = itemById(id)) {
        // A disabled control takes no input (Wine reports a click on a disabled button all the same).
        if (!IsWindowEnabled(item->window)) return;
        Control& c = *item->control;
        switch (c.kind()) {
            case ControlKind::Button:
                if (code == BN_CLICKED) controlAs<Button>(c).click();
                break;
            case ControlKind::CheckBox:
                if (code == BN_CLICKED) {
                    auto& box = controlAs<CheckBox>(c);
                    box.tick(!box.ticked);
                }
                break;
            case ControlKind::OptionButton: {
                // An option that an arrow key (or Tab) moves the focus to is chosen, as one clicked is.
                auto& option = controlAs<OptionButton>(c);
                if (code == BN_CLICKED || (code == BN_SETFOCUS && !option.chosen)) option.choose();
                break;
            }
            case ControlKind::TextBox:
                if (code == EN_CHANGE) controlAs<TextBox>(c).edit(fromWide(windowText(item->window)));
                break;
            case ControlKind::Link:
                if (code == STN_CLICKED) controlAs<Link>(c).click();
                break;
            default:
                break;
        }
        return;
    }
    for (const MenuEntry& entry : menuEntries_)
        if (entry.id != 0 && entry.id == static_cast<UINT>(id)) {
            entry.item->click();
            return;
        }
}

LRESULT Win32FormWindow::notify(const NMHDR& header) {
    for (Item& item : items_) {
        if (item.grid) {
            const HWND list = item.grid->handle();
            if (header.hwndFrom == list || GetParent(header.hwndFrom) == list) {
                LRESULT result = 0;
                if (item.grid->notify(header, result)) return result;
                return DefWindowProcW(window_, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
            }
            continue;
        }
        if (header.hwndFrom != item.window || syncing_) continue;
        Control& c = *item.control;
        if (c.kind() == ControlKind::DatePicker && header.code == DTN_DATETIMECHANGE) {
            const auto& change = reinterpret_cast<const NMDATETIMECHANGE&>(header);
            if (change.dwFlags == GDT_VALID)
                controlAs<DatePicker>(c).pick(change.st.wYear, change.st.wMonth, change.st.wDay);
        } else if (c.kind() == ControlKind::Link && (header.code == NM_CLICK || header.code == NM_RETURN)) {
            controlAs<Link>(c).click();
        }
        return 0;
    }
    return 0;
}

}  // namespace pellucid
