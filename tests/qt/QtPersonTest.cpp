#include "qt/QtPerson.h"

#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "core/Files.h"
#include "support/QtWindows.h"
#include "support/TestProgram.h"

// The person's real message boxes and open-file dialog, and the desktop's opener.

namespace pellucid {
namespace {

using testing::whenTopLevelShown;

// A message box's caption holds no minimize or maximize button, whatever a window manager adds by itself; a
// close box only where closing is an answer (OK), not where the person must choose Yes or No. No box shows an
// icon; a screen reader reads it as an alert with its text, and says whether it asks, warns or informs.
TEST(QtPersonTest, MessageBoxesShowOnlyTheCaptionButtonsThatAnswer) {
    const struct {
        const char* what;
        std::function<void()> ask;
        bool closeBox;
        const char* kind;
    } cases[] = {
        {"OK", [] { QtPerson().showMessage("The end date must be later than today"); }, true, "Warning"},
        {"OK, done", [] { QtPerson().showInformation("Message added"); }, true, "Information"},
        {"Yes/No", [] { QtPerson().askYesNo("Are you sure?"); }, false, "Question"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Qt::WindowFlags flags;
        QString kind;
        QString text;
        QAccessible::Role role = QAccessible::NoRole;
        QMessageBox::Icon icon = QMessageBox::Warning;
        whenTopLevelShown<QMessageBox>([&](QMessageBox& box) {
            flags = box.windowFlags();
            icon = box.icon();
            if (QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(&box)) {
                role = reader->role();
                kind = reader->text(QAccessible::Description);
                text = reader->text(QAccessible::Value);
            }
            box.buttons().front()->click();
        });
        c.ask();
        EXPECT_EQ(icon, QMessageBox::NoIcon);
        EXPECT_EQ(role, QAccessible::AlertMessage);
        EXPECT_EQ(kind.toStdString(), c.kind);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);  // nothing added by the system
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(static_cast<bool>(flags & Qt::WindowCloseButtonHint), c.closeBox);
    }
}

// A task posted from another thread (news of a change that the server completed late) runs on the window's
// thread, inside a message box's own loop too.
TEST(QtPersonTest, ATaskPostedFromAnotherThreadRunsInsideAMessageBoxsLoop) {
    QtProgramLife life;
    std::thread::id ranOn;
    whenTopLevelShown<QMessageBox>([&](QMessageBox& box) {
        std::thread([&] { life.post([&] { ranOn = std::this_thread::get_id(); }); }).join();
        QTRY_VERIFY(ranOn != std::thread::id());
        box.buttons().front()->click();
    });
    QtPerson().showMessage("Message added");
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// From the keyboard: a box opens on its first button, which Enter presses; Escape answers the OK box as its
// close box would, but not the question, which has no close box.
TEST(QtPersonTest, MessageBoxesFromTheKeyboard) {
    const struct {
        const char* what;
        std::function<bool()> ask;
        const char* opensOn;
        std::vector<Qt::Key> keys;  // pressed once the box is active, each to the widget with the focus
        bool answer;
    } cases[] = {
        {"OK, Enter",
         [] { return (QtPerson().showMessage("Message added"), true); },
         "OK",
         {Qt::Key_Return},
         true},
        {"OK, Escape",
         [] { return (QtPerson().showMessage("Message added"), true); },
         "OK",
         {Qt::Key_Escape},
         true},
        {"Yes/No, Enter", [] { return QtPerson().askYesNo("Sure?"); }, "Yes", {Qt::Key_Return}, true},
        {"Yes/No, Escape does nothing, Tab and Space answer No",
         [] { return QtPerson().askYesNo("Sure?"); },
         "Yes",
         {Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Space},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString focusAtOpen;
        bool openAfterEscape = true;
        whenTopLevelShown<QMessageBox>([&](QMessageBox& box) {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
            auto* focus = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            focusAtOpen = focus ? focus->text() : QString();
            for (Qt::Key key : c.keys) {
                QTest::keyClick(static_cast<QWidget*>(nullptr), key);
                if (key == Qt::Key_Escape && c.keys.size() > 1) openAfterEscape = box.isVisible();
            }
        });
        EXPECT_EQ(c.ask(), c.answer);
        EXPECT_EQ(focusAtOpen.remove('&'), c.opensOn);
        EXPECT_TRUE(openAfterEscape);
    }
}

// The dialog offers the request's filter alone and starts with its file name in the name box; the file
// chosen comes back with its full path, a cancel as nothing.
TEST(QtPersonTest, TheOpenFileDialogOffersTheRequestsOneFilterAndName) {
    testing::TempFolder folder;
    const auto wav = folder.path() / "greeting.wav";
    std::ofstream(wav) << "RIFF";
    std::ofstream(folder.path() / "notes.txt") << "text";
    const OpenFileRequest request{"Select WAV File", "*.wav", "*.wav", utf8Of(folder.path())};

    whenTopLevelShown<QFileDialog>([&](QFileDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Select WAV File");
        EXPECT_EQ(dialog.nameFilters(), QStringList{"*.wav"});
        EXPECT_EQ(dialog.selectedNameFilter(), "*.wav");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("fileNameEdit")->text(), "*.wav");
        EXPECT_EQ(dialog.directory().absolutePath().toStdString(), utf8Of(folder.path()));
        dialog.reject();
    });
    EXPECT_EQ(QtPerson().chooseFileToOpen(request), "");

    whenTopLevelShown<QFileDialog>([](QFileDialog& dialog) {
        // Typed and accepted as with Enter; the key itself may go to the name box's completion list first.
        dialog.findChild<QLineEdit*>("fileNameEdit")->setText("greeting.wav");
        static_cast<QDialog&>(dialog).accept();
    });
    EXPECT_EQ(QtPerson().chooseFileToOpen(request), utf8Of(wav));
}

// The file manager is the user's; a stand-in on PATH records what it was handed.
TEST(QtDesktopTest, LogsFolderWithBlanksReachesTheFileManagerAsOneArgument) {
    testing::TempFolder bin;
    const auto record = bin.path() / "arguments.txt";
    const auto opener = bin.path() / "xdg-open";
    {
        std::ofstream script(opener);
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record.string()
               << ".tmp'\n"
               << "mv '" << record.string() << ".tmp' '" << record.string() << "'\n";
    }
    std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.path().string()) + ":" + path);

    const auto folder = bin.path() / "Program Files" / "logs";
    QtDesktop desktop;
    EXPECT_TRUE(desktop.openFolder(folder));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(record), 10000);
    qputenv("PATH", path);
    EXPECT_EQ(testing::readFile(record), folder.string() + "\n");
}

}  // namespace
}  // namespace pellucid
