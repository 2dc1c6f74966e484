/*
 * Walks the program's windows by key presses and checks after each step which control has the
 * focus and what else followed. walk() sends the keys of a table of steps and polls with
 * waitFor(), because many effects arrive only through the event loop. A dialog's table is
 * registered with whenOpened() before the main window's keys open that dialog; the shared flag it
 * returns lets the main window's step confirm that the table was walked. A row clicked in the
 * subscriber search is the one use of the mouse. Program, forms and windows live in the fixture,
 * whose watchdog closes windows that stay open.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "mainwindow/MainForm.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/QtWindows.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"

// Every window from the keyboard alone, from the moment it opens: for each window a table of the keys the
// person presses after it opened and what must follow. The keys go to whichever widget has the focus, as the
// person's keys do; the windows are the program's real ones, opened by keys from the main window.

namespace pellucid {
namespace {

using testing::whenShown;

// A key with its modifiers, as the person presses it.
struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
const Key kTab{Qt::Key_Tab};
// Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still set.
const Key kBacktab{Qt::Key_Backtab, Qt::ShiftModifier};
const Key kEnter{Qt::Key_Return};
const Key kEscape{Qt::Key_Escape};
const Key kSpace{Qt::Key_Space};
const Key kDown{Qt::Key_Down};
const Key kPageDown{Qt::Key_PageDown};
const Key kRight{Qt::Key_Right};
// F10 opens the first menu with its first item chosen; Right goes on to the next menu, as in Qt's menus.
const Key kF10{Qt::Key_F10};
Key alt(Qt::Key key) { return {key, Qt::AltModifier}; }

// One row of a window's table: keys pressed, then the control that must have the focus (none: the window is
// gone; "form.control": one of another window) and what else must follow.
struct Step {
    const char* what;
    // With no keys the step checks the state as it stands, and walk() also takes a screenshot of
    // the window.
    std::vector<Key> keys;
    const char* focus;
    // An empty function is skipped. Otherwise walk() calls it again and again until it holds, so
    // it must only look and change nothing.
    std::function<bool()> follows = {};
};

// The control that has the focus, by name; "" when the focus is on no control of a form window.
std::string focusedControl() {
    QWidget* focus = QApplication::focusWidget();
    // A focus inside a window of another class gives null here, and the result is then the empty
    // name.
    auto* window = focus ? qobject_cast<FormWindow*>(focus->window()) : nullptr;
    const Control* control = window ? window->controlOf(focus) : nullptr;
    // The form's name is part of the result because windows share control names: frmMain and
    // frmReviewRecipients both have a cmdExit.
    return control ? window->form().name() + "." + control->name() : "";
}

// A control of the shown window of a form, by name.
Control* controlNamed(const char* window, const std::string& name) {
    FormWindow* shown = testing::shownWindowOf(window);
    if (shown)
        for (Control* c : shown->form().controls())
            if (c->name() == name) return c;
    // A window that is not shown and a control that the window lacks both end here, with a
    // recorded failure and null.
    ADD_FAILURE() << window << "." << name << " is not on the screen";
    return nullptr;
}

// Lets events run until `done` holds, for at most a generous while; a button pressed by its access key
// clicks a moment later.
bool waitFor(const std::function<bool()>& done) {
    // WaitForMoreEvents blocks until some event comes. The timer supplies one every 10 ms, so the
    // condition and the deadline are looked at again even when nothing else happens.
    QTimer tick;
    tick.start(10);
    // Fifteen seconds are well below the watchdog's sixty, so one failed wait is reported at its
    // own step before the windows are closed.
    const QDeadlineTimer guard(15000);
    while (!done() && !guard.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The condition is asked once more, so one that came true in the last pass before the deadline
    // still counts.
    return done();
}

class KeyboardWindows : public testing::OnStandIn {
  protected:
    void SetUp() override {
        testing::OnStandIn::SetUp();
        testing::startOnFamily(program, testing::standInIsQuorum());
        main.RefreshMessageList();
        // Drops whatever the start and the first refill reported, so that told() and the checks
        // for no message see only what the test's keys cause.
        t.person.messages.clear();
        mainWindow.show();
        // Without an active window no widget has the focus, and the keys would have nowhere to go.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&mainWindow));
        watchdog.setSingleShot(true);
        // The timeout also fires in the event loop of an open dialog. Closing the windows lets a
        // stuck test go on to its end and fail, where it would otherwise hang.
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            ADD_FAILURE() << "the windows were still open";
            QApplication::closeAllWindows();
        });
        watchdog.start(60000);
    }
    void TearDown() override {
        // A test may end with a window still open, as ReviewAndHelp does with frmHelp. The main
        // window is left to the fixture's own destruction.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget != &mainWindow) widget->close();
    }

    // Presses each step's keys, then checks the focus and what follows.
    void walk(const char* window, const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(std::string(window) + ": " + step.what);
            // With no widget given, QTest looks for the receiver at each key, so the keys after
            // F10 reach the open menu. The cast is needed because keyClick takes a QWidget or a
            // QWindow, and a bare nullptr fits both.
            for (const Key& key : step.keys)
                QTest::keyClick(static_cast<QWidget*>(nullptr), key.key, key.modifiers);
            if (step.keys.empty())  // as the window opened
                if (FormWindow* shown = testing::shownWindowOf(window))
                    testing::screenshot(*shown, (std::string("keys-") + window).c_str());
            // The effect is awaited before the focus, since the focus may settle only when the
            // effect is complete, as when a dialog closes and gives it back.
            if (step.follows) {
                EXPECT_TRUE(waitFor(step.follows));
            }
            // A name with a dot names a control of another window.
            const std::string name = step.focus;
            // In a walk of frmAbout, "cmdOK" becomes "frmAbout.cmdOK", while
            // "frmHelp.lnkOpenInBrowser" and the empty name stay as they are.
            const std::string focus =
                name.empty() || name.find('.') != std::string::npos ? name : std::string(window) + "." + name;
            if (focus.empty())
                EXPECT_TRUE(waitFor([&] { return testing::shownWindowOf(window) == nullptr; }));
            else
                EXPECT_TRUE(waitFor([&] { return focusedControl() == focus; }))
                    << "focus on " << focusedControl();
        }
    }
    // A window's table, walked once the window has opened and is active; the flag is raised after it.
    std::shared_ptr<bool> whenOpened(const char* window, std::vector<Step> steps) {
        // The flag is shared because the callback runs after this method has returned, and the
        // test's own steps read it too.
        auto walked = std::make_shared<bool>(false);
        // The steps are copied into the callback, but the window's name is kept as a bare pointer,
        // so callers must pass a string that lasts, such as a literal.
        whenShown(window, [this, window, steps, walked](FormWindow& shown) {
            // Keys follow the focus, so a table begun before the new window is active would type
            // into the window behind it.
            EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &shown; }));
            walk(window, steps);
            *walked = true;
        });
        return walked;
    }
    // Compares the latest message only, so earlier ones need not be cleared between steps.
    bool told(const std::string& message) {
        return !t.person.messages.empty() && t.person.messages.back() == message;
    }

    // The order of these members matters: each is built from ones above it, and destruction in
    // reverse takes the window away before its form, and the form before the program.
    testing::TestProgram t;
    QtWindowService windows;
    Program program{t.platform({.windows = &windows})};
    MainForm main{program};
    FormWindow mainWindow{main};
    QTimer watchdog;
};

TEST_F(KeyboardWindows, MainWindow) {
    const long rows = main.gridMessages.RowCount();
    // Four Tabs and then two more lead back to the list, so the ring has six stops and Shift+Tab
    // from the list lands on cmdExit. The access keys are tried while no row is chosen, hence the
    // three refusals; the first Down then goes from no row to row 1. Alt+X comes last because it
    // ends the program.
    walk("frmMain",
         {
             {"opens on the list", {}, "gridMessages"},
             {"Tab walks the buttons in design order", {kTab, kTab, kTab, kTab}, "cmdListen"},
             {"... round the window", {kTab, kTab}, "gridMessages"},
             {"Shift+Tab walks back", {kBacktab}, "cmdExit"},
             {"Escape closes nothing", {kEscape}, "cmdExit", [&] { return mainWindow.isVisible(); }},
             {"Alt+D without a message",
              {alt(Qt::Key_D)},
              "cmdDeleteMessage",
              [&] { return told("You must select a message to delete first."); }},
             {"Alt+R without a message",
              {alt(Qt::Key_R)},
              "cmdReviewRecipients",
              [&] { return told("You must select a message to review first."); }},
             {"Alt+L without a message",
              {alt(Qt::Key_L)},
              "cmdListen",
              [&] { return told("You must select a message to listen to first."); }},
             {"arrows move within the list",
              {kBacktab, kBacktab, kBacktab, kBacktab, kDown},
              "gridMessages",
              [&] { return rows > 1 && main.gridMessages.CurrentRow() == 1; }},
             {"Alt+X ends the program", {alt(Qt::Key_X)}, "cmdExit", [&] { return t.life.ended == 1; }},
         });
}

TEST_F(KeyboardWindows, AboutBoxFromTheMenuBar) {
    auto walked = whenOpened("frmAbout", {
                                             {"opens on OK", {}, "cmdOK"},
                                             {"Escape closes nothing", {kEscape}, "cmdOK"},
                                             {"Tab reaches the link", {kTab}, "lblChangeLanguage"},
                                             {"Shift+Tab goes back", {kBacktab}, "cmdOK"},
                                             {"Enter presses OK", {kEnter}, ""},
                                         });
    // After OK the form is no longer shown but is still loaded, so the second opening below meets
    // a form that has been used before.
    walk("frmMain", {
                        {"F10, then to Help > About",
                         {kF10, kRight, kEnter},
                         "gridMessages",
                         [&] { return *walked && main.frmAbout.isLoaded() && !main.frmAbout.isShown(); }},
                    });
    // A new flag is needed: the first is already true and would let the next step pass without a
    // second table.
    walked = whenOpened("frmAbout", {{"opens on OK again", {}, "cmdOK"}, {"Enter at once", {kEnter}, ""}});
    // The Tab first moves the focus from the list to cmdDeleteMessage, so finding it there
    // afterwards shows that it came back to where it was, not merely to the window's first
    // control.
    walk("frmMain", {{"the focus comes back", {kTab, kF10, kRight, kEnter}, "cmdDeleteMessage", [=] {
                          return *walked;
                      }}});
}

TEST_F(KeyboardWindows, NewMessageDialog) {
    // The date pickers are out of the Tab order while disabled. Unticking chkNoEndDate enables
    // dateEnd, which the next Tab then reaches. Insert without a file only gives a message, so the
    // dialog is still open for Alt+X.
    const auto walked = whenOpened(
        "frmSendNew",
        {
            {"opens on its first control", {}, "txtMessagePath"},
            {"Enter presses nothing", {kEnter}, "txtMessagePath", [&] { return t.person.messages.empty(); }},
            {"Escape closes nothing", {kEscape}, "txtMessagePath"},
            {"Tab skips the disabled date pickers", {kTab, kTab, kTab}, "chkNoEndDate"},
            {"Space unticks the box",
             {kSpace},
             "chkNoEndDate",
             [] { return controlNamed("frmSendNew", "dateEnd")->enabled; }},
            {"... and Tab reaches its picker", {kTab}, "dateEnd"},
            {"then the owner, skipping the hidden box", {kTab, kTab, kTab}, "cmdInsert"},
            {"Shift+Tab walks back", {kBacktab, kBacktab}, "txtSubscriberDisplayName"},
            {"Alt+I presses Insert",
             {alt(Qt::Key_I)},
             "cmdInsert",
             [&] { return told("You must first select a WAV file to insert as a broadcast message."); }},
            {"Alt+X leaves", {alt(Qt::Key_X)}, ""},
        });
    // The access key gives cmdAddNew the focus before the dialog opens, so that is where it must
    // return.
    walk("frmMain",
         {{"Alt+A opens it; the focus comes back", {alt(Qt::Key_A)}, "cmdAddNew", [=] { return *walked; }}});
}

TEST_F(KeyboardWindows, SubscriberSearch) {
    // Three windows are nested here: the main window opens frmSendNew, and Space on its cmdSearch
    // opens frmSubscriberSearch, whose callback below runs during that step. Both callbacks must
    // be registered before the last walk presses Alt+A.
    const auto walked =
        whenOpened("frmSendNew", {
                                     {"Tab to browse..., Space",
                                      {kBacktab, kBacktab, kBacktab, kSpace},
                                      "cmdSearch",
                                      [] { return testing::shownWindowOf("frmSendNew") != nullptr; }},
                                     {"the owner chosen by keys",
                                      {},
                                      "cmdSearch",
                                      [] {
                                          // The owner's name is filled in only if the search
                                          // handed back the row chosen with Enter.
                                          return !controlAs<TextBox>(
                                                      *controlNamed("frmSendNew", "txtSubscriberDisplayName"))
                                                      .text.empty();
                                      }},
                                     {"Alt+X", {alt(Qt::Key_X)}, ""},
                                 });
    // Uses whenShown directly because the steps need the form itself, and a mouse click has to
    // come between two tables.
    whenShown("frmSubscriberSearch", [this](FormWindow& shown) {
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &shown; }));
        auto& form = static_cast<SubscriberSearchForm&>(shown.form());
        auto* text = shown.findChild<QLineEdit*>("txtSearchString");
        // A grid of one row holds no subscriber, which shows that Enter and Escape started no
        // search. One Down and then three more come back to optSearchByLastName, so the group has
        // four options, of which Tab stops only at the chosen one.
        walk("frmSubscriberSearch",
             {
                 {"opens on the search text, chosen",
                  {},
                  "txtSearchString",
                  [&] { return text->selectedText() == "*"; }},
                 {"Enter and Escape press nothing",
                  {kEnter, kEscape},
                  "txtSearchString",
                  [&] { return shown.isVisible() && form.myGrid.RowCount() == 1; }},
                 {"Shift+Tab reaches the chosen option only", {kBacktab}, "optSearchByLastName"},
                 {"an arrow chooses the next option",
                  {kDown},
                  "optSearchByAlias",
                  [&] { return form.optSearchByAlias.chosen && !form.optSearchByLastName.chosen; }},
                 {"... round the group",
                  {kDown, kDown, kDown},
                  "optSearchByLastName",
                  [&] { return form.optSearchByLastName.chosen; }},
                 {"Tab: the text, then Search", {kTab, kTab}, "cmdSearch"},
                 {"Space searches", {kSpace}, "cmdSearch", [&] { return form.myGrid.RowCount() > 1; }},
                 {"Tab: OK, Cancel, the list", {kTab, kTab, kTab}, "myGrid"},
             });
        // A row clicked, then a page down: the screen highlights the row the list moved to, and only that.
        auto* list = qobject_cast<GridView*>(shown.widgetOf(form.myGrid));
        // The click needs model row 1, and Page Down needs at least one row after it to move to.
        ASSERT_TRUE(list && list->model()->rowCount() > 2);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(1, 2)).center());
        // Model row 1 is grid row 2.
        ASSERT_EQ(form.myGrid.CurrentRow(), 2);
        walk("frmSubscriberSearch", {
                                        {"Page Down moves the row and its highlight",
                                         {kPageDown},
                                         "myGrid",
                                         [&] {
                                             const QModelIndexList rows =
                                                 list->selectionModel()->selectedRows();
                                             // The size is tested before rows[0] is read, since an
                                             // empty selection has no first element. The added one
                                             // turns the model's row into the grid's.
                                             return form.myGrid.CurrentRow() > 2 && rows.size() == 1 &&
                                                    rows[0].row() + 1 == form.myGrid.CurrentRow();
                                         }},
                                        {"an arrow picks a row, Enter chooses it", {kDown, kEnter}, ""},
                                    });
    });
    walk("frmMain", {{"Alt+A", {alt(Qt::Key_A)}, "cmdAddNew", [=] { return *walked; }}});
}

TEST_F(KeyboardWindows, ReviewAndHelp) {
    const auto walked =
        whenOpened("frmReviewRecipients", {
                                              {"opens on the list", {}, "gridRecipients"},
                                              {"Escape closes nothing", {kEscape}, "gridRecipients"},
                                              {"Tab reaches Exit", {kTab}, "cmdExit"},
                                              {"Alt+X leaves", {alt(Qt::Key_X)}, ""},
                                          });
    // Down chooses row 1 first, because Alt+R without a chosen message only gives a message and
    // opens nothing.
    walk("frmMain",
         {{"a row, then Alt+R; the focus comes back", {kDown, alt(Qt::Key_R)}, "cmdReviewRecipients", [=] {
               return *walked;
           }}});

    // The keys F10, Right and Enter alone would take About; one Down more reaches Help. The
    // expected control belongs to frmHelp, which stays open after this walk, so its table can
    // simply follow.
    walk("frmMain", {{"F10, then to Help > Help; opens on the link to the browser (no page here)",
                      {kF10, kRight, kDown, kEnter},
                      "frmHelp.lnkOpenInBrowser"}});
    FormWindow* help = testing::shownWindowOf("frmHelp");
    // Stops the test here, since the steps below use the pointer.
    ASSERT_NE(help, nullptr);
    walk("frmHelp",
         {{"Escape closes nothing", {kEscape}, "lnkOpenInBrowser", [&] { return help->isVisible(); }},
          {"Enter opens the browser", {kEnter}, "lnkOpenInBrowser", [&] {
               return t.desktop.openedAddresses.size() == 1;
           }}});
}

}  // namespace
}  // namespace pellucid
