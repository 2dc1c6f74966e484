#include "win32/Win32GridView.h"

#include <algorithm>
#include <memory>

#include "core/Text.h"
#include "forms/Accessible.h"
#include "win32/Raised.h"
#include "win32/Win32Metrics.h"

namespace pellucid {

namespace {
constexpr UINT_PTR kSubclassId = 1;
// The list view keeps a margin around a cell's text that is wider than the grid's own padding.
constexpr int kExtraTextMarginPixels = 6;

// Measures texts in a font of its own, so that the grid can go on measuring after the view is gone.
class TextMeter {
  public:
    TextMeter(const LOGFONTW& font, int dpi)
        : dc_(CreateCompatibleDC(nullptr)), font_(CreateFontIndirectW(&font)), dpi_(dpi) {
        if (dc_ && font_) old_ = SelectObject(dc_, font_);
    }
    ~TextMeter() {
        if (dc_ && old_) SelectObject(dc_, old_);
        if (font_) DeleteObject(font_);
        if (dc_) DeleteDC(dc_);
    }
    TextMeter(const TextMeter&) = delete;
    TextMeter& operator=(const TextMeter&) = delete;

    int twips(const std::string& text) const {
        const std::wstring wide = toWide(text);
        SIZE size{};
        if (dc_) GetTextExtentPoint32W(dc_, wide.c_str(), static_cast<int>(wide.size()), &size);
        return twipsAt(size.cx + kExtraTextMarginPixels, dpi_);
    }

  private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_ = nullptr;
    int dpi_;
};

}  // namespace

Win32GridView::Win32GridView(Grid& grid, HWND parent, int id) : grid_(grid) {
    list_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPSIBLINGS | LVS_REPORT |
                                LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
                            0, 0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            GetModuleHandleW(nullptr), nullptr);
    if (!list_) return;
    ListView_SetExtendedListViewStyle(list_, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
    SetWindowSubclass(list_, listProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
    dpi_ = windowDpi(list_);
    grid_.setObserver(this);
    gridChanged();
}

Win32GridView::~Win32GridView() {
    grid_.setObserver(nullptr);
    if (list_ && IsWindow(list_)) {
        RemoveWindowSubclass(list_, listProcedure, kSubclassId);
        DestroyWindow(list_);
    }
}

void Win32GridView::setFont(HFONT font, int dpi) {
    dpi_ = dpi;
    if (!list_) return;
    SendMessageW(list_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    LOGFONTW description{};
    if (GetObjectW(font, sizeof description, &description)) {
        auto meter = std::make_shared<TextMeter>(description, dpi);
        grid_.setTextMeasure([meter](const std::string& text) { return meter->twips(text); });
    }
    applyColumns();
}

void Win32GridView::gridChanged() {
    if (!list_) return;
    // Columns change fastest over few rows: a list that shrinks is shrunk first, one that grows is grown
    // last.
    const long rows = grid_.RowCount() - 1;
    const bool shrinking = rows < items_;
    if (shrinking) setItemCount(rows);
    applyColumns();
    if (!shrinking) setItemCount(rows);
    InvalidateRect(list_, nullptr, TRUE);
    showCurrentRow();
}

void Win32GridView::setItemCount(long rows) {
    items_ = rows;
    ListView_SetItemCountEx(list_, static_cast<int>(rows), 0);
}

void Win32GridView::currentRowChanged() { showCurrentRow(); }

// While the list is rebuilt its rows are not painted; the window around it still is.
void Win32GridView::paintingHeld(bool held) {
    if (!list_) return;
    SendMessageW(list_, WM_SETREDRAW, held ? FALSE : TRUE, 0);
    if (!held) InvalidateRect(list_, nullptr, TRUE);
}

// Only columns whose caption or width changed are sent to the list view: each change makes it lay its rows
// out again. The list view's columns are the grid's shown ones, in order.
void Win32GridView::applyColumns() {
    if (!list_) return;
    std::vector<long> wantedColumns;
    for (long c = 0; c < grid_.ColumnCount(); ++c)
        if (!grid_.ColumnHidden(c)) wantedColumns.push_back(c);
    const int wanted = static_cast<int>(wantedColumns.size());
    while (static_cast<int>(columns_.size()) > wanted) {
        ListView_DeleteColumn(list_, static_cast<int>(columns_.size()) - 1);
        columns_.pop_back();
    }
    for (int c = 0; c < wanted; ++c) {
        const long gridColumn = wantedColumns[static_cast<std::size_t>(c)];
        ShownColumn shown{gridColumn, toWide(grid_.CellText(0, gridColumn)),
                          pixelsAt(grid_.column(gridColumn).widthTwips, dpi_)};
        const bool known = c < static_cast<int>(columns_.size());
        if (known && columns_[static_cast<std::size_t>(c)] == shown) continue;
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        column.fmt = LVCFMT_LEFT;  // a left-centred column and the general alignment both start at the left
        column.pszText = shown.caption.data();
        column.cx = shown.width;
        if (known) {
            SendMessageW(list_, LVM_SETCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
            columns_[static_cast<std::size_t>(c)] = std::move(shown);
        } else {
            SendMessageW(list_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column));
            columns_.push_back(std::move(shown));
        }
    }
}

// Clears the highlight of the items that have one, then highlights the current row's. Clearing "every item"
// at once walks all the rows in some list views (100,000 rows: a tenth of a second), so the items that may
// hold a state are cleared one by one: the one highlighted here last, the focused one, and a selected one
// that the person's click left (a single-selection list has no more).
void Win32GridView::showCurrentRow() {
    if (!list_) return;
    Raised syncing(syncing_);
    const long row = grid_.CurrentRow();
    const int wanted = row > 0 && row <= items_ ? static_cast<int>(row - 1) : -1;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    const auto clear = [&](int item) {
        if (item != wanted && (item == -1 || item < items_))
            SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(&state));
    };
    const auto othersSelected = [&] {
        const bool wantedSelected = wanted >= 0 && (ListView_GetItemState(list_, wanted, LVIS_SELECTED) != 0);
        return ListView_GetSelectedCount(list_) > (wantedSelected ? 1u : 0u);
    };
    if (highlighted_ >= 0) clear(highlighted_);
    const int focused = ListView_GetNextItem(list_, -1, LVNI_FOCUSED);
    if (focused >= 0) clear(focused);
    if (othersSelected()) clear(ListView_GetNextItem(list_, -1, LVNI_SELECTED));
    if (othersSelected()) clear(-1);
    highlighted_ = wanted;
    if (wanted >= 0) {
        state.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageW(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(wanted), reinterpret_cast<LPARAM>(&state));
        ListView_EnsureVisible(list_, wanted, FALSE);
    }
}

LRESULT CALLBACK Win32GridView::listProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                              UINT_PTR, DWORD_PTR data) {
    auto* self = reinterpret_cast<Win32GridView*>(data);
    try {
        // While the grid holds painting the list view shows an old picture of a list being rebuilt: the
        // person's clicks, keys and wheel on it go nowhere.
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_MBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_RBUTTONDBLCLK:
            case WM_LBUTTONUP:
            case WM_RBUTTONUP:
            case WM_MOUSEWHEEL:
            case WM_MOUSEHWHEEL:
            case WM_KEYDOWN:
            case WM_CHAR:
                if (!self->grid_.isPainting()) return 0;
                break;
            default:
                break;
        }
        switch (message) {
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
            case WM_KEYDOWN:
            case WM_CHAR:
                return self->personInput(message, wParam, lParam);
            case WM_GETDLGCODE: {
                // Enter on a row activates it rather than pressing the window's default button.
                LRESULT code = DefSubclassProc(window, message, wParam, lParam);
                const auto* key = reinterpret_cast<const MSG*>(lParam);
                if (key && key->message == WM_KEYDOWN && key->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
                return code;
            }
            case WM_PAINT:
            case WM_PRINTCLIENT: {
                // What the list view asks for while it paints is drawn; what it is asked for at any other
                // time (a screen reader's question) is read out.
                Raised painting(self->painting_);
                return DefSubclassProc(window, message, wParam, lParam);
            }
            case WM_NCDESTROY:
                RemoveWindowSubclass(window, listProcedure, kSubclassId);
                self->list_ = nullptr;
                break;
            default:
                break;
        }
    } catch (...) {
        return 0;  // no failure leaves a window procedure
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

LRESULT Win32GridView::personInput(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN && wParam == VK_RETURN) {
        if (grid_.CurrentRow() > 0 && activator_) activator_();
        return 0;
    }
    LRESULT result;
    {
        Raised moving(personMoving_);
        result = DefSubclassProc(list_, message, wParam, lParam);
    }
    afterPersonInput();
    return result;
}

void Win32GridView::afterPersonInput() {
    if (!list_) return;
    const int selected = ListView_GetNextItem(list_, -1, LVNI_SELECTED);
    const long row = selected >= 0 ? selected + 1 : 0;
    // A click beside the rows chooses nothing: the current row stays, and so does its highlight.
    if (row > 0 && row < grid_.RowCount() && row != grid_.CurrentRow()) {
        if (mover_)
            mover_(row);
        else
            grid_.SetCurrentRow(row);
    }
    showCurrentRow();
}

bool Win32GridView::notify(const NMHDR& header, LRESULT& result) {
    if (!list_) return false;
    result = 0;
    if (header.hwndFrom != list_) {
        // The header's notifications, which the list view passes on.
        const auto& track = reinterpret_cast<const NMHEADERW&>(header);
        if (header.code == HDN_ENDTRACKW || header.code == HDN_ENDTRACKA ||
            header.code == HDN_DIVIDERDBLCLICKW || header.code == HDN_DIVIDERDBLCLICKA) {
            // The person sized a column: its width is no longer the one the list view was last told.
            if (track.iItem >= 0 && track.iItem < static_cast<int>(columns_.size()))
                columns_[static_cast<std::size_t>(track.iItem)].width = -1;
            return false;
        }
        return false;
    }
    switch (header.code) {
        case LVN_GETDISPINFOW:
            fillItem(reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header)));
            return true;
        case LVN_ITEMCHANGED: {
            const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
            const bool selection = (change.uChanged & LVIF_STATE) &&
                                   ((change.uNewState ^ change.uOldState) & (LVIS_SELECTED | LVIS_FOCUSED));
            // The list view chose a row by itself (focus, say): show the grid's row again.
            if (selection && !syncing_ && !personMoving_) showCurrentRow();
            return true;
        }
        case LVN_ODSTATECHANGED:
            if (!syncing_ && !personMoving_) showCurrentRow();
            return true;
        case NM_DBLCLK: {
            const auto& activation = reinterpret_cast<const NMITEMACTIVATE&>(header);
            if (activation.iItem >= 0 && activation.iItem < items_) {
                const long row = activation.iItem + 1;
                if (row != grid_.CurrentRow()) {
                    if (mover_)
                        mover_(row);
                    else
                        grid_.SetCurrentRow(row);
                }
                if (activator_) activator_();
            }
            return true;
        }
        case NM_CUSTOMDRAW:
            result = customDraw(reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header)));
            return true;
        default:
            return false;
    }
}

// A yes/no cell is drawn as its check box alone; asked for its text otherwise, it says its state.
void Win32GridView::fillItem(NMLVDISPINFOW& info) {
    if (!(info.item.mask & LVIF_TEXT) || !info.item.pszText || info.item.cchTextMax <= 0) return;
    const long row = info.item.iItem + 1;
    const long column = gridColumn(info.item.iSubItem);
    text_.clear();
    // While painting is held the grid may be smaller than what the list view was last told.
    if (row < grid_.RowCount() && column >= 0) {
        if (grid_.column(column).kind != ColumnKind::Boolean)
            text_ = toWide(grid_.CellText(row, column));
        else if (!painting_)
            text_ = toWide(checkStateName(grid_.CellChecked(row, column)));
    }
    lstrcpynW(info.item.pszText, text_.c_str(), info.item.cchTextMax);
}

long Win32GridView::gridColumn(int column) const {
    if (column < 0 || column >= static_cast<int>(columns_.size())) return -1;
    const long shown = columns_[static_cast<std::size_t>(column)].gridColumn;
    return shown < grid_.ColumnCount() ? shown : -1;
}

bool Win32GridView::hasCheckColumns() const {
    for (long c = 0; c < grid_.ColumnCount(); ++c)
        if (grid_.column(c).kind == ColumnKind::Boolean) return true;
    return false;
}

LRESULT Win32GridView::customDraw(NMLVCUSTOMDRAW& draw) {
    switch (draw.nmcd.dwDrawStage) {
        case CDDS_PREPAINT:
            return hasCheckColumns() ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
        case CDDS_ITEMPREPAINT:
            return CDRF_NOTIFYSUBITEMDRAW;
        case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
            const long column = gridColumn(draw.iSubItem);
            return column >= 0 && grid_.column(column).kind == ColumnKind::Boolean ? CDRF_NOTIFYPOSTPAINT
                                                                                   : CDRF_DODEFAULT;
        }
        case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM: {
            // A yes/no cell: its check box drawn over the empty cell.
            const long row = static_cast<long>(draw.nmcd.dwItemSpec) + 1;
            const long column = gridColumn(draw.iSubItem);
            if (row >= grid_.RowCount() || column < 0) return CDRF_DODEFAULT;
            const CheckState state = grid_.CellChecked(row, column);
            RECT cell{};
            const int part = draw.iSubItem == 0 ? LVIR_LABEL : LVIR_BOUNDS;
            if (state == CheckState::None ||
                !ListView_GetSubItemRect(list_, static_cast<int>(draw.nmcd.dwItemSpec), draw.iSubItem, part,
                                         &cell))
                return CDRF_DODEFAULT;
            const int side = std::min<int>(pixelsAt(195, dpi_), cell.bottom - cell.top - 2);
            if (side <= 0 || cell.right - cell.left < side + 4) return CDRF_DODEFAULT;
            RECT box{cell.left + 4, cell.top + (cell.bottom - cell.top - side) / 2, 0, 0};
            box.right = box.left + side;
            box.bottom = box.top + side;
            DrawFrameControl(
                draw.nmcd.hdc, &box, DFC_BUTTON,
                DFCS_BUTTONCHECK | DFCS_FLAT | (state == CheckState::Checked ? DFCS_CHECKED : 0));
            return CDRF_DODEFAULT;
        }
        default:
            return CDRF_DODEFAULT;
    }
}

}  // namespace pellucid
