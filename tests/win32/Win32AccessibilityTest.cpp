#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "mainwindow/MainForm.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "views/ReviewRecipientsForm.h"
#include "views/SubscriberSearchForm.h"
#include "win32/MainWindowFixture.h"
#include "win32/ProgramWindows.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32WindowService.h"

// Every window as a screen reader on Windows meets it. The system's accessibility layer names a control that
// has a caption of its own (a button, a check box, an option, a link) by that caption, and one whose window
// text is its value (a text box, a date picker, a list) by the static text that comes right before it among
// the window's controls: it walks back over the controls (GetWindow with GW_HWNDPREV) and stops at the first
// static text, or at a control that starts a tab group. Wine 8 gives no accessible object for a control
// (AccessibleObjectFromWindow answers E_NOINTERFACE), so the tests follow that rule over the real windows;
// the role comes from the control's class and style, as the system reads it.

namespace pellucid {
namespace {

using testing::textOf;

std::string className(HWND window) {
    wchar_t name[64]{};
    GetClassNameW(window, name, 64);
    return fromWide(name);
}

bool isClass(HWND window, const char* name) {
    return lstrcmpiW(toWide(className(window)).c_str(), toWide(name).c_str()) == 0;
}

// A caption as a name: without its access-key marks (and a link without its markup).
std::string plainCaption(std::string text) {
    std::string plain;
    bool inTag = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '<') inTag = true;
        if (!inTag && text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&') continue;
        if (!inTag) plain += text[i];
        if (text[i] == '>') inTag = false;
    }
    while (!plain.empty() && (plain.back() == ':' || plain.back() == ' ')) plain.pop_back();
    return plain;
}

// The name the system's accessibility layer gives a control.
std::string nameOf(HWND control) {
    if (isClass(control, "BUTTON") || isClass(control, "SysLink")) return plainCaption(textOf(control));
    for (HWND before = GetWindow(control, GW_HWNDPREV); before; before = GetWindow(before, GW_HWNDPREV)) {
        if (isClass(before, "STATIC")) return plainCaption(textOf(before));
        const LONG style = GetWindowLongW(before, GWL_STYLE);
        if ((style & WS_GROUP) && (style & WS_TABSTOP)) break;
    }
    return "(no name)";
}

// The role, as the system reads it from the control's class and style.
std::string roleOf(HWND control) {
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    if (isClass(control, "BUTTON")) {
        switch (style & BS_TYPEMASK) {
            case BS_RADIOBUTTON:
            case BS_AUTORADIOBUTTON:
                return "radio button";
            case BS_CHECKBOX:
            case BS_AUTOCHECKBOX:
                return "check box";
            case BS_GROUPBOX:
                return "grouping";
            default:
                return "push button";
        }
    }
    if (isClass(control, "EDIT")) return "editable text";
    if (isClass(control, "SysDateTimePick32")) return "date picker";
    if (isClass(control, "SysListView32")) return (style & LVS_TYPEMASK) == LVS_REPORT ? "table" : "list";
    if (isClass(control, "SysLink")) return "link";
    if (isClass(control, "STATIC")) return (style & SS_NOTIFY) ? "static text that clicks" : "static text";
    return className(control);
}

std::string stateOf(HWND control) {
    std::string state;
    const auto add = [&](bool set, const char* word) {
        if (!set) return;
        if (!state.empty()) state += ' ';
        state += word;
    };
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    const bool button = isClass(control, "BUTTON");
    add(button && SendMessageW(control, BM_GETCHECK, 0, 0) == BST_CHECKED, "checked");
    add(isClass(control, "EDIT") && (style & ES_READONLY), "read-only");
    add(!IsWindowEnabled(control), "disabled");
    return state;
}

struct Reading {
    std::string name;
    std::string role;
    std::string state;
    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* out) {
    *out << "{\"" << r.name << "\", \"" << r.role << "\", \"" << r.state << "\"}";
}

struct Expected {
    const char* window;
    const char* control;
    Reading reading;
};

// Each input by the label the window shows for it (or a name of its own where it shows none), each list by
// what it lists, the search options as one group of option buttons, the about box's language item as a link.
const Expected kControls[] = {
    {"frmMain", "gridMessages", {"Pending broadcast messages", "table", ""}},
    {"frmSendNew",
     "txtMessagePath",
     {"WAV file to insert as a broadcast message", "editable text", "read-only"}},
    {"frmSendNew", "dateStart", {"Start Date", "date picker", "disabled"}},
    {"frmSendNew", "dateEnd", {"End Date", "date picker", "disabled"}},
    {"frmSendNew",
     "txtSubscriberDisplayName",
     {"Subscriber to \"own\" the message", "editable text", "read-only"}},
    {"frmSubscriberSearch", "optSearchByFirstName", {"First Name", "radio button", ""}},
    {"frmSubscriberSearch", "optSearchByLastName", {"Last Name", "radio button", "checked"}},
    {"frmSubscriberSearch", "optSearchByAlias", {"Alias", "radio button", ""}},
    {"frmSubscriberSearch", "optSearchByExtension", {"Extension", "radio button", ""}},
    {"frmSubscriberSearch", "txtSearchString", {"Search for", "editable text", ""}},
    {"frmSubscriberSearch", "myGrid", {"Subscribers found", "table", ""}},
    {"frmReviewRecipients", "gridRecipients", {"Message recipients", "table", ""}},
    {"frmAbout", "lblChangeLanguage", {"Change Language", "link", ""}},
    {"frmHelp", "browserHelp", {"Help page", "editable text", "read-only"}},
};

Control* controlNamed(const Form& form, const std::string& name) {
    for (Control* c : form.controls())
        if (c->name() == name) return c;
    return nullptr;
}

// The column headers of a list view, which a screen reader reads out with the cells.
std::vector<std::string> columnsOf(HWND list) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    std::vector<std::string> columns;
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    for (int c = 0; c < count; ++c) {
        wchar_t text[128]{};
        HDITEMW item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 128;
        SendMessageW(header, HDM_GETITEMW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&item));
        columns.push_back(fromWide(text));
    }
    return columns;
}

class Win32Accessibility : public testing::OnStandIn, protected testing::ProgramWindows {
  protected:
    void SetUp() override {
        OnStandIn::SetUp();
        ui.run([this] { t = std::make_unique<testing::TestProgram>(testing::standInRegistry()); });
        openWindows([this](WindowService& w) { return t->platform({.windows = &w}); },
                    testing::standInIsQuorum());
    }
    void TearDown() override {
        closeWindows([this] { t.reset(); });
    }

    void click(Win32FormWindow& window, const char* control) {
        PostMessageW(window.controlHandle(*controlNamed(window.form(), control)), BM_CLICK, 0, 0);
        ui.settle();
    }
    void waitWhileBusy() {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (bool busy = true; busy && std::chrono::steady_clock::now() < guard;) {
            ui.settle();
            ui.run([&] { busy = program->gate.busy(); });
        }
    }
    HWND handleOf(Win32FormWindow& window, const char* control) {
        const Control* c = controlNamed(window.form(), control);
        EXPECT_NE(c, nullptr) << control;
        return c ? window.controlHandle(*c) : nullptr;
    }
    // Checks the table's rows of one window; returns how many it checked.
    int checkControls(Win32FormWindow& window) {
        int checked = 0;
        for (const Expected& e : kControls) {
            if (window.form().name() != e.window) continue;
            SCOPED_TRACE(std::string(e.window) + "." + e.control);
            HWND control = handleOf(window, e.control);
            if (!control) continue;
            EXPECT_EQ((Reading{nameOf(control), roleOf(control), stateOf(control)}), e.reading);
            ++checked;
        }
        return checked;
    }
    void chooseMessage(int message) {
        int item = -1;
        ui.run([&] {
            const Grid& grid = main->gridMessages;
            for (long r = 1; r < grid.RowCount(); ++r)
                if (grid.CellText(r, grid.ColumnIndexByKey("ObjectID")) == testing::standInId(message))
                    item = static_cast<int>(r - 1);
        });
        ASSERT_GE(item, 0) << "no row for message " << message;
        testing::clickListItem(ui, mainWindow->controlHandle(main->gridMessages), item);
    }

    std::unique_ptr<testing::TestProgram> t;
};

TEST_F(Win32Accessibility, EveryWindowNamesItsControlsAndSaysWhatTheyAre) {
    int checked = checkControls(*mainWindow);
    // The identifier column is no column of the list.
    EXPECT_EQ(columnsOf(handleOf(*mainWindow, "gridMessages")),
              (std::vector<std::string>{"Sender", "Created", "Start Date", "End Date", "Pending"}));

    click(*mainWindow, "cmdAddNew");
    Win32FormWindow* dialog = shown("Send New Broadcast Message");
    ASSERT_NE(dialog, nullptr);
    checked += checkControls(*dialog);
    click(*dialog, "cmdSearch");
    Win32FormWindow* search = shown("Subscriber Search");
    ASSERT_NE(search, nullptr);
    checked += checkControls(*search);
    click(*search, "cmdSearch");
    waitWhileBusy();
    EXPECT_EQ(columnsOf(handleOf(*search, "myGrid")),
              (std::vector<std::string>{"Alias", "Display Name", "Extension", "First Name", "Last Name"}));
    click(*search, "cmdCancel");
    click(*dialog, "cmdExit");
    waitWhileBusy();
    EXPECT_TRUE(ui.windowsTitled("Send New Broadcast Message").empty());

    chooseMessage(201);
    click(*mainWindow, "cmdReviewRecipients");
    Win32FormWindow* review = shown("Review Message Recipients");
    ASSERT_NE(review, nullptr);
    checked += checkControls(*review);
    click(*review, "cmdExit");

    auto about = ui.start([&] { main->mnuAbout.click(); });
    Win32FormWindow* aboutWindow = shown("Halvo Pellucid");
    ASSERT_NE(aboutWindow, nullptr);
    checked += checkControls(*aboutWindow);
    click(*aboutWindow, "cmdOK");
    ASSERT_EQ(about.wait_for(std::chrono::seconds(30)), std::future_status::ready);

    Win32FormWindow* help = nullptr;
    ui.run([&] {
        main->mnuHelp.click();
        help = windows->modelessWindow(main->frmHelp);
    });
    ASSERT_NE(help, nullptr);
    checked += checkControls(*help);
    SendMessageW(help->handle(), WM_CLOSE, 0, 0);

    EXPECT_EQ(checked, static_cast<int>(std::size(kControls)));  // every window was opened
}

// Each Listened cell, drawn as a check box alone, says "Yes" or "No" to whoever asks for its text (a screen
// reader reads a list's cells so).
TEST_F(Win32Accessibility, EveryListenedCellSaysItsValue) {
    chooseMessage(201);
    click(*mainWindow, "cmdReviewRecipients");
    Win32FormWindow* review = shown("Review Message Recipients");
    ASSERT_NE(review, nullptr);
    HWND list = handleOf(*review, "gridRecipients");
    ASSERT_EQ(columnsOf(list).size(), 5u);
    ASSERT_EQ(columnsOf(list)[4], "Listened");
    const int rows = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    EXPECT_EQ(rows, testing::standInIsQuorum() ? 7 : 6);
    int heard = 0;
    for (int r = 0; r < rows; ++r) {
        const std::string value = testing::listItemText(list, r, 4);
        EXPECT_TRUE(value == "Yes" || value == "No") << r << ": " << value;
        heard += value == "Yes";
        const std::string first = testing::listItemText(list, r, 0);
        if (value == "Yes") {
            EXPECT_TRUE(first == "Alice" || first == "Bob") << first;
        }
    }
    EXPECT_EQ(heard, 2);

    // Drawn, a Listened cell shows its check box alone: right of the box it is all the cell's background,
    // where its text would stand.
    RECT client{};
    GetClientRect(list, &client);
    const BITMAPINFOHEADER format{sizeof(BITMAPINFOHEADER), client.right, -client.bottom, 1, 32, BI_RGB};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP picture =
        CreateDIBSection(dc, reinterpret_cast<const BITMAPINFO*>(&format), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(picture, nullptr);
    HGDIOBJ old = SelectObject(dc, picture);
    SendMessageW(list, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
    GdiFlush();
    const auto pixel = [&](LONG x, LONG y) { return static_cast<const DWORD*>(bits)[y * client.right + x]; };
    for (int r = 0; r < rows; ++r) {
        RECT cell{LVIR_BOUNDS, 4, 0, 0};
        SendMessageW(list, LVM_GETSUBITEMRECT, static_cast<WPARAM>(r), reinterpret_cast<LPARAM>(&cell));
        // The box: 4 pixels in, 195 twips wide (less in a lower row).
        const LONG side = std::min<LONG>(testing::pixels(195, review->dpi()), cell.bottom - cell.top - 2);
        const LONG box = cell.left + 4 + side + 1;
        ASSERT_LT(box + 8, std::min(cell.right, client.right)) << "the cell is too narrow to tell";
        const DWORD background = pixel(cell.right - 3, (cell.top + cell.bottom) / 2);
        int marks = 0;
        for (LONG y = cell.top + 2; y < cell.bottom - 2; ++y)
            for (LONG x = box; x < cell.right - 3 && x < client.right; ++x)
                marks += pixel(x, y) != background;
        EXPECT_EQ(marks, 0) << "row " << r << ": something is drawn beside the check box";
    }
    SelectObject(dc, old);
    DeleteObject(picture);
    DeleteDC(dc);
    click(*review, "cmdExit");
}

}  // namespace
}  // namespace pellucid
