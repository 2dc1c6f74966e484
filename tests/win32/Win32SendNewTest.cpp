#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "core/Regional.h"
#include "create/CreateFixture.h"
#include "mainwindow/MainForm.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32WindowService.h"

// The new-message flow in real Win32 windows: main window -> new message -> subscriber search, each shown
// modally by the window service in a message loop of its own. Message boxes and the file picker are the
// person's seam.

namespace pellucid {
namespace {

using testing::textOf;

template <class Family, bool Quorum>
class Win32SendNew : public testing::CreateOn<Family, Quorum> {
  protected:
    void SetUp() override {
        testing::CreateOn<Family, Quorum>::SetUp();
        if (this->IsSkipped()) return;
        auto& test = this->t;
        ui.run([this, &test] {
            windows = std::make_unique<Win32WindowService>();
            program = std::make_unique<Program>(
                Platform{test.person, test.desktop, test.life, *windows, test.clock, test.regional,
                         test.registry, test.workstation, ProgramFile{test.folder.path(), "Pellucid"}});
            testing::startOnFamily(*program, Quorum);
            program->gLogFilePath = test.program.gLogFilePath;
            program->gLogFile.openForAppending(pathFromUtf8(program->gLogFilePath));
            main = std::make_unique<MainForm>(*program);
            main->RefreshMessageList();
            mainWindow = std::make_unique<Win32FormWindow>(*main);
            mainWindow->show();
        });
    }
    void TearDown() override {
        ui.run([this] {
            mainWindow.reset();
            main.reset();
            program.reset();
            windows.reset();
        });
    }

    // The window of a form that a click opened modally, once its loop takes messages.
    Win32FormWindow* shown(const std::string& caption) {
        ui.settle();
        const auto found = ui.windowsTitled(caption);
        EXPECT_EQ(found.size(), 1u) << caption;
        return found.size() == 1
                   ? reinterpret_cast<Win32FormWindow*>(GetWindowLongPtrW(found[0], GWLP_USERDATA))
                   : nullptr;
    }

    void doubleClickItem(HWND list, int item) { testing::doubleClickListItem(ui, list, item); }

    void addMessageThroughTheWindows() {
        auto& test = this->t;
        long rowsBefore = 0;
        ui.run([&] {
            rowsBefore = main->gridMessages.RowCount();
            test.person.messages.clear();
        });
        test.person.files.push_back(utf8Of(this->wav));

        PostMessageW(mainWindow->controlHandle("cmdAddNew"), BM_CLICK, 0, 0);
        Win32FormWindow* dialog = shown("Send New Broadcast Message");
        ASSERT_NE(dialog, nullptr);
        SendMessageW(dialog->controlHandle("cmbBrowse"), BM_CLICK, 0, 0);
        EXPECT_EQ(textOf(dialog->controlHandle("txtMessagePath")), utf8Of(this->wav));
        EXPECT_FALSE(IsWindowVisible(dialog->controlHandle("txtSubscriberObjectID")));

        PostMessageW(dialog->controlHandle("cmdSearch"), BM_CLICK, 0, 0);
        Win32FormWindow* search = shown("Subscriber Search");
        ASSERT_NE(search, nullptr);
        SendMessageW(search->controlHandle("txtSearchString"), WM_SETTEXT, 0,
                     reinterpret_cast<LPARAM>(L"O'B*"));
        SendMessageW(search->controlHandle("cmdSearch"), BM_CLICK, 0, 0);
        HWND found = search->controlHandle("myGrid");
        ASSERT_EQ(SendMessageW(found, LVM_GETITEMCOUNT, 0, 0), 1);
        doubleClickItem(found, 0);
        EXPECT_TRUE(ui.windowsTitled("Subscriber Search").empty());
        EXPECT_EQ(textOf(dialog->controlHandle("txtSubscriberDisplayName")), "Zoë O'Brien");

        // "No end date" off, and the picker's first field one up (the month, in this locale); the time stays.
        HWND end = dialog->controlHandle("dateEnd");
        EXPECT_FALSE(IsWindowEnabled(end));
        SendMessageW(dialog->controlHandle("chkNoEndDate"), BM_CLICK, 0, 0);
        EXPECT_TRUE(IsWindowEnabled(end));
        DateTime picked;
        ui.run([&] {
            SetFocus(end);
            for (WPARAM key : {VK_RIGHT, VK_UP}) SendMessageW(end, WM_KEYDOWN, key, 0);
            picked = dialog->form().control("dateEnd").date;
        });
        EXPECT_GT(picked, test.clock.at);
        EXPECT_EQ(picked.hour * 3600 + picked.minute * 60 + picked.second,
                  test.clock.at.hour * 3600 + test.clock.at.minute * 60 + test.clock.at.second);

        PostMessageW(dialog->controlHandle("cmdInsert"), BM_CLICK, 0, 0);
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
        EXPECT_EQ(SendMessageW(mainWindow->controlHandle("gridMessages"), LVM_GETITEMCOUNT, 0, 0),
                  rowsBefore);
        EXPECT_EQ(testing::filesIn(this->streams).size(), 1u);
    }

    testing::UiThread ui;
    std::unique_ptr<Win32WindowService> windows;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainForm> main;
    std::unique_ptr<Win32FormWindow> mainWindow;
};
using Win32SendNew4x = Win32SendNew<testing::On4x, false>;
using Win32SendNewQrm = Win32SendNew<testing::OnQrm, true>;

TEST_F(Win32SendNew4x, AddAMessageFromTheMainWindow) { addMessageThroughTheWindows(); }

TEST_F(Win32SendNewQrm, AddAMessageFromTheMainWindow) { addMessageThroughTheWindows(); }

}  // namespace
}  // namespace pellucid
