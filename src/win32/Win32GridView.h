#pragma once

#include <functional>
#include <string>
#include <vector>

#include <windows.h>
// after windows.h, which it needs
#include <commctrl.h>

#include "forms/Grid.h"

namespace pellucid {

// Shows a core grid in an owner-data report list view: rows are asked for only when painted, so 100,000 rows
// cost nothing more than ten. The caption row is the header, hidden columns are no columns of the list view
// (a screen reader does not read them out either), yes/no cells show check boxes and say "Yes" or "No" to
// whoever asks for their text, and only the person's own clicks and keys choose the current row.
class Win32GridView final : public GridObserver {
  public:
    Win32GridView(Grid& grid, HWND parent, int id);
    ~Win32GridView() override;
    Win32GridView(const Win32GridView&) = delete;
    Win32GridView& operator=(const Win32GridView&) = delete;

    HWND handle() const { return list_; }
    Grid& grid() const { return grid_; }

    // Where a row the person moved to goes (the form); without one the grid's current row is set directly.
    void setRowMover(std::function<void(long)> mover) { mover_ = std::move(mover); }
    // What a double-click or Enter on a data row starts.
    void setActivator(std::function<void()> activator) { activator_ = std::move(activator); }
    // The font the rows are drawn in (the window's); the grid measures its texts with it.
    void setFont(HFONT font, int dpi);

    // The parent window's WM_NOTIFY from the list view or its header. True when handled; `result` is then the
    // answer.
    bool notify(const NMHDR& header, LRESULT& result);

    void gridChanged() override;
    void currentRowChanged() override;
    void paintingHeld(bool held) override;

  private:
    static LRESULT CALLBACK listProcedure(HWND, UINT, WPARAM, LPARAM, UINT_PTR, DWORD_PTR);
    LRESULT personInput(UINT message, WPARAM wParam, LPARAM lParam);
    void applyColumns();
    void setItemCount(long rows);
    void showCurrentRow();
    void afterPersonInput();
    void fillItem(NMLVDISPINFOW& info);
    LRESULT customDraw(NMLVCUSTOMDRAW& draw);
    bool hasCheckColumns() const;
    // The grid's column that a column of the list view shows; -1 for none.
    long gridColumn(int column) const;

    Grid& grid_;
    HWND list_ = nullptr;
    int dpi_ = 96;
    long items_ = 0;  // what the list view was last told; the grid may run ahead while painting is held
    // A column as the list view was last told it.
    struct ShownColumn {
        long gridColumn = -1;
        std::wstring caption;
        int width = 0;
        bool operator==(const ShownColumn&) const = default;
    };
    std::vector<ShownColumn> columns_;
    int highlighted_ = -1;  // the item showCurrentRow highlighted last
    std::wstring text_;     // the cell text handed to the list view last
    std::function<void(long)> mover_;
    std::function<void()> activator_;
    bool syncing_ = false;
    bool personMoving_ = false;
    bool painting_ = false;  // the list view paints: a yes/no cell's text is not drawn, only its box
};

}  // namespace pellucid
