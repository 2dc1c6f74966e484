/*
 * Puts a grid control into a real list view and checks that the two stay in step. Grid row 0 is
 * the heading, so grid row n is list item n - 1, and a current row of 0 means that none is chosen.
 * The form and its window are made and changed on the thread behind `ui`; the tests then read the
 * list view by messages and compare it with the grid. Input goes the other way, as mouse and key
 * messages to the list whose effect is read from the grid.
 */
#include "win32/Win32GridView.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"

namespace pellucid {
namespace {

// No widths are given, so the tests expect the default of 960 twips. The hidden column comes last,
// which keeps grid and list column numbers equal for the other two.
std::vector<GridColumn> columns() {
    std::vector<GridColumn> c{{"Alias", "Alias"}, {"Listened", "Listened"}, {"ObjectID", "ObjectID"}};
    c[1].kind = ColumnKind::Boolean;
    c[2].hidden = true;
    return c;
}

// A window with nothing but a grid.
class GridForm : public Form {
  public:
    GridForm(testing::TestProgram& t, std::vector<GridColumn> design)
        : Form("frmGrid", t.person, t.program.gate),
          grid(*this, "myGrid", std::move(design), {60, 60, 5800, 4300}) {
        caption = "Grid";
        clientSize = {6000, 4500};
        style = WindowStyle::Sizable;
        grid.onActivateRow("myGrid_DblClick", [this] { ++activations; });
    }
    GridControl grid;
    int activations = 0;
};

class Win32Grid : public ::testing::Test {
  protected:
    // Each test calls this first, with its own columns. The form comes before the window, which is
    // built on it, and the list's handle is taken once the window is shown.
    void open(std::vector<GridColumn> design) {
        ui.run([&] {
            form = std::make_unique<GridForm>(t, std::move(design));
            window = std::make_unique<Win32FormWindow>(*form);
            window->show();
        });
        list = window->controlHandle(form->grid);
    }
    void TearDown() override {
        ui.run([this] {
            // The window goes first, because it was built on the form and must not outlive it.
            window.reset();
            form.reset();
        });
    }
    // Takes the list's numbering, from item 0. The buffer holds 255 characters and the closing
    // zero; longer text would be cut.
    std::string itemText(int item, int column) const {
        wchar_t text[256]{};
        LVITEMW request{};
        request.iSubItem = column;
        request.pszText = text;
        request.cchTextMax = 256;
        SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&request));
        return fromWide(text);
    }
    int itemCount() const { return static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)); }

    testing::UiThread ui;
    testing::TestProgram t;
    std::unique_ptr<GridForm> form;
    std::unique_ptr<Win32FormWindow> window;
    HWND list = nullptr;
};

TEST_F(Win32Grid, CaptionsCellsCheckBoxesAndHiddenColumns) {
    open(columns());
    ui.run([&] {
        Grid& grid = form->grid;
        grid.SetRedraw(0);
        for (int i = 0; i < 3; ++i) {
            grid.AddRow("user" + std::to_string(i));
            // RowCount() - 1 is the row just added: after the first AddRow the count is 2, and row
            // 1 becomes item 0. With i % 2 only the middle row is checked.
            grid.SetCellChecked(grid.RowCount() - 1, 1, std::int64_t{i % 2});
            grid.SetCellText(grid.RowCount() - 1, 2, "id" + std::to_string(i));
        }
    });
    EXPECT_EQ(itemCount(), 0);  // painting held
    ui.run([&] { form->grid.SetRedraw(2); });
    ASSERT_EQ(itemCount(), 3);
    EXPECT_EQ(itemText(2, 0), "user2");
    // A yes/no cell is drawn as a check box alone; asked for its text (as a screen reader asks), it says its
    // state.
    EXPECT_EQ(itemText(1, 1), "Yes");
    EXPECT_EQ(itemText(0, 1), "No");
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0), 2);  // the hidden column is none of the list's

    wchar_t caption[64]{};
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT;
    column.pszText = caption;
    column.cchTextMax = 64;
    SendMessageW(list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    EXPECT_EQ(fromWide(caption), "Listened");
    // 960 twips are 64 pixels at 96 dpi.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), testing::pixels(960, window->dpi()));

    // Fitting the columns measures with the window's font.
    ui.run([&] { form->grid.FitColumnWidths(0, 0); });
    EXPECT_GT(form->grid.column(0).widthTwips, 0);
    // The fitted width depends on the font, so the list is compared with the width the grid
    // recorded, not with a fixed number.
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0),
              testing::pixels(form->grid.column(0).widthTwips, window->dpi()));
}

TEST_F(Win32Grid, DoubleClickAndEnterActivateARowThatIsChosen) {
    open(columns());
    ui.run([&] {
        for (int i = 0; i < 5; ++i) form->grid.AddRow("row" + std::to_string(i));
    });
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(form->activations, 0);  // no row chosen yet

    // On input `left` names the part of the item that is wanted; the call then overwrites it with
    // the real edge.
    RECT row{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&row));
    const LPARAM at = MAKELPARAM(row.left + 10, (row.top + row.bottom) / 2);
    // The release is queued before the press is sent, because the list view waits for further
    // mouse input while it handles a press, and the sent message would not return without it.
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ui.settle();
    PostMessageW(list, WM_LBUTTONUP, 0, at);
    SendMessageW(list, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    ui.settle();
    // Item 3 is grid row 4.
    EXPECT_EQ(form->grid.CurrentRow(), 4);
    // One in total: the single click before the double click chose the row without activating it.
    EXPECT_EQ(form->activations, 1);
    SendMessageW(list, WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(form->activations, 2);
}

TEST_F(Win32Grid, OnlyTheCurrentRowIsHighlighted) {
    open(columns());
    ui.run([&] {
        for (int i = 0; i < 50; ++i) form->grid.AddRow("row" + std::to_string(i));
    });
    // Lists the selected items. A focused item that is not the first selected one is added as -100
    // - item, so stray focus on item 7 appears as -107 and fails the comparison.
    auto highlighted = [&] {
        std::vector<int> items;
        for (int item = -1; (item = ListView_GetNextItem(list, item, LVNI_SELECTED)) >= 0;)
            items.push_back(item);
        const int focused = ListView_GetNextItem(list, -1, LVNI_FOCUSED);
        if (focused >= 0 && (items.empty() || items.front() != focused)) items.push_back(-100 - focused);
        return items;
    };
    // Measured while the list is at its top, so this point hits the third row only as long as the
    // list is not scrolled.
    RECT third{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&third));
    const LPARAM onThird = MAKELPARAM(third.left + 10, (third.top + third.bottom) / 2);

    // Selects item 40 behind the grid's back. The grid's current row decides, so the highlight
    // must return to it, or vanish when no row is current.
    const auto listViewSelects40 = [&] {
        LVITEMW state{};
        // The mask names the bits to change and `state` gives their values; here both are set.
        state.stateMask = state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list, LVM_SETITEMSTATE, 40, reinterpret_cast<LPARAM>(&state));
        ui.settle();
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        long currentRow;
        std::vector<int> items;
    };
    // Each step starts from the state the one before it left: the first selection by the list view
    // expects row 3 because the click chose it. Current rows count from 1, items from 0.
    const Step steps[] = {
        {"the program moves to row 5", [&] { ui.run([&] { form->grid.SetCurrentRow(5); }); }, 5, {4}},
        {"the person clicks the third row",
         [&] {
             PostMessageW(list, WM_LBUTTONUP, 0, onThird);
             SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, onThird);
             ui.settle();
         },
         3,
         {2}},
        {"the list view selects a row of its own", listViewSelects40, 3, {2}},
        {"the program moves to row 30", [&] { ui.run([&] { form->grid.SetCurrentRow(30); }); }, 30, {29}},
        {"the program chooses no row", [&] { ui.run([&] { form->grid.SetCurrentRow(0); }); }, 0, {}},
        {"the list view selects a row of its own with none current", listViewSelects40, 0, {}},
        {"the list is refilled shorter",
         [&] {
             ui.run([&] {
                 // Row 40 is highlighted before the list shrinks to three rows, so a leftover
                 // highlight or focus would show up. SetRowCount(1) leaves just the heading.
                 form->grid.SetCurrentRow(40);
                 form->grid.SetRowCount(1);
                 for (int i = 0; i < 3; ++i) form->grid.AddRow("new" + std::to_string(i));
                 form->grid.SetCurrentRow(2);
             });
         },
         2,
         {1}},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(form->grid.CurrentRow(), step.currentRow) << step.what;
        EXPECT_EQ(highlighted(), step.items) << step.what;
    }

    // A click on a row, then Page Down: the list view's page moves the grid's row, and the highlight with it.
    ui.run([&] {
        form->grid.SetRowCount(1);
        for (int i = 0; i < 50; ++i) form->grid.AddRow("row" + std::to_string(i));
    });
    PostMessageW(list, WM_LBUTTONUP, 0, onThird);
    SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, onThird);
    ui.settle();
    ASSERT_EQ(form->grid.CurrentRow(), 3);
    SendMessageW(list, WM_KEYDOWN, VK_NEXT, 0);
    ui.settle();
    const long paged = form->grid.CurrentRow();
    // The length of a page depends on the window's height, so the test asks for a move past row 3
    // and then for a highlight on that same row.
    EXPECT_GT(paged, 3);
    EXPECT_EQ(highlighted(), std::vector<int>{static_cast<int>(paged - 1)});
}

TEST_F(Win32Grid, AColumnThePersonSizedTakesTheGridsWidthAtTheNextChange) {
    open(columns());
    ui.run([&] { form->grid.AddRow("row"); });
    const int designed = testing::pixels(960, window->dpi());
    ASSERT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), designed);
    // The person drags the first column's divider.
    SendMessageW(list, LVM_SETCOLUMNWIDTH, 0, MAKELPARAM(designed + 80, 0));
    HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
    // Setting the width alone does not tell the window that a drag has ended, so the header's
    // notice of it is sent by hand.
    NMHEADERW notice{};
    notice.hdr = {header, static_cast<UINT_PTR>(GetDlgCtrlID(header)), HDN_ENDTRACKW};
    SendMessageW(window->handle(), WM_NOTIFY, notice.hdr.idFrom, reinterpret_cast<LPARAM>(&notice));
    // Changes a cell's text and no width, yet the update must put the grid's own width back.
    ui.run([&] { form->grid.SetCellText(1, 0, "changed"); });
    EXPECT_EQ(SendMessageW(list, LVM_GETCOLUMNWIDTH, 0, 0), designed);
}

TEST_F(Win32Grid, AHundredThousandRowsAreShownVirtually) {
    open({{"n", "n"}, {"t", "t"}});
    ui.run([&] {
        Grid& grid = form->grid;
        // Redrawing is held so that the list is brought up to date once, not after each of the
        // 100000 rows.
        grid.SetRedraw(0);
        for (int i = 0; i < 100000; ++i) grid.AddRow(std::to_string(i));
        grid.SetRedraw(2);
    });
    ASSERT_EQ(itemCount(), 100000);
    SendMessageW(list, LVM_ENSUREVISIBLE, 99999, FALSE);
    EXPECT_EQ(itemText(99999, 0), "99999");
    // Scrolling to the last item must not choose a row.
    EXPECT_EQ(form->grid.CurrentRow(), 0);
}

}  // namespace
}  // namespace pellucid
