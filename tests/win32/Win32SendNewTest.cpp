#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <chrono>
#include <future>
#include <memory>
#include <optional>

#include "core/Regional.h"
#include "create/CreateFixture.h"
#include "mainwindow/MainForm.h"
#include "views/SubscriberSearchForm.h"
#include "win32/ProgramWindows.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32WindowService.h"

// The new-message flow in real Win32 windows: main window -> new message -> subscriber search, each shown
// modally by the window service in a message loop of its own. Message boxes and the file picker are the
// person's seam.

namespace pellucid {
namespace {

using testing::textOf;

// The program past start-up on this run's family (as the creation tests have it), with its windows shown by
// the Win32 window service.
class Win32SendNew : public testing::CreateOn<testing::OnStandIn>, protected testing::ProgramWindows {
  protected:
    void SetUp() override {
        CreateOn::SetUp();
        openWindows([this](WindowService& w) { return t.platform({.windows = &w}); }, quorum(),
                    [this](Program& p) {
                        p.gLogFilePath = t.program.gLogFilePath;
                        p.gLogFile.openForAppending(pathFromUtf8(p.gLogFilePath));
                    });
    }
    void TearDown() override { closeWindows(); }

    void doubleClickItem(HWND list, int item) { testing::doubleClickListItem(ui, list, item); }
};

// The search closed by the window manager while its statement waits on a server that does not answer (the
// subscribers locked from a second session): the search closes, and the new-message dialog takes its buttons
// at once.
TEST_F(Win32SendNew, ClosingAStalledSearchLeavesTheDialogWorking) {
    PostMessageW(mainWindow->controlHandle(main->cmdAddNew), BM_CLICK, 0, 0);
    Win32FormWindow* dialog = shown("Send New Broadcast Message");
    ASSERT_NE(dialog, nullptr);
    auto& sendNew = static_cast<SendNewForm&>(dialog->form());
    PostMessageW(dialog->controlHandle(sendNew.cmdSearch), BM_CLICK, 0, 0);
    Win32FormWindow* search = shown("Subscriber Search");
    ASSERT_NE(search, nullptr);
    auto& subscribers = static_cast<SubscriberSearchForm&>(search->form());
    // No time limit: a search that nothing cancels waits until the lock goes.
    setDatabaseLimits({15, 0});
    std::optional<testing::TableLock> lock;
    lock.emplace("Subscriber", 60);
    // What the person does during events may still be running below a nested event pass when the test ends
    // (a copy of it runs): it keeps what it uses, and the test's locals stay out of it.
    struct Closing {
        bool closed = false;
        std::promise<void> done;
    };
    auto closing = std::make_shared<Closing>();
    // It goes with the test, whatever ends it.
    struct Forget {
        testing::UiThread& ui;
        testing::FakePerson& person;
        ~Forget() {
            ui.run([this] { person.duringEvents = nullptr; });
        }
    } forget{ui, t.person};
    ui.run([&] {
        t.person.duringEvents = [closing, search, grid = &subscribers.myGrid] {
            runPendingMessages();
            if (closing->closed || grid->isPainting()) return;
            closing->closed = true;
            SendMessageW(search->handle(), WM_CLOSE, 0, 0);
            closing->done.set_value();
        };
    });
    PostMessageW(search->controlHandle(subscribers.cmdSearch), BM_CLICK, 0, 0);
    ASSERT_EQ(closing->done.get_future().wait_for(std::chrono::seconds(60)), std::future_status::ready);
    // Once the search's command has ended, the program's commands are taken again.
    const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool busy = true;
    while (busy && std::chrono::steady_clock::now() < guard) {
        ui.settle();
        ui.run([&] { busy = program->gate.busy(); });
    }
    EXPECT_FALSE(busy) << "the search's command went on after its window closed";
    // The search ended while the server still held its lock: its statement was cancelled. The lock goes now,
    // so that the main window's refill after the dialog reads the list.
    EXPECT_TRUE(lock->held()) << "the search's statement was not cancelled";
    lock.reset();
    PostMessageW(dialog->controlHandle(sendNew.cmdExit), BM_CLICK, 0, 0);
    ui.settle();

    EXPECT_TRUE(ui.windowsTitled("Subscriber Search").empty());
    EXPECT_TRUE(ui.windowsTitled("Send New Broadcast Message").empty()) << "the dialog ignored its Exit";
    ui.run([&] {
        t.person.duringEvents = nullptr;
        for (const std::string& message : t.person.messages)
            EXPECT_EQ(message.rfind("Could not find subscriber", 0), 0u) << message;
    });
}

TEST_F(Win32SendNew, AddAMessageFromTheMainWindow) {
    auto& test = t;
    long rowsBefore = 0;
    ui.run([&] {
        rowsBefore = main->gridMessages.RowCount();
        test.person.messages.clear();
    });
    test.person.files.push_back(utf8Of(wav));

    PostMessageW(mainWindow->controlHandle(main->cmdAddNew), BM_CLICK, 0, 0);
    Win32FormWindow* dialog = shown("Send New Broadcast Message");
    ASSERT_NE(dialog, nullptr);
    auto& sendNew = static_cast<SendNewForm&>(dialog->form());
    SendMessageW(dialog->controlHandle(sendNew.cmbBrowse), BM_CLICK, 0, 0);
    EXPECT_EQ(textOf(dialog->controlHandle(sendNew.txtMessagePath)), utf8Of(wav));
    EXPECT_FALSE(IsWindowVisible(dialog->controlHandle(sendNew.txtSubscriberObjectID)));

    PostMessageW(dialog->controlHandle(sendNew.cmdSearch), BM_CLICK, 0, 0);
    Win32FormWindow* search = shown("Subscriber Search");
    ASSERT_NE(search, nullptr);
    auto& subscribers = static_cast<SubscriberSearchForm&>(search->form());
    // Where its form puts it: 200 twips from the screen's corner.
    RECT place{};
    GetWindowRect(search->handle(), &place);
    EXPECT_EQ(place.left, testing::pixels(200, search->dpi()));
    EXPECT_EQ(place.top, testing::pixels(200, search->dpi()));
    SendMessageW(search->controlHandle(subscribers.txtSearchString), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"O'B*"));
    SendMessageW(search->controlHandle(subscribers.cmdSearch), BM_CLICK, 0, 0);
    HWND found = search->controlHandle(subscribers.myGrid);
    ASSERT_EQ(SendMessageW(found, LVM_GETITEMCOUNT, 0, 0), 1);
    doubleClickItem(found, 0);
    EXPECT_TRUE(ui.windowsTitled("Subscriber Search").empty());
    EXPECT_EQ(textOf(dialog->controlHandle(sendNew.txtSubscriberDisplayName)), "Zoë O'Brien");

    // "No end date" off, and the picker's first field one up (the month, in this locale); the time stays.
    HWND end = dialog->controlHandle(sendNew.dateEnd);
    EXPECT_FALSE(IsWindowEnabled(end));
    SendMessageW(dialog->controlHandle(sendNew.chkNoEndDate), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(end));
    DateTime picked;
    ui.run([&] {
        SetFocus(end);
        for (WPARAM key : {VK_RIGHT, VK_UP}) SendMessageW(end, WM_KEYDOWN, key, 0);
        picked = sendNew.dateEnd.date;
    });
    EXPECT_GT(picked, test.clock.at);
    EXPECT_EQ(picked.hour * 3600 + picked.minute * 60 + picked.second,
              test.clock.at.hour * 3600 + test.clock.at.minute * 60 + test.clock.at.second);

    PostMessageW(dialog->controlHandle(sendNew.cmdInsert), BM_CLICK, 0, 0);
    ui.settle();
    EXPECT_TRUE(ui.windowsTitled("Send New Broadcast Message").empty());
    ASSERT_FALSE(test.person.messages.empty());
    EXPECT_EQ(test.person.messages[0], "Message added");

    bool listed = false;
    ui.run([&] {
        const Grid& grid = main->gridMessages;
        EXPECT_EQ(grid.RowCount(), rowsBefore + 1);
        for (long r = 1; r < grid.RowCount(); ++r)
            listed = listed || (grid.CellText(r, grid.ColumnIndexByKey("Sender")) == "Zoë O'Brien" &&
                                grid.CellText(r, grid.ColumnIndexByKey("EndDate")) ==
                                    generalDate(test.regional, picked));
    });
    EXPECT_TRUE(listed);
    EXPECT_EQ(SendMessageW(mainWindow->controlHandle(main->gridMessages), LVM_GETITEMCOUNT, 0, 0),
              rowsBefore);
    EXPECT_EQ(testing::filesIn(streams).size(), 1u);
}

// A dialog opened while the help window was the active one (the person clicked it while a command ran) must
// outlive the help window, which is made anew when it opens again after a close.
TEST_F(Win32SendNew, ADialogOpenedOverTheHelpWindowOutlivesIt) {
    HWND help = nullptr;
    ui.run([&] {
        main->mnuHelp.click();
        help = windows->modelessWindow(main->frmHelp)->handle();
        SetActiveWindow(help);
    });
    ui.run([&] { ASSERT_EQ(GetActiveWindow(), help); });
    auto opened = ui.start([&] { main->cmdAddNew.click(); });
    Win32FormWindow* dialog = shown("Send New Broadcast Message");
    ASSERT_NE(dialog, nullptr);
    auto& sendNew = static_cast<SendNewForm&>(dialog->form());
    ui.run([&] {
        SendMessageW(help, WM_CLOSE, 0, 0);
        sendNew.mnuHelp.click();  // a new help window
    });
    ui.settle();
    EXPECT_EQ(shown("Send New Broadcast Message"), dialog) << "the dialog went with the old help window";
    PostMessageW(dialog->controlHandle(sendNew.cmdExit), BM_CLICK, 0, 0);
    ASSERT_EQ(opened.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the dialog is still open";
    opened.get();
}

}  // namespace
}  // namespace pellucid
