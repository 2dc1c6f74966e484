#include "qt/GridView.h"

#include <array>
#include <cmath>
#include <memory>

#include <QFontMetricsF>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>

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
}  // namespace

GridModel::GridModel(Grid& grid, QObject* parent)
    : QAbstractTableModel(parent),
      grid_(grid),
      rows_(static_cast<int>(grid.RowCount() - 1)),
      columns_(static_cast<int>(grid.ColumnCount())) {
    grid_.setObserver(this);
}

GridModel::~GridModel() { grid_.setObserver(nullptr); }

int GridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int GridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant GridModel::data(const QModelIndex& index, int role) const {
    // While painting is held the grid may be smaller than what the view last saw.
    if (!index.isValid() || index.row() + 1 >= grid_.RowCount() || index.column() >= grid_.ColumnCount())
        return {};
    const long row = index.row() + 1;
    const long column = index.column();
    switch (role) {
        case Qt::DisplayRole:
            if (grid_.column(column).kind == ColumnKind::Boolean) return {};
            return QString::fromStdString(grid_.CellText(row, column));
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= grid_.ColumnCount()) return {};
    return QString::fromStdString(grid_.CellText(0, section));
}

void GridModel::gridChanged() {
    beginResetModel();
    rows_ = static_cast<int>(grid_.RowCount() - 1);
    columns_ = static_cast<int>(grid_.ColumnCount());
    endResetModel();
}

void GridModel::currentRowChanged() { emit currentRowMoved(); }

void GridModel::paintingHeld(bool held) { emit paintingHeldChanged(held); }

GridView::GridView(Grid& grid, QWidget* parent) : QTableView(parent), grid_(grid), model_(grid, this) {
    setModel(&model_);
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
    for (long c = 0; c < grid_.ColumnCount(); ++c) {
        const GridColumn& column = grid_.column(c);
        setColumnHidden(static_cast<int>(c), column.hidden);
        setColumnWidth(static_cast<int>(c), pixelsFromTwips(column.widthTwips));
    }
}

int GridView::firstShownColumn() const {
    for (int c = 0; c < model_.columnCount(); ++c)
        if (!isColumnHidden(c)) return c;
    return 0;
}

void GridView::showCurrentRow() {
    syncing_ = true;
    const long row = grid_.CurrentRow();
    if (row > 0 && row < grid_.RowCount()) {
        // The current cell stays in a shown column: Qt reckons its moves (a page, say) from where that cell
        // is drawn, and a cell of a hidden column is drawn nowhere.
        int column = currentIndex().isValid() ? currentIndex().column() : 0;
        if (isColumnHidden(column)) column = firstShownColumn();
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
