#include <gtest/gtest.h>

#include <algorithm>

#include "messages/MessageCommands.h"

// A person who does not wait: while a command writes its log (and window events run), a second Delete,
// Refresh or Insert, and the main window's close box. The second command is ignored, not queued; closing
// the window lets the first command finish. Elsewhere:
// StartUp.ImpatientClicksDuringARefreshAreIgnoredButExitStillEnds (Refresh and Exit during a refill),
// Create4x.ASecondInsertOrTheCloseBoxWhileTheFirstRunsIsIgnored; the windows of each front end in
// tests/qt/FaultsWindowTest.cpp and tests/win32/Win32FaultsTest.cpp.

namespace pellucid {
namespace {

using testing::standInId;

template <class Family>
class Reentry : public testing::MessageCommands<Family> {
  protected:
    std::ptrdiff_t count(const std::vector<std::string>& lines, const std::string& ending) {
        return std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& line) { return line.ends_with(ending); });
    }
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(Reentry, Families);

TYPED_TEST(Reentry, DeleteRefreshAndInsertWhileADeletionRunsAreIgnored) {
    auto& person = this->t.person;
    const std::string id = standInId(201);
    const auto serverBefore = this->serverRows();
    this->select(id);
    int clicks = 0;
    person.duringEvents = [&] {
        if (clicks++ > 0) return;
        // Another row chosen and deleted, the list refreshed, a new message asked for: all while the first
        // deletion runs.
        this->form.gridMessages.moveToRow(this->rowOf(standInId(205)));
        person.answers.push_back(true);
        this->form.cmdDeleteMessage.click();
        this->form.mnuRefresh.click();
        this->form.cmdAddNew.click();
    };
    person.answers = {true};
    this->form.cmdDeleteMessage.click();
    person.duringEvents = nullptr;

    EXPECT_EQ(person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    EXPECT_EQ(person.messages, this->andRefill({"Message deleted"}));
    EXPECT_TRUE(this->t.windows.shownModal.empty());
    const auto lines = this->t.logLines();
    EXPECT_EQ(this->count(lines, " Deleting broadcast message with objectID=" + id), 1);
    EXPECT_EQ(this->count(lines, "Deleting broadcast message with objectID=" + standInId(205)), 0);
    EXPECT_EQ(this->count(lines, "Entering RefreshMessageList"), 2);  // start-up and the deletion's own
    EXPECT_EQ(this->rowOf(id), 0);
    EXPECT_GT(this->rowOf(standInId(205)), 0);
    const auto after = this->serverRows();
    EXPECT_EQ(after[0], testing::without(serverBefore[0], id));
}

// The main window's close box while its list is refilled: the refill finishes and the window unloads.
TYPED_TEST(Reentry, TheWindowClosedDuringARefill) {
    auto& person = this->t.person;
    const long rows = this->form.gridMessages.RowCount();
    bool closed = false;
    person.duringEvents = [&] {
        if (closed) return;
        closed = true;
        this->form.closeBox();
    };
    this->form.mnuRefresh.click();
    person.duringEvents = nullptr;
    EXPECT_TRUE(closed);
    EXPECT_FALSE(this->form.isLoaded());
    EXPECT_EQ(this->form.gridMessages.RowCount(), rows);
    EXPECT_EQ(person.messages, this->andRefill({}));
    const auto lines = this->t.logLines();
    EXPECT_EQ(lines.back(), "Exiting RefreshMessageList");
}

}  // namespace
}  // namespace pellucid
