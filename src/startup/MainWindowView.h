#pragma once

#include <QMainWindow>

#include "startup/MainForm.h"

class QAction;
class QLabel;
class QPushButton;

namespace pellucid {

class GridView;

// The main window: a thin view over MainForm, laid out in twips as designed.
class MainWindowView : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindowView(MainForm& form, QWidget* parent = nullptr);

    // The window's outer size (frame, caption and menu bar included), in twips.
    QSize outerSizeTwips() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyLayout();
    QSize frameExtraPixels() const;

    MainForm& form_;
    QLabel* lblPendingMessages_;
    GridView* gridMessages_;
    QPushButton* cmdDeleteMessage_;
    QPushButton* cmdReviewRecipients_;
    QPushButton* cmdAddNew_;
    QPushButton* cmdListen_;
    QPushButton* cmdExit_;
};

// The program's icon, drawn rather than shipped as a file.
QIcon pellucidIcon();

}  // namespace pellucid
