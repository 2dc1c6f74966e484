/*
 * Drives the real main window with window messages and checks what it shows against the form and
 * grid objects behind it: captions, menus, list cells, selection, layout and the ways to exit. The
 * grid's current row counts from 1, with 0 for none, while list items count from 0, with -1 for
 * none, so the tests compare the two with an offset of one. Work that belongs to the window's
 * thread goes through ui.run, and a posted message needs ui.settle before its effect is read.
 */
#include "win32/Win32FormWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>

#include "win32/MainWindowFixture.h"
#include "win32/Win32Person.h"

namespace pellucid {
namespace {

using testing::listItemText;
using testing::placeOf;
using testing::textOf;

// Starting the search at -1 takes in the first item too; the result is -1 when nothing is
// selected.
int selectedItem(HWND list) {
    return static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

class Win32MainWindow : public testing::Win32MainWindowTest {
  protected:
    // Resizes the window from the window thread, as dragging its frame does, and lays it out.
    void resizeTo(int widthTwips, int heightTwips) {
        ui.run([&] {
            // The size is the outer one, frame included. SWP_NOMOVE makes the two zeros for the
            // position count for nothing.
            SetWindowPos(window->handle(), nullptr, 0, 0, px(widthTwips), px(heightTwips),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        });
    }
};

TEST_F(Win32MainWindow, ControlsAndMenusAsDesigned) {
    EXPECT_EQ(textOf(window->handle()), "Pellucid");
    EXPECT_EQ(textOf(control(form->lblPendingMessages)), "Pending broadcast messages:");
    const std::pair<const Button*, const char*> buttons[] = {
        {&form->cmdDeleteMessage, "&Delete Message"},
        {&form->cmdReviewRecipients, "&Review Recipients"},
        {&form->cmdAddNew, "&Add New Message"},
        {&form->cmdListen, "&Listen to Message"},
        {&form->cmdExit, "E&xit"}};
    for (const auto& [button, caption] : buttons) {
        EXPECT_EQ(textOf(control(*button)), caption);
        EXPECT_EQ(IsWindowEnabled(control(*button)) != FALSE, button->enabled) << button->name();
    }
    const LONG_PTR style = GetWindowLongPtrW(window->handle(), GWL_STYLE);
    EXPECT_TRUE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_MAXIMIZEBOX);

    // The whole menu bar becomes one string, so that a single comparison covers captions, order
    // and separators.
    std::string menus;
    HMENU bar = GetMenu(window->handle());
    for (int m = 0; m < GetMenuItemCount(bar); ++m) {
        wchar_t caption[128]{};
        GetMenuStringW(bar, static_cast<UINT>(m), caption, 128, MF_BYPOSITION);
        menus += (m ? " | " : "") + fromWide(caption) + ":";
        HMENU popup = GetSubMenu(bar, m);
        for (int i = 0; i < GetMenuItemCount(popup); ++i) {
            const bool separator = GetMenuState(popup, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR;
            GetMenuStringW(popup, static_cast<UINT>(i), caption, 128, MF_BYPOSITION);
            menus += std::string(i ? ", " : " ") + (separator ? "-" : fromWide(caption));
        }
    }
    EXPECT_EQ(menus, "File: Refresh, -, View logs directory, -, Exit | Help: About, -, Help");
}

TEST_F(Win32MainWindow, StartUpFillsTheListWithTheGridsCellsAndSelectsNothing) {
    const int items = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    // Grid row 0 has no list item, so item n shows grid row n + 1.
    ASSERT_EQ(items, grid().RowCount() - 1);
    // With few or no rows the cell loop below would pass while checking next to nothing.
    ASSERT_GT(items, 10);
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // The hidden identifier, the last column, is no column of the list view.
    const long idColumn = grid().ColumnIndexByKey("ObjectID");
    ASSERT_EQ(idColumn, 5);
    ASSERT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 5);
    EXPECT_GT(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), 0);

    // Every shown cell as the grid holds it, and the stand-in's known rows as the person reads them.
    std::map<std::string, std::vector<std::string>> byId;
    for (int item = 0; item < items; ++item) {
        std::vector<std::string> row;
        for (long column = 0; column < idColumn; ++column) {
            row.push_back(listItemText(list, item, static_cast<int>(column)));
            EXPECT_EQ(row.back(), grid().CellText(item + 1, column)) << item << "," << column;
        }
        // Keyed by the lower-cased identifier, so that the lookups below depend neither on the
        // order of the rows nor on the case of the identifier. A missing row makes at() throw,
        // which fails the test.
        byId[toLowerAscii(grid().CellText(item + 1, idColumn))] = row;
    }
    const auto alice = byId.at(testing::standInId(201));
    EXPECT_EQ(alice[0], "Alice Archer");
    EXPECT_EQ(alice[1], "1/3/2024 09:15:30");
    EXPECT_EQ(alice[2], "2/3/2024 08:00:00");
    EXPECT_EQ(alice[3], "1/4/2024 18:00:00");
    EXPECT_EQ(byId.at(testing::standInId(206))[0], "Zoë O'Brien");
    EXPECT_EQ(byId.at(testing::standInId(205))[2], "");

    EXPECT_EQ(grid().CurrentRow(), 0);
    EXPECT_EQ(SendMessageW(list, LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(Win32MainWindow, FocusActivationAndAClosedMessageBoxSelectNoRow) {
    // SetFocus works only for windows of the calling thread, hence ui.run.
    ui.run([this] {
        SetFocus(list);
        SendMessageW(window->handle(), WM_ACTIVATE, WA_INACTIVE, 0);
        SendMessageW(window->handle(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    });
    EXPECT_EQ(selectedItem(list), -1);
    EXPECT_EQ(grid().CurrentRow(), 0);

    // A real message box over the window; closing it gives the focus back to the list.
    Win32Person person;
    // Started, not run: showMessage returns only when its box is closed, and this thread must be
    // free to close it.
    auto shown = ui.start([&person] { person.showMessage("Message deleted"); });
    const auto boxes = ui.windowsTitled("Pellucid");
    HWND box = nullptr;
    // The box has the same title as the main window, so it is the one whose handle differs.
    for (HWND candidate : boxes)
        if (candidate != window->handle()) box = candidate;
    ASSERT_NE(box, nullptr);
    SendMessageW(box, WM_COMMAND, IDOK, 0);
    shown.get();
    // The focus returns to the list through messages, which have to be handled before the
    // selection is read.
    ui.settle();
    EXPECT_EQ(selectedItem(list), -1);
    EXPECT_EQ(grid().CurrentRow(), 0);
}

TEST_F(Win32MainWindow, ThePersonsClicksAndKeysMoveTheCurrentRowAndRefreshClearsIt) {
    // Item 2 is grid row 3; a click must move the list's selection and the grid's current row
    // together.
    clickItem(2);
    EXPECT_EQ(grid().CurrentRow(), 3);
    EXPECT_EQ(selectedItem(list), 2);

    SendMessageW(list, WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(grid().CurrentRow(), 4);
    EXPECT_EQ(selectedItem(list), 3);

    // The program moving the row shows on the screen too.
    ui.run([this] { grid().SetCurrentRow(1); });
    EXPECT_EQ(selectedItem(list), 0);

    SendMessageW(window->handle(), WM_COMMAND, menuCommand("File", "Refresh"), 0);
    EXPECT_EQ(grid().CurrentRow(), 0);
    EXPECT_EQ(selectedItem(list), -1);
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), grid().RowCount() - 1);
}

TEST_F(Win32MainWindow, LayoutAtTheDesignedSizeAndAtTheMinimum) {
    struct Case {
        int outerWidth, outerHeight;  // asked for
        TwipsRect grid, deleteButton, listenButton, exitButton;
    };
    // From the first size to the second the width falls by 2385 and the height by 955. The grid
    // takes up both (9375 to 6990 wide, 1755 to 800 high), the buttons below it move up by 955,
    // and only Exit also moves left, from 8400 to 6015.
    const Case cases[] = {
        {9585,
         4155,
         {60, 420, 9375, 1755},
         {60, 2280, 1455, 375},
         {5280, 2280, 1755, 375},
         {8400, 3000, 1035, 435}},
        {7200,
         3200,
         {60, 420, 6990, 800},
         {60, 1325, 1455, 375},
         {5280, 1325, 1755, 375},
         {6015, 2045, 1035, 435}},
        // smaller than the minimum: back to it
        {3000,
         1500,
         {60, 420, 6990, 800},
         {60, 1325, 1455, 375},
         {5280, 1325, 1755, 375},
         {6015, 2045, 1035, 435}},
    };
    for (const Case& c : cases) {
        resizeTo(c.outerWidth, c.outerHeight);
        auto expectAt = [&](const Control& control, const TwipsRect& twips) {
            const RECT r = placeOf(this->control(control));
            const std::string name = control.name();
            EXPECT_EQ(r.left, px(twips.left)) << name << " at " << c.outerWidth;
            EXPECT_EQ(r.top, px(twips.top)) << name << " at " << c.outerWidth;
            EXPECT_EQ(r.right - r.left, px(twips.width)) << name << " at " << c.outerWidth;
            EXPECT_EQ(r.bottom - r.top, px(twips.height)) << name << " at " << c.outerWidth;
        };
        expectAt(form->gridMessages, c.grid);
        expectAt(form->cmdDeleteMessage, c.deleteButton);
        expectAt(form->cmdListen, c.listenButton);
        expectAt(form->cmdExit, c.exitButton);
        expectAt(form->lblPendingMessages, {120, 120, 4935, 195});
    }
    // The last case asked for 3000 by 1500, so this shows that the window itself was held at the
    // minimum, not just its layout.
    RECT outer{};
    GetWindowRect(window->handle(), &outer);
    EXPECT_EQ(outer.right - outer.left, px(7200));
    EXPECT_EQ(outer.bottom - outer.top, px(3200));
}

TEST_F(Win32MainWindow, ExitTheMenusExitAndItsAccessKeyEndTheProgram) {
    // The window lives on after each request to end, so the three ways out can be tried in one
    // test, each adding one to the count.
    SendMessageW(control(form->cmdExit), BM_CLICK, 0, 0);
    EXPECT_EQ(t->life.ended, 1);
    SendMessageW(window->handle(), WM_COMMAND, menuCommand("File", "Exit"), 0);
    EXPECT_EQ(t->life.ended, 2);
    // Alt+X, through the dialog manager of the window's message loop.
    PostMessageW(list, WM_SYSCHAR, 'x', 1 << 29);
    // The key was posted because a sent message goes straight to the window procedure, past the
    // message loop. Bit 29 of its last argument says that Alt is held.
    ui.settle();
    EXPECT_EQ(t->life.ended, 3);
}

TEST_F(Win32MainWindow, ADisabledButtonTakesNoClick) {
    // With a row chosen, a missing selection cannot be the reason that nothing opens.
    clickItem(0);
    ui.run([this] {
        form->cmdListen.enabled = false;
        form->Refresh();
    });
    EXPECT_FALSE(IsWindowEnabled(control(form->cmdListen)));
    SendMessageW(control(form->cmdListen), BM_CLICK, 0, 0);  // Wine reports the click all the same
    // As the click may arrive even at a disabled button, the check is on its effect: no file was
    // opened.
    EXPECT_TRUE(t->desktop.openedFiles.empty());
    ui.run([this] {
        form->cmdListen.enabled = true;
        form->Refresh();
    });
    EXPECT_TRUE(IsWindowEnabled(control(form->cmdListen)));
}

}  // namespace
}  // namespace pellucid
