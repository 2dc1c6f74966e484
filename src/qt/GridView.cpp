#include "qt/GridView.h"

#include <array>
#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

#include "forms/Accessible.h"
#include "forms/Twips.h"

namespace pellucid {

namespace {
// How wide a text is drawn in the grid's font. Fitting a column of 100,000 cells measures every cell: a text
// of plain ASCII adds up the advances of its characters, each measured once (kerning, left out, only ever
// narrows a text); any other text is measured whole.
class TextMeter {
  public:
    explicit TextMeter(const QFont& font) : metrics_(font) { ascii_.fill(-1); }
    int twips(const std::string& text) {
        qreal width = 0;
        for (const char byte : text) {
            const auto c = static_cast<unsigned char>(byte);
            if (c >= 0x80) return twipsOf(metrics_.horizontalAdvance(QString::fromStdString(text)));
            if (ascii_[c] < 0) ascii_[c] = metrics_.horizontalAdvance(QChar(c));
            width += ascii_[c];
        }
        return twipsOf(width);
    }

  private:
    static int twipsOf(qreal pixels) { return twipsFromPixels(static_cast<int>(std::ceil(pixels))); }
    QFontMetricsF metrics_;
    std::array<qreal, 128> ascii_;
};

// Draws the cells as usual, but the person never changes one: a click or a key on a check box goes to the
// row, as on any other cell.
class ReadOnlyCells : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool editorEvent(QEvent*, QAbstractItemModel*, const QStyleOptionViewItem&, const QModelIndex&) override {
        return false;
    }
};

std::vector<long> shownColumns(const Grid& grid) {
    std::vector<long> shown;
    for (long c = 0; c < grid.ColumnCount(); ++c)
        if (!grid.ColumnHidden(c)) shown.push_back(c);
    return shown;
}
}  // namespace

GridModel::GridModel(Grid& grid, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(grid),
      rows_(static_cast<int>(grid.RowCount() - 1)),
      shown_(shownColumns(grid)) {
    grid_.setObserver(this);
}

GridModel::~GridModel() { grid_.setObserver(nullptr); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

long GridModel::gridColumn(int column) const {
    // While painting is held the grid may have fewer columns than the view last saw.
    if (column < 0 || column >= static_cast<int>(shown_.size())) return -1;
    const long shown = shown_[static_cast<std::size_t>(column)];
    return shown < grid_.ColumnCount() ? shown : -1;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // While painting is held the grid may be smaller than what the view last saw.
    const long column = index.isValid() ? gridColumn(index.column()) : -1;
    if (column < 0 || index.row() + 1 >= grid_.RowCount()) return {};
    const long row = index.row() + 1;
    switch (role) {
        case Qt::DisplayRole:
            if (grid_.column(column).kind == ColumnKind::Boolean) return {};
            return QString::fromStdString(grid_.CellText(row, column));
        case Qt::AccessibleTextRole:
            // A check box is read out by its state, the one fact its cell shows.
            if (grid_.column(column).kind == ColumnKind::Boolean)
                return QString::fromStdString(checkStateName(grid_.CellChecked(row, column)));
            return {};
        case Qt::CheckStateRole:
            switch (grid_.CellChecked(row, column)) {
                case CheckState::Checked:
                    return Qt::Checked;
                case CheckState::Unchecked:
                    return Qt::Unchecked;
                case CheckState::None:
                    return {};
            }
            return {};
        case Qt::TextAlignmentRole:
            if (grid_.column(column).alignment == CellAlignment::LeftCenter)
                return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const long column = gridColumn(section);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || column < 0) return {};
    return QString::fromStdString(grid_.CellText(0, column));
}

// A check box is a check box to a screen reader too (checkable, checked or not); the view's delegate lets
// no one change it.
Qt::ItemFlags GridModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    const long column = index.isValid() ? gridColumn(index.column()) : -1;
    if (column >= 0 && index.row() + 1 < grid_.RowCount() &&
        grid_.column(column).kind == ColumnKind::Boolean &&
        grid_.CellChecked(index.row() + 1, column) != CheckState::None)
        flags |= Qt::ItemIsUserCheckable;
    return flags;
}

void GridModel::gridChanged() {
    beginResetModel();
    rows_ = static_cast<int>(grid_.RowCount() - 1);
    shown_ = shownColumns(grid_);
    endResetModel();
}

void GridModel::currentRowChanged() { emit currentRowMoved(); }

void GridModel::paintingHeld(bool held) { emit paintingHeldChanged(held); }

GridView::GridView(Grid& grid, QWidget* parent) : QTableView(parent), grid_(grid), model_(grid, this) {
    setModel(&model_);
    setItemDelegate(new ReadOnlyCells(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto meter = std::make_shared<TextMeter>(font());
    grid_.setTextMeasure([meter](const std::string& text) { return meter->twips(text); });

    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        showCurrentRow();
    });
    connect(&model_, &GridModel::currentRowMoved, this, [this] { showCurrentRow(); });
    // While the list is rebuilt its rows are not painted: the list shows the picture it had when it was held
    // (an empty list before its first filling), and the window around it paints as usual.
    connect(&model_, &GridModel::paintingHeldChanged, this, [this](bool held) {
        held_ = held;
        heldPicture_ = QPixmap();
        if (held) {
            // The rows as they are now, drawn once more for the picture.
            takingPicture_ = true;
            heldPicture_ = viewport()->grab();
            takingPicture_ = false;
        }
        viewport()->update();
    });
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (syncing_) return;
                if (!personMoving_) {
                    // Qt moved the current index by itself (focus, say): the grid's row stays what it was.
                    showCurrentRow();
                    return;
                }
                const long row = current.isValid() ? current.row() + 1 : 0;
                if (mover_)
                    mover_(row);
                else
                    grid_.SetCurrentRow(row);
                showCurrentRow();
            });
    connect(this, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit rowActivated();
    });
    applyColumns();
}

void GridView::personInput(const std::function<void()>& input) {
    personMoving_ = true;
    input();
    personMoving_ = false;
    // Qt may still change the selection after it moved the current index (a key's or a drag's selection
    // follows the move): the screen shows the grid's row once the input is done.
    showCurrentRow();
}

void GridView::mousePressEvent(QMouseEvent* event) {
    personInput([&] { QTableView::mousePressEvent(event); });
}

void GridView::mouseMoveEvent(QMouseEvent* event) {
    personInput([&] { QTableView::mouseMoveEvent(event); });
}

void GridView::mouseReleaseEvent(QMouseEvent* event) {
    personInput([&] { QTableView::mouseReleaseEvent(event); });
}

void GridView::keyPressEvent(QKeyEvent* event) {
    if (!grid_.isPainting()) {
        event->accept();
        return;
    }
    personInput([&] { QTableView::keyPressEvent(event); });
}

bool GridView::viewportEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::Paint:
            if (held_ && !takingPicture_) {
                QPainter painter(viewport());
                painter.fillRect(viewport()->rect(), viewport()->palette().brush(QPalette::Base));
                painter.drawPixmap(0, 0, heldPicture_);
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            if (!grid_.isPainting()) {
                event->accept();
                return true;
            }
            break;
        default:
            break;
    }
    return QTableView::viewportEvent(event);
}

void GridView::applyColumns() {
    for (int c = 0; c < model_.columnCount(); ++c)
        if (const long column = model_.gridColumn(c); column >= 0)
            setColumnWidth(c, pixelsFromTwips(grid_.column(column).widthTwips));
}

void GridView::showCurrentRow() {
    syncing_ = true;
    const long row = grid_.CurrentRow();
    if (row > 0 && row < grid_.RowCount()) {
        const int column = currentIndex().isValid() ? currentIndex().column() : 0;
        const QModelIndex index = model_.index(static_cast<int>(row - 1), column);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    } else {
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex({}, QItemSelectionModel::Clear);
    }
    syncing_ = false;
}

}  // namespace pellucid
