#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>

#include "messages/MessageCommands.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"

namespace pellucid::testing {

// The real main window on the stand-in of this run's family, past start-up, shown at 900 × 500 pixels.
class QtMainWindowTest : public MessageCommands<OnStandIn> {
  protected:
    void SetUp() override {
        MessageCommands::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        window.show();
        window.resize(900, 500);
        QApplication::processEvents();
    }

    GridView* gridView() { return window.findChild<GridView*>("gridMessages"); }
    QPushButton* button(const char* name) { return window.findChild<QPushButton*>(name); }
    QAction* menuItem(const char* name) { return window.findChild<QAction*>(name); }

    FormWindow window{form};
};

}  // namespace pellucid::testing
