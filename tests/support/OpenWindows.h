#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/QtWindows.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid::testing {

// The main window shown with its list, on the stand-in of the test run's family, with real windows for every
// window it opens; a test that opens them plays the person in them.
class OpenWindowsOnStandIn : public OnStandIn {
  protected:
    void SetUp() override {
        OnStandIn::SetUp();
        startOnFamily(program, quorum);
        main.RefreshMessageList();
        t.person.messages.clear();  // the list's boxes about unknown senders
        mainWindow.show();
        // Should a step fail, its window would wait for the person for ever: close them all instead.
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the windows were still open";
            QApplication::closeAllWindows();
        });
        watchdog.start(30000);
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != &mainWindow) widget->close();
    }

    // Clicks the list's row of a message of the stand-in.
    void clickMessage(int message) {
        const Grid& grid = main.gridMessages;
        for (long r = 1; r < grid.RowCount(); ++r) {
            if (grid.CellText(r, grid.ColumnIndexByKey("ObjectID")) != standInId(message)) continue;
            auto* view = child<GridView>(mainWindow, "gridMessages");
            const QPoint at = view->visualRect(view->model()->index(static_cast<int>(r - 1), 0)).center();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
            return;
        }
        ADD_FAILURE() << "no row for message " << message;
    }

    const bool quorum = standInIsQuorum();
    TestProgram t;
    QtWindowService windows;
    Program program{t.platform({.windows = &windows})};
    MainForm main{program};
    FormWindow mainWindow{main};
    QTimer watchdog;
};

}  // namespace pellucid::testing
