/*
 * Drives the real windows with random or replayed actions and checks that the screen and the form
 * agree. QtFrontEnd turns the fuzzer's abstract actions into widget input, lists the forms a
 * person could reach and compares a grid's selection with its view. QtPersonFuzz builds a fresh
 * program for each run and feeds it from a timer. Each timer step schedules the next one before it
 * acts, so the run goes on inside the event loops of modal windows. When the run is done, the same
 * steps close what is still open and then leave the loop.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QEventLoop>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/QtPerson.h"
#include "support/PersonFuzzer.h"
#include "support/QtWindows.h"

// The person fuzzer on the Qt front end: random actions on the real windows (offscreen), through the widgets
// as a person's mouse and keys reach them.

namespace pellucid {
namespace {

using namespace testing;

using FuzzWindows = FuzzWindowService<QtWindowService>;

// Keeps no state of its own: every call looks the windows up again, since any action may have
// opened or closed one.
class QtFrontEnd : public FuzzFrontEnd {
  public:
    // A modal window takes the input from all others, so while a form's window is modal it is the
    // only one that can be reached, and none can if it is hidden.
    std::vector<Form*> reachableForms() override {
        std::vector<Form*> forms;
        if (auto* modal = qobject_cast<FormWindow*>(QApplication::activeModalWidget())) {
            if (modal->isVisible()) forms.push_back(&modal->form());
            return forms;
        }
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<FormWindow*>(widget); window && window->isVisible()) {
                // Qt promises no order for the top-level widgets. Putting the main form first
                // gives the fuzzer a fixed place for it.
                if (window->form().name() == "frmMain")
                    forms.insert(forms.begin(), &window->form());
                else
                    forms.push_back(&window->form());
            }
        return forms;
    }

    // Returns false when the action cannot be made now, for example because its form is not
    // reachable or its widget is hidden or disabled.
    bool perform(const Action& a) override {
        Form* form = nullptr;
        for (Form* reachable : reachableForms())
            if (reachable->name() == a.form) form = reachable;
        if (!form) return false;
        FormWindow* window = shownWindowOf(*form);
        if (!window) return false;
        // May stay null: a menu item is looked up by name further down, and a key can go to the
        // window without a control.
        Control* control = nullptr;
        for (Control* c : form->controls())
            if (c->name() == a.target) control = c;
        QWidget* widget = control ? window->widgetOf(*control) : nullptr;
        switch (a.act) {
            case Act::Click:
                if (!widget || !widget->isVisible() || !widget->isEnabled()) return false;
                // Must come before the click. If the click opens a menu, it does not return until
                // that menu is closed.
                answerPopup(a.answer);
                if (auto* label = qobject_cast<QLabel*>(widget)) {
                    // Emitting the signal spares the search for the spot where the link's text is
                    // drawn.
                    emit label->linkActivated(QString());
                } else {
                    QTest::mouseClick(widget, Qt::LeftButton);
                }
                return true;
            case Act::Type: {
                auto* edit = qobject_cast<QLineEdit*>(widget);
                if (!edit || !edit->isVisible() || !edit->isEnabled()) return false;
                edit->setFocus();
                // Clears the field by keys, as a person would, so the edit sees ordinary key
                // events and not a text set from the program.
                QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClick(edit, Qt::Key_Delete);
                // Each character as a key with its text: QTest's own key table knows only ASCII.
                for (const QChar c : QString::fromStdString(a.text)) {
                    if (c.unicode() < 0x80)
                        QTest::keyClick(edit, c.toLatin1());
                    else
                        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c), Qt::NoModifier);
                }
                return true;
            }
            case Act::Pick: {
                auto* picker = qobject_cast<QDateEdit*>(widget);
                if (!picker || !picker->isVisible() || !picker->isEnabled()) return false;
                // The number is an offset in days: 31 gives 1 February 2027. The date is set
                // directly, not typed.
                picker->setDate(QDate(2027, 1, 1).addDays(a.number));
                return true;
            }
            case Act::Row:
            case Act::DoubleRow: {
                auto* view = qobject_cast<GridView*>(widget);
                if (!view || !view->isVisible()) return false;
                const int rows = view->model()->rowCount();
                // An empty grid is still clicked, in the middle of its blank area.
                QPoint at = view->viewport()->rect().center();
                if (rows > 0) {
                    // Row numbers start at 1 and are cut to the last row: 9 in a grid of 4 rows
                    // gives index 3.
                    const QModelIndex index = view->model()->index(std::min(a.number, rows) - 1, 1);
                    // A row outside the visible part has a rectangle outside the viewport, so it
                    // is scrolled into view before its place is asked for.
                    view->scrollTo(index);
                    at = view->visualRect(index).center();
                }
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
                if (a.act == Act::DoubleRow) QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
                return true;
            }
            case Act::Menu: {
                QAction* action = window->findChild<QAction*>(QString::fromStdString(a.target));
                if (!action || !action->isEnabled()) return false;
                // Triggered without opening the menu, so no pop-up loop has to be answered here.
                action->trigger();
                return true;
            }
            case Act::Key: {
                QWidget* target = widget;
                // Without a control the key goes where the keyboard focus is, as long as that lies
                // in this window, and otherwise to the window itself.
                if (!target) {
                    QWidget* focus = QApplication::focusWidget();
                    target = focus && window->isAncestorOf(focus) ? focus : window;
                }
                // The action's number is the index into this table, so its order must agree with
                // the fuzzer's key numbers: 4 is Up. The number for Alt with a letter is no index
                // and is handled first.
                static const Qt::Key keys[] = {
                    Qt::Key_Return, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backtab,  Qt::Key_Up,
                    Qt::Key_Down,   Qt::Key_Home,   Qt::Key_End, Qt::Key_PageDown, Qt::Key_Space};
                if (a.number == kKeyAltLetter) {
                    if (a.text.empty()) return false;
                    // Counts on from Key_A: the text "D" gives Key_A + 3, which is Key_D. This
                    // needs a capital letter.
                    QTest::keyClick(target, static_cast<Qt::Key>(Qt::Key_A + (a.text[0] - 'A')),
                                    Qt::AltModifier);
                } else {
                    // Qt reports Shift+Tab as Backtab with Shift held, so the modifier is sent
                    // along with the key.
                    QTest::keyClick(target, keys[a.number],
                                    a.number == kKeyBacktab ? Qt::ShiftModifier : Qt::NoModifier);
                }
                return true;
            }
            case Act::CloseBox:
                window->close();
                // Counts as performed even if the window refuses to close.
                return true;
        }
        return false;
    }

    // Describes the first difference found between the grid control and its view. An empty string
    // means that they agree or that the grid is not on the screen.
    std::string selectionDiffers(const GridControl& grid) override {
        FormWindow* window = shownWindowOf(grid.form());
        auto* view = window ? qobject_cast<GridView*>(window->widgetOf(grid)) : nullptr;
        if (!view) return "";
        const long row = grid.CurrentRow();
        // Valid rows run from 1 to RowCount - 1. With a RowCount of 13, row 12 is the view's row
        // 11, while 0 and 13 both give -1 for none.
        const int expected = row > 0 && row < grid.RowCount() ? static_cast<int>(row - 1) : -1;
        const QModelIndex current = view->currentIndex();
        const int shown = current.isValid() ? current.row() : -1;
        // Adding 1 brings the view's number back to the form's counting, so that none reads as 0.
        if (shown != expected)
            return "the screen's current row is " + std::to_string(shown + 1) + ", the grid's " +
                   std::to_string(row);
        // Qt keeps the current index and the selection apart, so a right current row can still go
        // with a wrong or missing highlight.
        std::vector<int> highlighted;
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            highlighted.push_back(index.row());
        const std::vector<int> expectedHighlight =
            expected >= 0 ? std::vector<int>{expected} : std::vector<int>{};
        if (highlighted != expectedHighlight) {
            std::string rows;
            for (const int r : highlighted) rows += (rows.empty() ? "" : ", ") + std::to_string(r + 1);
            return "the screen highlights row(s) {" + rows + "}, the grid's current row is " +
                   std::to_string(row);
        }
        return "";
    }

    void runPending() override { QApplication::processEvents(); }

  private:
    // A pop-up menu that the click opens (it runs a loop of its own): the person chooses one of its items
    // by `answer`, or closes it.
    static void answerPopup(int answer, int triesLeft = 20) {
        // Looks every 5 ms and gives up after the first look and 20 more, about 105 ms in all,
        // because most clicks need not open a menu.
        QTimer::singleShot(5, [answer, triesLeft] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) {
                if (triesLeft > 0) answerPopup(answer, triesLeft - 1);
                return;
            }
            std::vector<QAction*> items;
            for (QAction* item : menu->actions())
                if (item->isEnabled() && !item->isSeparator()) items.push_back(item);
            // One choice more than there are items, the extra one being to close the menu. With 3
            // items, 5 picks the second and 7 gives 3, which is Escape. With no usable item the
            // result is 0 and the menu is closed too.
            const auto chosen = static_cast<std::size_t>(answer) % (items.size() + 1);
            if (chosen == items.size()) return QTest::keyClick(menu, Qt::Key_Escape);
            // Only makes the item current; the Return key then chooses it by the menu's own
            // keyboard handling.
            menu->setActiveAction(items[chosen]);
            QTest::keyClick(menu, Qt::Key_Return);
        });
    }
};

class QtPersonFuzz : public OnStandIn {
  protected:
    // One run of the program, from its start to its end or the last action.
    RunResult runOnce(FuzzRun::Options options) {
        RunResult result;
        FuzzWindows windows;
        FuzzProgram p(windows);
        MainForm main(p.program);
        // If the start already settles the run, the result goes back as it stands and no window is
        // made.
        if (!startForRun(options, p, main, result)) return result;
        QtFrontEnd frontEnd;
        {
            // The window lives in an inner block, so it is gone before the clean-up below and
            // before the form it shows.
            FormWindow window(main);
            window.show();
            window.resize(900, 500);
            QApplication::processEvents();
            FuzzRun run(options, p, main, frontEnd);
            // The window service was made before the run and outlives it, so the link is set here
            // and cleared again before the run is destroyed.
            windows.run = &run;
            ServerStaller staller(options.mode, options.number);
            run.setStaller(&staller);
            run.begin();
            QEventLoop loop;
            // Each step schedules the next before it acts, so that the loop of a window it opens runs the
            // next (Qt does not enter a timer's handler again while it runs).
            QObject steps;
            // The function refers to itself and to the locals here. The timers are bound to the
            // steps object, so a step still waiting when the loop ends is dropped with that object
            // and never touches locals that are gone.
            std::function<void()> step = [&] {
                QTimer::singleShot(1, &steps, step);
                // A pop-up menu's loop runs inside the command that opened it; the person answers it.
                if (QApplication::activePopupWidget()) return;
                if (!run.done()) return run.tick();
                // The run can be done while a pass of it is still under way further up the stack;
                // the windows stay until it has returned.
                if (run.inPass()) return;
                // The run is over: its windows close, the innermost first.
                if (auto* modal = qobject_cast<FormWindow*>(QApplication::activeModalWidget())) {
                    // Closes one window in each step. The next step is already scheduled and finds
                    // the one beneath it.
                    modal->close();
                    return;
                }
                loop.quit();
            };
            QTimer::singleShot(1, &steps, step);
            loop.exec();
            windows.run = nullptr;
            takeResult(run, result);
        }
        // Closes whatever is still visible so that it is not reachable in the next run, which
        // searches the same top-level widgets.
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible()) widget->close();
        QApplication::processEvents();
        // The limits are set by a free function and not through an object of this run, so they are
        // put back here for whatever runs next.
        setDatabaseLimits({});
        return result;
    }

    // Replays a sequence that the fuzzer found; it must keep every promise.
    void replay(ServerMode mode, std::vector<Action> actions) {
        // A replay takes the same path as a random run; only the options differ, so both are
        // judged alike.
        const RunResult result = runOnce(replayOf(mode, std::move(actions)));
        EXPECT_FALSE(result.failed) << result.failure;
    }
};

TEST_F(QtPersonFuzz, RandomActionsKeepThePromises) {
    // Without the variable the time is 0 and the test is skipped, which keeps the ordinary test
    // run short.
    const long long seconds = environmentNumber("PELLUCID_PERSON_FUZZ_SECONDS", 0);
    if (seconds <= 0) GTEST_SKIP() << "a run of its own (PELLUCID_PERSON_FUZZ_SECONDS)";
    // The campaign calls back for each run with its options and returns the text of what it found,
    // empty if nothing.
    const std::string finding =
        fuzzCampaign("QtPersonFuzz", "Qt", seconds, campaignModes(),
                     [&](const FuzzRun::Options& options) { return runOnce(options); });
    EXPECT_TRUE(finding.empty()) << finding;
}

}  // namespace
}  // namespace pellucid
