#include <gtest/gtest.h>

#include <QTest>

#include "qt/MainWindowFixture.h"

// A person who does not wait, in the real main window: clicks on Delete and Refresh while a deletion runs,
// and the window closed while its list is refilled. The core cases are in tests/faults/ReentryFaultsTest.cpp.

namespace pellucid {
namespace {

using testing::standInId;

class FaultsWindow : public testing::QtMainWindowTest {
  protected:
    int shownRows() { return gridView()->model()->rowCount(); }
};

TEST_F(FaultsWindow, ClicksOnDeleteAndRefreshWhileADeletionRunsAreIgnored) {
    const std::string id = standInId(201);
    select(id);
    int clicks = 0;
    t.person.duringEvents = [&] {
        if (clicks++ > 0) return;
        t.person.answers.push_back(true);
        QTest::mouseClick(button("cmdDeleteMessage"), Qt::LeftButton);
        menuItem("mnuRefresh")->trigger();
        QApplication::processEvents();
    };
    t.person.answers = {true};
    QTest::mouseClick(button("cmdDeleteMessage"), Qt::LeftButton);
    t.person.duringEvents = nullptr;

    EXPECT_EQ(t.person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    EXPECT_EQ(t.person.messages, andRefill({"Message deleted"}));
    EXPECT_EQ(rowOf(id), 0);
    EXPECT_EQ(shownRows(), form.gridMessages.RowCount() - 1);
    const auto lines = t.logLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Entering RefreshMessageList"), 2);
}

TEST_F(FaultsWindow, TheWindowClosedWhileItsListIsRefilled) {
    const long rows = form.gridMessages.RowCount();
    bool closed = false;
    t.person.duringEvents = [&] {
        if (closed) return;
        closed = true;
        window.close();
        QApplication::processEvents();
    };
    menuItem("mnuRefresh")->trigger();
    t.person.duringEvents = nullptr;
    QApplication::processEvents();

    EXPECT_TRUE(closed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_FALSE(form.isLoaded());
    EXPECT_EQ(form.gridMessages.RowCount(), rows);
    EXPECT_EQ(t.person.messages, andRefill({}));
    EXPECT_EQ(t.logLines().back(), "Exiting RefreshMessageList");
    // A click that reaches the closed window's buttons runs nothing.
    t.person.messages.clear();
    button("cmdDeleteMessage")->click();
    QApplication::processEvents();
    EXPECT_TRUE(t.person.questions.empty());
}

}  // namespace
}  // namespace pellucid
