#pragma once

#include <functional>
#include <vector>

#include <QAbstractTableModel>
#include <QPixmap>
#include <QTableView>

#include "forms/Grid.h"

namespace pellucid {

// Shows a core grid: a virtual model, so that a list of 100,000 rows costs nothing until it is painted. Its
// columns are the grid's shown ones: a hidden column (an identifier the person never sees) is no column of
// the model, so that no screen reader reads it out either.
class GridModel : public QAbstractTableModel, public GridObserver {
    Q_OBJECT
  public:
    explicit GridModel(Grid& grid, QObject* parent = nullptr);
    ~GridModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The grid's column that a column of the model shows; -1 for none.
    long gridColumn(int column) const;

    void gridChanged() override;
    void currentRowChanged() override;
    void paintingHeld(bool held) override;

  signals:
    void currentRowMoved();
    void paintingHeldChanged(bool held);

  private:
    Grid& grid_;
    int rows_;                 // what the view was last told; the grid may run ahead while painting is held
    std::vector<long> shown_;  // the grid's shown columns, in order, as the view was last told
};

// The grid control: caption row as the header, hidden columns left out, check-box cells that say their
// state, widths in twips, and the user's selection moving the grid's current row.
class GridView : public QTableView {
    Q_OBJECT
  public:
    explicit GridView(Grid& grid, QWidget* parent = nullptr);

    Grid& grid() { return grid_; }
    // Where a row the person moved to goes; without one the grid's current row is set directly.
    void setRowMover(std::function<void(long)> mover) { mover_ = std::move(mover); }
    // Whether the view shows the picture of its list from when the grid held painting, not its rows.
    bool showsHeldPicture() const { return held_; }

  signals:
    // A data row was activated (double-click or Enter).
    void rowActivated();

  protected:
    // Only the person's own clicks and keys move the current row; focus, activation and a closing message
    // box never choose a row.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // While the grid holds painting the view shows an old picture of a list being rebuilt: the person's
    // clicks, keys and wheel on it go nowhere.
    bool viewportEvent(QEvent* event) override;

  private:
    void applyColumns();
    void showCurrentRow();
    // Runs the person's click or key on the table; the current row it chooses goes to the grid.
    void personInput(const std::function<void()>& input);

    Grid& grid_;
    GridModel model_;
    std::function<void(long)> mover_;
    bool syncing_ = false;
    bool personMoving_ = false;
    bool held_ = false;
    bool takingPicture_ = false;
    QPixmap heldPicture_;
};

}  // namespace pellucid
