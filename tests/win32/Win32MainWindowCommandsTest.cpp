#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "mainwindow/MainForm.h"
#include "messages/MessageCommands.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"

namespace pellucid {
namespace {

using testing::standInId;

// The main window's commands driven as a person drives them, on the stand-in of this run's family.
class Win32MainWindowCommands : public testing::OnStandIn {
  protected:
    void SetUp() override {
        testing::OnStandIn::SetUp();
        ui.run([this] {
            t = std::make_unique<testing::TestProgram>(testing::standInRegistry());
            form = std::make_unique<MainForm>(t->program);
            started = form->startUp();
            window = std::make_unique<Win32FormWindow>(*form);
            window->show();
        });
        ASSERT_TRUE(started);
        list = window->controlHandle("gridMessages");
        t->person.messages.clear();
    }
    void TearDown() override {
        ui.run([this] {
            window.reset();
            form.reset();
            t.reset();
        });
    }

    // The list as it shows: each item's hidden identifier.
    std::vector<std::string> shownIds() const {
        std::vector<std::string> ids;
        const int items = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int item = 0; item < items; ++item) {
            wchar_t text[128]{};
            LVITEMW request{};
            request.iSubItem = 5;
            request.pszText = text;
            request.cchTextMax = 128;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item),
                         reinterpret_cast<LPARAM>(&request));
            ids.push_back(toLowerAscii(fromWide(text)));
        }
        return ids;
    }

    void clickItem(int item) { testing::clickListItem(ui, list, item); }

    testing::UiThread ui;
    std::unique_ptr<testing::TestProgram> t;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<Win32FormWindow> window;
    bool started = false;
    HWND list = nullptr;
};

TEST_F(Win32MainWindowCommands, DeletingTheItemChosenWithTheMouseKeepsTheSelectionOnItsRowNumber) {
    // 208 has no voice file: the stand-in's files stay as they are.
    std::vector<std::string> ids = shownIds();
    const auto found = std::find(ids.begin(), ids.end(), standInId(208));
    ASSERT_NE(found, ids.end());
    const int item = static_cast<int>(found - ids.begin());
    clickItem(item);
    ASSERT_EQ(form->gridMessages.CurrentRow(), item + 1);

    t->person.answers = {true};
    SendMessageW(window->controlHandle("cmdDeleteMessage"), BM_CLICK, 0, 0);
    ui.settle();
    EXPECT_EQ(t->person.questions, std::vector<std::string>{"Are you sure you want to delete this message?"});
    ASSERT_FALSE(t->person.messages.empty());
    EXPECT_EQ(t->person.messages[0], "Message deleted");

    ids.erase(found);
    EXPECT_EQ(shownIds(), ids);
    EXPECT_EQ(form->gridMessages.CurrentRow(), item + 1);
    EXPECT_EQ(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), item);
}

TEST_F(Win32MainWindowCommands, DeleteRightAfterStartUpAsksForASelection) {
    const std::size_t items = shownIds().size();
    SendMessageW(window->controlHandle("cmdDeleteMessage"), BM_CLICK, 0, 0);
    ui.settle();
    EXPECT_EQ(t->person.messages, std::vector<std::string>{"You must select a message to delete first."});
    EXPECT_TRUE(t->person.questions.empty());
    EXPECT_EQ(shownIds().size(), items);
}

}  // namespace
}  // namespace pellucid
