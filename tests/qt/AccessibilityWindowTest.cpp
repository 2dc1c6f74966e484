#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include "core/Files.h"
#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/OpenWindows.h"
#include "support/QtWindows.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

// Every window as a screen reader meets it: the accessibility interfaces that Qt hands to the desktop's
// screen reader (through AT-SPI), read for each window's controls, each window opened as a person opens it.

namespace pellucid {
namespace {

using testing::child;
using testing::whenShown;

// What a screen reader says of a control: its name, its role and the states that tell what it is.
struct Reading {
    std::string name;
    QAccessible::Role role;
    std::string state;
    bool operator==(const Reading&) const = default;
};

void PrintTo(const Reading& r, std::ostream* out) {
    *out << "{\"" << r.name << "\", role 0x" << std::hex << static_cast<int>(r.role) << std::dec << ", \""
         << r.state << "\"}";
}

std::string stateOf(QAccessible::State state) {
    std::string text;
    const auto add = [&](bool set, const char* word) {
        if (!set) return;
        if (!text.empty()) text += ' ';
        text += word;
    };
    add(state.checkable, "checkable");
    add(state.checked, "checked");
    add(state.readOnly, "read-only");
    add(state.disabled, "disabled");
    return text;
}

Reading read(QAccessibleInterface* iface) {
    if (!iface) return {"(no interface)", QAccessible::NoRole, ""};
    return {iface->text(QAccessible::Name).toStdString(), iface->role(), stateOf(iface->state())};
}

struct Expected {
    const char* window;
    const char* control;
    Reading reading;
};

// Each input by the label the window shows for it (or a name of its own where it shows none), each list by
// what it lists, the search options as one group of option buttons, the about box's language item as a link.
const Expected kControls[] = {
    {"frmMain", "gridMessages", {"Pending broadcast messages", QAccessible::Table, ""}},
    {"frmSendNew",
     "txtMessagePath",
     {"WAV file to insert as a broadcast message", QAccessible::EditableText, "read-only"}},
    {"frmSendNew", "dateStart", {"Start Date", QAccessible::SpinBox, "disabled"}},
    {"frmSendNew", "dateEnd", {"End Date", QAccessible::SpinBox, "disabled"}},
    {"frmSendNew",
     "txtSubscriberDisplayName",
     {"Subscriber to \"own\" the message", QAccessible::EditableText, "read-only"}},
    {"frmSubscriberSearch", "optSearchByFirstName", {"First Name", QAccessible::RadioButton, "checkable"}},
    {"frmSubscriberSearch",
     "optSearchByLastName",
     {"Last Name", QAccessible::RadioButton, "checkable checked"}},
    {"frmSubscriberSearch", "optSearchByAlias", {"Alias", QAccessible::RadioButton, "checkable"}},
    {"frmSubscriberSearch", "optSearchByExtension", {"Extension", QAccessible::RadioButton, "checkable"}},
    {"frmSubscriberSearch", "txtSearchString", {"Search for", QAccessible::EditableText, ""}},
    {"frmSubscriberSearch", "myGrid", {"Subscribers found", QAccessible::Table, ""}},
    {"frmReviewRecipients", "gridRecipients", {"Message recipients", QAccessible::Table, ""}},
    {"frmAbout", "lblChangeLanguage", {"Change Language", QAccessible::Link, ""}},
    {"frmHelp", "browserHelp", {"Help page", QAccessible::StaticText, "read-only"}},
};

QAccessibleInterface* accessibleOf(QWidget& window, const char* control) {
    return QAccessible::queryAccessibleInterface(child<QWidget>(window, control));
}

// Checks the table's rows of one window; returns how many it checked.
int checkControls(FormWindow& window) {
    int checked = 0;
    for (const Expected& e : kControls) {
        if (window.form().name() != e.window) continue;
        SCOPED_TRACE(std::string(e.window) + "." + e.control);
        EXPECT_EQ(read(accessibleOf(window, e.control)), e.reading);
        ++checked;
    }
    return checked;
}

// The column headers a screen reader reads out with the cells.
std::vector<std::string> columnsOf(QAccessibleInterface* grid) {
    std::vector<std::string> columns;
    QAccessibleTableInterface* table = grid ? grid->tableInterface() : nullptr;
    if (!table) return {"(no table)"};
    for (int c = 0; c < table->columnCount(); ++c)
        columns.push_back(table->columnDescription(c).toStdString());
    return columns;
}

class AccessibleWindows : public testing::OpenWindowsOnStandIn {};

TEST_F(AccessibleWindows, EveryWindowNamesItsControlsAndSaysWhatTheyAre) {
    int checked = checkControls(mainWindow);
    EXPECT_EQ(columnsOf(accessibleOf(mainWindow, "gridMessages")),
              (std::vector<std::string>{"Sender", "Created", "Start Date", "End Date", "Pending"}));

    whenShown("frmSendNew", [&](FormWindow& dialog) {
        checked += checkControls(dialog);
        whenShown("frmSubscriberSearch", [&](FormWindow& search) {
            checked += checkControls(search);
            QTest::mouseClick(child<QPushButton>(search, "cmdSearch"), Qt::LeftButton);
            // The identifiers (the grid's fixed first column, the object id) are no columns to the reader.
            EXPECT_EQ(
                columnsOf(accessibleOf(search, "myGrid")),
                (std::vector<std::string>{"Alias", "Display Name", "Extension", "First Name", "Last Name"}));
            QTest::mouseClick(child<QPushButton>(search, "cmdCancel"), Qt::LeftButton);
        });
        QTest::mouseClick(child<QPushButton>(dialog, "cmdSearch"), Qt::LeftButton);  // until it closes
        QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(mainWindow, "cmdAddNew"), Qt::LeftButton);  // until it closes
    t.person.messages.clear();  // the refill's boxes about unknown senders

    clickMessage(201);
    whenShown("frmReviewRecipients", [&](FormWindow& review) {
        checked += checkControls(review);
        QTest::mouseClick(child<QPushButton>(review, "cmdExit"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(mainWindow, "cmdReviewRecipients"), Qt::LeftButton);

    whenShown("frmAbout", [&](FormWindow& about) {
        checked += checkControls(about);
        QTest::keyClick(&about, Qt::Key_Return);
    });
    mainWindow.findChild<QAction*>("mnuAbout")->trigger();

    copyFileReplacing(pathFromUtf8(PELLUCID_HELP_PAGE), t.folder.path() / "Pellucid.htm");
    mainWindow.findChild<QAction*>("mnuHelp")->trigger();
    FormWindow* help = testing::shownWindowOf("frmHelp");
    ASSERT_NE(help, nullptr);
    checked += checkControls(*help);
    help->close();

    EXPECT_EQ(checked, static_cast<int>(std::size(kControls)));  // every window was opened
    EXPECT_TRUE(t.person.messages.empty());
}

// Each Listened cell says whether its recipient heard the message: a check box that is checked or not, and
// "Yes" or "No" as its name.
TEST_F(AccessibleWindows, EveryListenedCellSaysItsValue) {
    clickMessage(201);
    whenShown("frmReviewRecipients", [&](FormWindow& review) {
        QAccessibleInterface* grid = accessibleOf(review, "gridRecipients");
        ASSERT_NE(grid, nullptr);
        QAccessibleTableInterface* table = grid->tableInterface();
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->columnDescription(4).toStdString(), "Listened");
        ASSERT_EQ(table->rowCount(), quorum ? 7 : 6);
        int heard = 0;
        for (int r = 0; r < table->rowCount(); ++r) {
            SCOPED_TRACE("row " + std::to_string(r));
            QAccessibleInterface* cell = table->cellAt(r, 4);
            ASSERT_NE(cell, nullptr);
            ASSERT_NE(cell->tableCellInterface(), nullptr);
            const Reading reading = read(cell);
            if (reading.name == "Yes") {
                ++heard;
                EXPECT_EQ(reading, (Reading{"Yes", QAccessible::Cell, "checkable checked"}));
            } else {
                EXPECT_EQ(reading, (Reading{"No", QAccessible::Cell, "checkable"}));
            }
            // The name cell of the same row is read as its text.
            EXPECT_FALSE(read(table->cellAt(r, 0)).name.empty());
        }
        EXPECT_EQ(heard, 2);
        QTest::mouseClick(child<QPushButton>(review, "cmdExit"), Qt::LeftButton);
    });
    QTest::mouseClick(child<QPushButton>(mainWindow, "cmdReviewRecipients"), Qt::LeftButton);
}

// The help page's links are reached with Tab and followed with Enter; the about box's link is pressed by a
// screen reader's action as by a click.
TEST_F(AccessibleWindows, LinksAreReachedAndFollowedFromTheKeyboard) {
    copyFileReplacing(pathFromUtf8(PELLUCID_HELP_PAGE), t.folder.path() / "Pellucid.htm");
    mainWindow.findChild<QAction*>("mnuHelp")->trigger();
    FormWindow* help = testing::shownWindowOf("frmHelp");
    ASSERT_NE(help, nullptr);
    help->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), help);
    auto* page = child<QTextBrowser>(*help, "browserHelp");
    page->setFocus(Qt::OtherFocusReason);
    // The link that the page's cursor stands on (Tab selects a link's text).
    const auto linkAtCursor = [&] {
        const QTextCursor selection = page->textCursor();
        if (!selection.hasSelection()) return std::string();
        QTextCursor at(page->document());
        at.setPosition(selection.selectionEnd());
        return at.charFormat().anchorHref().toStdString();
    };
    QTest::keyClick(page, Qt::Key_Tab);
    EXPECT_EQ(linkAtCursor(), "#start");
    QTest::keyClick(page, Qt::Key_Tab);
    EXPECT_EQ(linkAtCursor(), "#main");
    QTest::keyClick(page, Qt::Key_Backtab);
    EXPECT_EQ(linkAtCursor(), "#start");
    for (int i = 0; i < 7; ++i) QTest::keyClick(page, Qt::Key_Tab);
    ASSERT_EQ(linkAtCursor(), "#families");
    QTest::keyClick(page, Qt::Key_Return);
    EXPECT_EQ(page->source().fragment().toStdString(), "families");
    EXPECT_GT(page->verticalScrollBar()->value(), 0);
    help->close();

    whenShown("frmAbout", [&](FormWindow& about) {
        QAccessibleInterface* link = accessibleOf(about, "lblChangeLanguage");
        ASSERT_NE(link, nullptr);
        ASSERT_NE(link->actionInterface(), nullptr);
        EXPECT_EQ(link->actionInterface()->actionNames(),
                  QStringList{QAccessibleActionInterface::pressAction()});
        bool popped = false;
        QTimer::singleShot(50, [&] {
            QWidget* menu = QApplication::activePopupWidget();
            popped = qobject_cast<QMenu*>(menu) != nullptr;
            if (menu) menu->close();
        });
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(popped);  // the language menu
        QTest::keyClick(&about, Qt::Key_Return);
    });
    mainWindow.findChild<QAction*>("mnuAbout")->trigger();
}

}  // namespace
}  // namespace pellucid
