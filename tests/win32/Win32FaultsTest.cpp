#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "win32/MainWindowFixture.h"

// A person who does not wait, in the real main window under Wine: clicks on Delete and Refresh while a
// deletion runs, and the window closed while its list is refilled. The core cases are in
// tests/faults/ReentryFaultsTest.cpp; Refresh and Exit during a long refill in Win32LongRefillTest.cpp.

namespace pellucid {
namespace {

using testing::standInId;

class Win32Faults : public testing::Win32MainWindowTest {
  protected:
    void SetUp() override {
        Win32MainWindowTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) return;
        t->person.messages.clear();
    }

    std::ptrdiff_t logged(const std::string& ending) {
        const auto lines = t->logLines();
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.ends_with(ending); });
    }
};

TEST_F(Win32Faults, ClicksOnDeleteAndRefreshWhileADeletionRunsAreIgnored) {
    const UINT refresh = menuCommand("File", "Refresh");
    ASSERT_NE(refresh, 0u);
    const std::string id = standInId(201);
    long row = 0;
    for (long r = 1; r < grid().RowCount(); ++r)
        if (grid().CellText(r, grid().ColumnIndexByKey("ObjectID")) == id) row = r;
    ASSERT_GT(row, 0);
    clickItem(static_cast<int>(row - 1));
    ASSERT_EQ(grid().CurrentRow(), row);
    int calls = 0;
    ui.run([&] {
        t->person.answers = {true};
        t->person.duringEvents = [&] {
            if (calls++ > 0) return;
            t->person.answers.push_back(true);
            SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
            SendMessageW(window->handle(), WM_COMMAND, refresh, 0);
        };
    });
    SendMessageW(control(form->cmdDeleteMessage), BM_CLICK, 0, 0);
    ui.settle();
    ui.run([&] { t->person.duringEvents = nullptr; });

    EXPECT_GT(calls, 1);
    EXPECT_EQ(t->person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    ASSERT_FALSE(t->person.messages.empty());
    EXPECT_EQ(t->person.messages[0], "Message deleted");
    EXPECT_EQ(std::count(t->person.messages.begin(), t->person.messages.end(), "Message deleted"), 1);
    EXPECT_EQ(logged(" Deleting broadcast message with objectID=" + id), 1);
    EXPECT_EQ(logged("Entering RefreshMessageList"), 2);  // start-up and the deletion's own
    EXPECT_EQ(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0), grid().RowCount() - 1);
}

TEST_F(Win32Faults, TheWindowClosedWhileItsListIsRefilled) {
    const UINT refresh = menuCommand("File", "Refresh");
    ASSERT_NE(refresh, 0u);
    const long rows = grid().RowCount();
    bool closed = false;
    ui.run([&] {
        t->person.duringEvents = [&] {
            if (closed) return;
            closed = true;
            SendMessageW(window->handle(), WM_CLOSE, 0, 0);
        };
    });
    SendMessageW(window->handle(), WM_COMMAND, refresh, 0);
    ui.settle();
    ui.run([&] { t->person.duringEvents = nullptr; });

    EXPECT_TRUE(closed);
    EXPECT_FALSE(form->isLoaded());
    EXPECT_FALSE(IsWindowVisible(window->handle()));
    EXPECT_EQ(grid().RowCount(), rows);
    ASSERT_EQ(t->person.messages.size(), 2u);  // the refill's two senders it cannot find
    EXPECT_EQ(t->logLines().back(), "Exiting RefreshMessageList");
}

}  // namespace
}  // namespace pellucid
