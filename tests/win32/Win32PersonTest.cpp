/*
 * Opens real message boxes and file dialogs on a window thread, answers them from the test thread
 * and checks what Win32Person returned. A call that shows a box blocks until the box closes, so it
 * goes through ui.start; the test finds the box by its caption, sends it a button's command and
 * waits on the future before it reads the result.
 */
#include "win32/Win32Person.h"

#include <gtest/gtest.h>

#include <windows.h>
// after windows.h, which they need
#include <commdlg.h>
#include <dlgs.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32Desktop.h"

namespace pellucid {
namespace {

using testing::textOf;

// The real boxes and dialogs, answered by the test as the person would.
class Win32PersonBoxes : public ::testing::Test {
  protected:
    // The one dialog the window thread shows with this caption.
    HWND dialogTitled(const std::string& caption) {
        const auto found = ui.windowsTitled(caption);
        // Null for several matches as well as for none, so that a test stops instead of answering
        // the wrong box.
        return found.size() == 1 ? found[0] : nullptr;
    }
    testing::UiThread ui;
    Win32Person person;
};

TEST_F(Win32PersonBoxes, MessageBoxesUnderTheProgramsTitle) {
    struct Case {
        int press;
        bool answer;
    };
    for (const Case c : {Case{IDYES, true}, Case{IDNO, false}}) {
        // Starts as the opposite of the expected answer, so that a result never written fails the
        // check.
        bool answer = !c.answer;
        auto asked = ui.start([&] { answer = person.askYesNo("Are you sure?"); });
        HWND box = dialogTitled("Pellucid");
        ASSERT_NE(box, nullptr);
        // A message box keeps its text in the static control with identifier 0xFFFF, which is -1
        // in 16 bits.
        EXPECT_EQ(textOf(GetDlgItem(box, 0xFFFF)), "Are you sure?");
        EXPECT_NE(GetDlgItem(box, IDYES), nullptr);
        SendMessageW(box, WM_COMMAND, static_cast<WPARAM>(c.press), 0);
        asked.get();
        EXPECT_EQ(answer, c.answer);
    }

    auto told = ui.start([&] { person.showMessage("Message added"); });
    HWND box = dialogTitled("Pellucid");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetDlgItem(box, IDYES), nullptr);
    SendMessageW(box, WM_COMMAND, IDOK, 0);
    told.get();
}

// A task posted from another thread (news of a change that the server completed late) runs on the window's
// thread, inside a message box's own loop too.
TEST_F(Win32PersonBoxes, ATaskPostedFromAnotherThreadRunsInsideAMessageBoxsLoop) {
    // Points to a local of the window thread's task, so it may be used only while the box is open.
    std::atomic<Win32ProgramLife*> life{nullptr};
    std::atomic<DWORD> ranOn{0};
    DWORD windowThread = 0;
    auto told = ui.start([&] {
        Win32ProgramLife own;
        windowThread = GetCurrentThreadId();
        life = &own;
        person.showMessage("Message added");
        life = nullptr;
    });
    HWND box = dialogTitled("Pellucid");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(life.load(), nullptr);
    // The join waits for the posting alone, not for the task to run.
    std::thread([&] { life.load()->post([&] { ranOn = GetCurrentThreadId(); }); }).join();
    // Waits up to about 5 seconds (500 times 10 ms) with the box still open, so that only the
    // box's loop can run the task. No thread has the identifier 0.
    for (int i = 0; i < 500 && ranOn == 0; ++i) Sleep(10);
    SendMessageW(box, WM_COMMAND, IDOK, 0);
    told.get();
    EXPECT_EQ(ranOn.load(), windowThread);
}

TEST_F(Win32PersonBoxes, OpenFileDialogReturnsTheChosenFileOrNothing) {
    testing::TempFolder folder;
    const auto wave = folder.path() / "hello.wav";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // dialog opens.
    std::ofstream(wave) << "RIFF";
    const OpenFileRequest request{"Select WAV file", "*.wav", "*.wav", utf8Of(folder.path())};

    // A starting value that is not empty shows that cancelling really returned an empty string.
    std::string chosen = "unchanged";
    auto cancelled = ui.start([&] { chosen = person.chooseFileToOpen(request); });
    HWND dialog = dialogTitled("Select WAV file");
    ASSERT_NE(dialog, nullptr);
    // The name box starts with the request's name; the request's pattern is the one filter offered.
    wchar_t startName[64]{};
    SendMessageW(dialog, CDM_GETSPEC, 64, reinterpret_cast<LPARAM>(startName));
    EXPECT_EQ(fromWide(startName), "*.wav");
    HWND filters = GetDlgItem(dialog, cmb1);
    ASSERT_NE(filters, nullptr);
    EXPECT_EQ(SendMessageW(filters, CB_GETCOUNT, 0, 0), 1);
    wchar_t filter[64]{};
    SendMessageW(filters, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(filter));
    EXPECT_EQ(fromWide(filter), "*.wav");
    SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    cancelled.get();
    EXPECT_EQ(chosen, "");

    auto picked = ui.start([&] { chosen = person.chooseFileToOpen(request); });
    dialog = dialogTitled("Select WAV file");
    ASSERT_NE(dialog, nullptr);
    const std::wstring name = L"hello.wav";
    // cmb13 is the name box of an Explorer-style dialog; the bare name is looked up in the folder
    // that the request opened.
    SendMessageW(dialog, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(dialog, WM_COMMAND, IDOK, 0);
    picked.get();
    // Compares the files themselves, so a different spelling of the same path passes.
    EXPECT_TRUE(std::filesystem::equivalent(pathFromUtf8(chosen), wave)) << chosen;
}

}  // namespace
}  // namespace pellucid
