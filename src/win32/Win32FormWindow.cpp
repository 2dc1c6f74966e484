#include "win32/Win32FormWindow.h"

#include <algorithm>

#include <commctrl.h>

#include "core/Text.h"
#include "win32/Raised.h"
#include "win32/Win32GridView.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32Metrics.h"
#include "win32/Win32Person.h"
#include "win32/Win32WebPage.h"

namespace pellucid {

namespace {
constexpr const wchar_t* kWindowClass = L"PellucidForm";
constexpr int kFirstControlId = 1000;  // clear of IDOK and IDCANCEL, which the dialog manager sends
constexpr UINT kFirstMenuId = 40000;
constexpr UINT kFirstPopupId = 50000;
// Posted to itself: tell the form, outside of any of its handlers, which pages this window cannot show.
constexpr UINT kReportPages = WM_APP + 1;

void registerWindowClass() {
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
        windowClass.lpszClassName = kWindowClass;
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

SYSTEMTIME systemTimeOf(const DateTime& value) {
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(value.year);
    time.wMonth = static_cast<WORD>(value.month);
    time.wDay = static_cast<WORD>(value.day);
    time.wHour = static_cast<WORD>(value.hour);
    time.wMinute = static_cast<WORD>(value.minute);
    time.wSecond = static_cast<WORD>(value.second);
    return time;
}

bool sameDay(const SYSTEMTIME& shown, const DateTime& value) {
    return shown.wYear == value.year && shown.wMonth == value.month && shown.wDay == value.day;
}

LONG width(const RECT& r) { return r.right - r.left; }
LONG height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

struct Win32FormWindow::Item {
    std::string name;
    ControlKind kind = ControlKind::Label;
    HWND window = nullptr;
    int id = 0;
    std::unique_ptr<Win32GridView> grid;
    RECT placed{-1, -1, -1, -1};
    bool bold = false;
    bool isDefault = false;
    DateTime minDate{0, 0, 0};
    std::string pageAddress;             // the address last reported as one this window cannot show
    std::unique_ptr<Win32WebPage> page;  // the web browser control, where pages can be shown
    std::string shownAddress;            // the address the browser control was sent to
    bool pageRefused = false;            // ... and it refused to go there
};

struct Win32FormWindow::MenuEntry {
    std::string name;
    HMENU menu;  // the menu that holds the item
    UINT position;
    UINT id;  // 0 for a menu that opens another
    bool topLevel;
};

Win32FormWindow::Win32FormWindow(Form& form, HWND owner) : form_(form) {
    registerWindowClass();
    const bool sizable = form_.style == WindowStyle::Sizable;
    DWORD style = sizable ? WS_OVERLAPPEDWINDOW : (WS_CAPTION | WS_SYSMENU);
    if (!form_.hasCloseBox) style &= ~static_cast<DWORD>(WS_SYSMENU);
    const DWORD extendedStyle = WS_EX_CONTROLPARENT | (sizable ? 0 : WS_EX_DLGMODALFRAME);
    createMenus();
    window_ = CreateWindowExW(extendedStyle, kWindowClass, toWide(form_.caption).c_str(), style,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, menuBar_,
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

    // The designed client area at this DPI, where the form says or else where the system puts new windows; a
    // dialog without a place of its own opens over the middle of its owner.
    const SIZE client{pixelsAt(form_.clientSize.width, dpi_), pixelsAt(form_.clientSize.height, dpi_)};
    const SIZE outer = outerSizeForClient(client, style, extendedStyle, menuBar_ != nullptr, dpi_);
    RECT placed{};
    GetWindowRect(window_, &placed);
    if (form_.screenPosition) {
        placed.left = pixelsAt(form_.screenPosition->left, dpi_);
        placed.top = pixelsAt(form_.screenPosition->top, dpi_);
    } else if (RECT over{}; owner && !sizable && GetWindowRect(owner, &over)) {
        placed.left = over.left + (width(over) - outer.cx) / 2;
        placed.top = over.top + (height(over) - outer.cy) / 2;
        // ...but wholly on the owner's screen, caption first.
        MONITORINFO screen{};
        screen.cbSize = sizeof screen;
        if (GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen)) {
            const RECT& work = screen.rcWork;
            placed.left = std::max(work.left, std::min(placed.left, work.right - outer.cx));
            placed.top = std::max(work.top, std::min(placed.top, work.bottom - outer.cy));
        }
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

void Win32FormWindow::addMenuItems(HMENU into, const std::vector<MenuItem>& items, bool topLevel) {
    for (const MenuItem& item : items) {
        const UINT position = static_cast<UINT>(GetMenuItemCount(into));
        if (item.isSeparator()) {
            AppendMenuW(into, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        const UINT state = item.enabled ? MF_ENABLED : MF_GRAYED;
        const std::wstring caption = toWide(item.caption);
        if (topLevel || !item.items.empty()) {
            HMENU inner = CreatePopupMenu();
            addMenuItems(inner, item.items, false);
            AppendMenuW(into, MF_POPUP | MF_STRING | state, reinterpret_cast<UINT_PTR>(inner),
                        caption.c_str());
            menuEntries_.push_back({item.name, into, position, 0, topLevel});
        } else {
            const UINT id = kFirstMenuId + static_cast<UINT>(menuEntries_.size());
            AppendMenuW(into, MF_STRING | state, id, caption.c_str());
            menuEntries_.push_back({item.name, into, position, id, false});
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
    items_.reserve(form_.controls.size());
    const Control* previous = nullptr;
    for (std::size_t i = 0; i < form_.controls.size(); ++i) {
        const Control& c = form_.controls[i];
        const int id = kFirstControlId + static_cast<int>(i);
        // Option buttons that follow one another in one frame are one group: arrow keys move between them.
        const bool startsGroup =
            !(c.kind == ControlKind::OptionButton && previous &&
              previous->kind == ControlKind::OptionButton && previous->parent == c.parent);
        Item item;
        item.name = c.name;
        item.kind = c.kind;
        item.id = id;
        if (c.kind == ControlKind::Grid && c.grid) {
            item.grid = std::make_unique<Win32GridView>(*c.grid, window_, id);
            const std::string name = c.name;
            item.grid->setRowMover([this, name](long row) { form_.moveGridRow(name, row); });
            item.grid->setActivator([this, name] { form_.activateRow(name); });
            item.window = item.grid->handle();
        } else if (c.kind == ControlKind::Page && (item.page = Win32WebPage::create(window_, id))) {
            item.window = item.page->handle();
        } else {
            item.window = createControl(c, id, startsGroup);
        }
        itemIndex_[c.name] = items_.size();
        items_.push_back(std::move(item));
        previous = &c;
    }
}

HWND Win32FormWindow::createControl(const Control& c, int id, bool startsGroup) {
    const wchar_t* windowClass = L"STATIC";
    DWORD style = WS_CHILD | (startsGroup ? WS_GROUP : 0);
    DWORD extendedStyle = 0;
    std::wstring text = toWide(c.caption);
    switch (c.kind) {
        case ControlKind::Label:
            style |= SS_LEFT;
            break;
        case ControlKind::Button:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | (c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
            break;
        case ControlKind::TextBox:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | ES_AUTOHSCROLL | (c.readOnly ? ES_READONLY : 0);
            extendedStyle = WS_EX_CLIENTEDGE;
            text = toWide(c.text);
            break;
        case ControlKind::CheckBox:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_CHECKBOX;  // the form decides whether it is ticked
            break;
        case ControlKind::OptionButton:
            windowClass = L"BUTTON";
            style |= WS_TABSTOP | BS_RADIOBUTTON;  // the form decides which option is chosen
            break;
        case ControlKind::Frame:
            windowClass = L"BUTTON";
            style |= BS_GROUPBOX;
            break;
        case ControlKind::DatePicker:
            windowClass = DATETIMEPICK_CLASSW;
            style |= WS_TABSTOP | DTS_SHORTDATEFORMAT;
            text.clear();
            break;
        case ControlKind::Link:
            windowClass = WC_LINK;
            style |= WS_TABSTOP;
            text = linkMarkup(c.caption);
            break;
        case ControlKind::Page:
            windowClass = L"EDIT";
            style |= WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL;
            extendedStyle = WS_EX_CLIENTEDGE;
            text.clear();
            break;
        case ControlKind::Grid:
            break;  // a grid without data shows as nothing
    }
    HWND control = CreateWindowExW(extendedStyle, windowClass, text.c_str(), style, 0, 0, 0, 0, window_,
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                   GetModuleHandleW(nullptr), nullptr);
    if (!control && c.kind == ControlKind::Link)  // no link control: a text that reports clicks
        control = CreateWindowExW(0, L"STATIC", toWide(c.caption).c_str(), WS_CHILD | WS_TABSTOP | SS_NOTIFY,
                                  0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                  GetModuleHandleW(nullptr), nullptr);
    return control;
}

HWND Win32FormWindow::controlHandle(const std::string& name) const {
    const auto found = itemIndex_.find(name);
    return found == itemIndex_.end() ? nullptr : items_[found->second].window;
}

Win32GridView* Win32FormWindow::gridView(const std::string& name) const {
    const auto found = itemIndex_.find(name);
    return found == itemIndex_.end() ? nullptr : items_[found->second].grid.get();
}

Win32FormWindow::Item* Win32FormWindow::itemById(int id) {
    const int index = id - kFirstControlId;
    if (index < 0 || index >= static_cast<int>(items_.size())) return nullptr;
    return &items_[static_cast<std::size_t>(index)];
}

const Control* Win32FormWindow::controlOf(const Item& item) const {
    for (const Control& c : form_.controls)
        if (c.name == item.name) return &c;
    return nullptr;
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

void Win32FormWindow::popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) {
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i].isSeparator()) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
            continue;
        }
        AppendMenuW(menu, MF_STRING | (items[i].enabled ? MF_ENABLED : MF_GRAYED), kFirstPopupId + i,
                    toWide(items[i].caption).c_str());
    }
    POINT at{};
    RECT anchor{};
    if (HWND control = controlHandle(controlName); control && GetWindowRect(control, &anchor))
        at = {anchor.left, anchor.bottom};
    else
        GetCursorPos(&at);
    SetForegroundWindow(window_);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON,
                                         at.x, at.y, 0, window_, nullptr));
    DestroyMenu(menu);
    if (chosen >= kFirstPopupId && chosen - kFirstPopupId < items.size())
        form_.click(items[chosen - kFirstPopupId].name);
}

bool Win32FormWindow::shownEnabled(const Control& c) const {
    // A control inside a frame takes no input while its frame takes none.
    if (!c.enabled) return false;
    return c.parent.empty() || !form_.hasControl(c.parent) || shownEnabled(form_.control(c.parent));
}

bool Win32FormWindow::shownVisible(const Control& c) const {
    if (!c.visible) return false;
    return c.parent.empty() || !form_.hasControl(c.parent) || shownVisible(form_.control(c.parent));
}

RECT Win32FormWindow::pixelRect(const Control& c) const {
    // Places inside a frame count from the frame's corner.
    int left = c.rect.left;
    int top = c.rect.top;
    for (const Control* inner = &c; !inner->parent.empty() && form_.hasControl(inner->parent);) {
        inner = &form_.control(inner->parent);
        left += inner->rect.left;
        top += inner->rect.top;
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
    for (Item& item : items_) {
        const Control* c = controlOf(item);
        if (!c || !item.window) continue;
        showControl(*c, item);
        const bool enabled = shownEnabled(*c);
        if ((IsWindowEnabled(item.window) != FALSE) != enabled) {
            // The focus does not stay on a control that stops taking input.
            if (!enabled && GetFocus() == item.window)
                if (HWND next = GetNextDlgTabItem(window_, item.window, FALSE); next && next != item.window)
                    SetFocus(next);
            EnableWindow(item.window, enabled);
        }
        const bool visible = shownVisible(*c);
        if (((GetWindowLongW(item.window, GWL_STYLE) & WS_VISIBLE) != 0) != visible)
            ShowWindow(item.window, visible ? SW_SHOWNA : SW_HIDE);
    }
    showMenus();
    placeControls();
}

void Win32FormWindow::showControl(const Control& c, Item& item) {
    HWND w = item.window;
    switch (c.kind) {
        case ControlKind::Label:
            setWindowText(w, toWide(c.caption));
            if (item.bold != c.bold) {
                item.bold = c.bold;
                SendMessageW(w, WM_SETFONT, reinterpret_cast<WPARAM>(c.bold ? boldFont_ : font_), TRUE);
            }
            break;
        case ControlKind::Frame:
            setWindowText(w, toWide(c.caption));
            break;
        case ControlKind::Button:
            setWindowText(w, toWide(c.caption));
            if (item.isDefault != c.isDefault) {
                item.isDefault = c.isDefault;
                SendMessageW(w, BM_SETSTYLE, c.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
            }
            break;
        case ControlKind::CheckBox:
        case ControlKind::OptionButton: {
            setWindowText(w, toWide(c.caption));
            const WPARAM state = c.value != 0 ? BST_CHECKED : BST_UNCHECKED;
            if (static_cast<WPARAM>(SendMessageW(w, BM_GETCHECK, 0, 0)) != state)
                SendMessageW(w, BM_SETCHECK, state, 0);
            break;
        }
        case ControlKind::TextBox: {
            setWindowText(w, toWide(c.text));
            const bool readOnly = (GetWindowLongW(w, GWL_STYLE) & ES_READONLY) != 0;
            if (readOnly != c.readOnly) SendMessageW(w, EM_SETREADONLY, c.readOnly, 0);
            break;
        }
        case ControlKind::DatePicker: {
            if (item.minDate != c.minDate) {
                item.minDate = c.minDate;
                SYSTEMTIME range[2]{};
                range[0] = systemTimeOf({c.minDate.year, c.minDate.month, c.minDate.day});
                SendMessageW(w, DTM_SETRANGE, GDTR_MIN, reinterpret_cast<LPARAM>(range));
            }
            SYSTEMTIME shown{};
            if (SendMessageW(w, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&shown)) != GDT_VALID ||
                !sameDay(shown, c.date)) {
                SYSTEMTIME value = systemTimeOf(c.date);
                SendMessageW(w, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&value));
            }
            break;
        }
        case ControlKind::Grid:
            break;  // the grid tells its view itself
        case ControlKind::Link: {
            wchar_t className[16]{};
            GetClassNameW(w, className, 16);
            setWindowText(w, lstrcmpiW(className, WC_LINK) == 0 ? linkMarkup(c.caption) : toWide(c.caption));
            break;
        }
        case ControlKind::Page: {
            if (item.page) {
                // The browser control shows the page, or its own page for one that is not there.
                if (!c.text.empty() && c.text != item.shownAddress) {
                    item.shownAddress = c.text;
                    item.pageRefused = !item.page->navigate(c.text);
                    if (item.pageRefused) PostMessageW(window_, kReportPages, 0, 0);
                }
                break;
            }
            // No web browser can be embedded here: the page shows its caption, and the form hears of each
            // address it cannot show.
            std::string lines;
            for (char ch : c.caption) {
                if (ch == '\n' && (lines.empty() || lines.back() != '\r')) lines += '\r';
                lines += ch;
            }
            setWindowText(w, toWide(lines));
            if (!c.text.empty() && c.text != item.pageAddress) PostMessageW(window_, kReportPages, 0, 0);
            break;
        }
    }
}

void Win32FormWindow::showMenus() {
    bool barChanged = false;
    for (const MenuEntry& entry : menuEntries_) {
        const MenuItem* item = nullptr;
        try {
            item = &form_.menuItem(entry.name);
        } catch (...) {
            continue;
        }
        wchar_t shown[256]{};
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STATE | MIIM_STRING;
        info.dwTypeData = shown;
        info.cch = 255;
        if (!GetMenuItemInfoW(entry.menu, entry.position, TRUE, &info)) continue;
        const bool enabled = (info.fState & MFS_DISABLED) == 0;
        const std::wstring caption = toWide(item->caption);
        if (enabled == item->enabled && caption == shown) continue;
        MENUITEMINFOW change{};
        change.cbSize = sizeof change;
        change.fMask = MIIM_STATE | MIIM_STRING;
        change.fState = item->enabled ? MFS_ENABLED : MFS_DISABLED;
        std::wstring text = caption;
        change.dwTypeData = text.data();
        SetMenuItemInfoW(entry.menu, entry.position, TRUE, &change);
        barChanged = barChanged || entry.topLevel;
    }
    if (barChanged) DrawMenuBar(window_);
}

void Win32FormWindow::reportUnavailablePages() {
    for (Item& item : items_) {
        if (item.kind != ControlKind::Page || formGone_) continue;
        const Control* c = controlOf(item);
        if (!c || c->text.empty() || c->text == item.pageAddress) continue;
        if (item.page && !(item.pageRefused && c->text == item.shownAddress))
            continue;  // the control shows it
        item.pageAddress = c->text;
        form_.pageUnavailable(item.name);
    }
}

void Win32FormWindow::placeControls() {
    HDWP batch = BeginDeferWindowPos(static_cast<int>(items_.size()));
    for (Item& item : items_) {
        const Control* c = controlOf(item);
        if (!c || !item.window) continue;
        RECT wanted = pixelRect(*c);
        if (c->kind == ControlKind::Label) {
            // A label keeps its place but is never cut shorter or narrower than its text.
            const SIZE text = textSize(c->caption, c->bold);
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
            if (LOWORD(wParam) == WA_INACTIVE) {
                if (HWND focus = GetFocus(); focus && IsChild(window_, focus)) focus_ = focus;
            } else if (!HIWORD(wParam)) {
                HWND target = focus_ && IsWindow(focus_) && IsWindowEnabled(focus_) && IsWindowVisible(focus_)
                                  ? focus_
                                  : GetNextDlgTabItem(window_, nullptr, FALSE);
                SetFocus(target ? target
                                : window_);  // keys reach the window even without a control to take them
            }
            return 0;
        case WM_NEXTDLGCTL: {
            // The dialog manager's Tab and access keys ask this of the window.
            HWND target = LOWORD(lParam) ? reinterpret_cast<HWND>(wParam)
                                         : GetNextDlgTabItem(window_, GetFocus(), wParam != 0);
            if (target) {
                SetFocus(target);
                if (SendMessageW(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL)
                    SendMessageW(target, EM_SETSEL, 0, -1);
            }
            return 0;
        }
        case DM_GETDEFID:
            for (const Item& item : items_) {
                const Control* c = controlOf(item);
                if (c && c->kind == ControlKind::Button && c->isDefault && shownEnabled(*c) &&
                    shownVisible(*c))
                    return MAKELRESULT(item.id, DC_HASDEFID);
            }
            return 0;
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

void Win32FormWindow::command(int id, int code) {
    if (syncing_) return;  // the window's own changes, not the person's
    if (Item* item = itemById(id)) {
        // A disabled control takes no input (Wine reports a click on a disabled button all the same).
        if (!IsWindowEnabled(item->window)) return;
        const std::string name = item->name;
        switch (item->kind) {
            case ControlKind::Button:
                if (code == BN_CLICKED) form_.click(name);
                break;
            case ControlKind::CheckBox:
                if (code == BN_CLICKED) form_.setValue(name, form_.control(name).value != 0 ? 0 : 1);
                formChanged();  // a control without a click handler is not shown afresh by the form
                break;
            case ControlKind::OptionButton:
                if (code == BN_CLICKED) form_.setValue(name, 1);
                formChanged();
                break;
            case ControlKind::TextBox:
                if (code == EN_CHANGE) form_.editText(name, fromWide(windowText(item->window)));
                break;
            case ControlKind::Link:
                if (code == STN_CLICKED) form_.click(name);
                break;
            default:
                break;
        }
        return;
    }
    for (const MenuEntry& entry : menuEntries_)
        if (entry.id != 0 && entry.id == static_cast<UINT>(id)) {
            form_.click(entry.name);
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
        if (item.kind == ControlKind::DatePicker && header.code == DTN_DATETIMECHANGE) {
            const auto& change = reinterpret_cast<const NMDATETIMECHANGE&>(header);
            if (change.dwFlags != GDT_VALID) return 0;
            DateTime value = form_.control(item.name).date;  // the time of day stays
            value.year = change.st.wYear;
            value.month = change.st.wMonth;
            value.day = change.st.wDay;
            form_.pickDate(item.name, value);
        } else if (item.kind == ControlKind::Link && (header.code == NM_CLICK || header.code == NM_RETURN)) {
            form_.click(item.name);
        }
        return 0;
    }
    return 0;
}

}  // namespace pellucid
