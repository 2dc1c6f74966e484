#include "forms/Form.h"

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "support/FakePerson.h"

namespace pellucid {
namespace {

// A small window: a button of each gate kind, a default button, check boxes with and without a handler, two
// frames of option buttons and one in the client area, a date picker and a menu.
class SampleForm : public Form {
  public:
    SampleForm(Person& person, CommandGate& gate)
        : Form("frmSample", person, gate),
          cmdRun(*this, "cmdRun", "&Run", {60, 60, 1035, 375}),
          cmdExit(*this, "cmdExit", "E&xit", {1200, 60, 1035, 375}),
          cmdOK(*this, "cmdOK", "OK", {2400, 60, 1035, 375}),
          chkBox(*this, "chkBox", "Box", {60, 500, 1500, 195}),
          chkQuiet(*this, "chkQuiet", "Quiet", {60, 700, 1500, 195}),
          fraPick(*this, "fraPick", "Pick", {60, 900, 2000, 900}),
          optA(*this, "optA", "A", {60, 240, 1500, 195}, &fraPick),
          optB(*this, "optB", "B", {60, 480, 1500, 195}, &fraPick),
          fraOther(*this, "fraOther", "Other", {2100, 900, 2000, 900}),
          optC(*this, "optC", "C", {60, 240, 1500, 195}, &fraOther),
          optD(*this, "optD", "D", {60, 480, 1500, 195}, &fraOther),
          optLoose(*this, "optLoose", "Loose", {60, 1900, 1500, 195}),
          dtpWhen(*this, "dtpWhen", {60, 2200, 1500, 285}),
          mnuRun(*this, "mnuRun", "Run"),
          mnuFile(*this, "mnuFile", "File", {&mnuRun}) {
        menus = {&mnuFile};
        cmdOK.isDefault = true;
        optA.chosen = true;
        optC.chosen = true;
        optLoose.chosen = true;
        cmdRun.onClick("cmdRun_Click", [this] { run(); });
        cmdExit.onClick(
            "cmdExit_Click", [this] { ++exits; }, Gated::No);
        cmdOK.onClick("cmdOK_Click", [this] { ++oks; });
        chkBox.onClick("chkBox_Click", [this] { ++boxClicks; });
        mnuRun.onClick("mnuRun_Click", [this] { run(); });
    }

    Button cmdRun;
    Button cmdExit;
    Button cmdOK;
    CheckBox chkBox;
    CheckBox chkQuiet;
    Frame fraPick;
    OptionButton optA;
    OptionButton optB;
    Frame fraOther;
    OptionButton optC;
    OptionButton optD;
    OptionButton optLoose;
    DatePicker dtpWhen;
    MenuItem mnuRun;
    MenuItem mnuFile;

    std::function<void()> run = [] {};
    int exits = 0;
    int oks = 0;
    int boxClicks = 0;
    int loads = 0;
    bool unloadOnLoad = false;  // the load finds the window has nothing to show

  protected:
    void Form_Load() override {
        ++loads;
        if (unloadOnLoad) Unload();
    }
};

// A window as a view shows it: counts how often it is told to show the form afresh.
class CountingView : public FormView {
  public:
    void formChanged() override { ++changes; }
    void closeWindow() override { ++closes; }
    void popupMenu(const Control&, const MenuItem&) override {}
    void bringToFront() override {}
    int changes = 0;
    int closes = 0;
};

class FormInput : public ::testing::Test {
  protected:
    testing::FakePerson person;
    CommandGate gate;
    SampleForm form{person, gate};
};

TEST_F(FormInput, TheControlsRegisterInDesignOrderWithTheirFrames) {
    std::vector<std::string> names;
    for (const Control* c : form.controls()) names.push_back(c->name());
    EXPECT_EQ(names,
              (std::vector<std::string>{"cmdRun", "cmdExit", "cmdOK", "chkBox", "chkQuiet", "fraPick", "optA",
                                        "optB", "fraOther", "optC", "optD", "optLoose", "dtpWhen"}));
    EXPECT_EQ(form.optB.frame(), &form.fraPick);
    EXPECT_EQ(form.optLoose.frame(), nullptr);
    EXPECT_EQ(form.dtpWhen.kind(), ControlKind::DatePicker);
    EXPECT_EQ(&controlAs<OptionButton>(*form.controls()[7]), &form.optB);
}

TEST_F(FormInput, AFailureInAHandlerIsReportedAndGoesNoFurther) {
    form.run = [] { throw Failure(91, "Object variable not set"); };
    form.cmdRun.click();
    EXPECT_EQ(person.messages,
              std::vector<std::string>{
                  "Error 91 (Object variable not set) in procedure cmdRun_Click of Form frmSample"});
    EXPECT_FALSE(gate.busy());
}

TEST_F(FormInput, WhileACommandRunsOtherCommandsAreIgnoredButExitIsNot) {
    CountingView view;
    form.attach(&view);
    int runs = 0;
    int changesWhileBusy = 0;
    form.run = [&] {
        ++runs;
        // Window events run in the middle of the command: impatient clicks arrive.
        const int before = view.changes;
        form.cmdRun.click();
        form.mnuRun.click();
        form.chkBox.tick(true);
        form.optB.choose();
        changesWhileBusy = view.changes - before;
        form.cmdExit.click();
    };
    form.cmdRun.click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(form.chkBox.ticked);
    EXPECT_EQ(form.boxClicks, 0);
    EXPECT_TRUE(form.optA.chosen);
    EXPECT_FALSE(form.optB.chosen);
    EXPECT_EQ(form.exits, 1);
    // The view was told to show the form as it is after each ignored input.
    EXPECT_EQ(changesWhileBusy, 4);
    form.cmdRun.click();  // once the command has returned, the next click is a command again
    form.mnuRun.click();
    EXPECT_EQ(runs, 3);
    form.attach(nullptr);
}

TEST_F(FormInput, AModalWindowOpenedByACommandTakesItsOwnCommands) {
    SampleForm dialog(person, gate);
    int dialogRuns = 0;
    dialog.run = [&] { ++dialogRuns; };
    form.run = [&] {
        CommandGate::Open modalLoop(gate);
        dialog.cmdRun.click();
    };
    form.cmdRun.click();
    EXPECT_EQ(dialogRuns, 1);
}

TEST_F(FormInput, ACheckBoxTakesInputOnlyWhenEnabled) {
    form.chkBox.tick(true);
    EXPECT_TRUE(form.chkBox.ticked);
    EXPECT_EQ(form.boxClicks, 1);
    form.chkBox.enabled = false;
    form.chkBox.tick(false);
    EXPECT_TRUE(form.chkBox.ticked);
    EXPECT_EQ(form.boxClicks, 1);
}

TEST_F(FormInput, ACheckBoxWithoutAHandlerTellsTheViewWhenTicked) {
    CountingView view;
    form.attach(&view);
    form.chkQuiet.tick(true);
    EXPECT_TRUE(form.chkQuiet.ticked);
    EXPECT_EQ(view.changes, 1);
    form.chkQuiet.tick(false);
    EXPECT_FALSE(form.chkQuiet.ticked);
    EXPECT_EQ(view.changes, 2);
    form.attach(nullptr);
}

TEST_F(FormInput, OptionButtonsExcludeThoseOfTheirOwnFrameOnly) {
    struct Case {
        OptionButton* chosen;
        std::vector<bool> after;  // optA, optB, optC, optD, optLoose
    };
    const Case cases[] = {
        {&form.optB, {false, true, true, false, true}},
        {&form.optD, {false, true, false, true, true}},
        {&form.optA, {true, false, false, true, true}},
        {&form.optA, {true, false, false, true, true}},  // chosen again: stays chosen
        {&form.optLoose, {true, false, false, true, true}},
    };
    for (const Case& c : cases) {
        c.chosen->choose();
        EXPECT_EQ((std::vector<bool>{form.optA.chosen, form.optB.chosen, form.optC.chosen, form.optD.chosen,
                                     form.optLoose.chosen}),
                  c.after)
            << c.chosen->name();
    }
    form.optB.enabled = false;
    form.optB.choose();
    EXPECT_FALSE(form.optB.chosen);
    EXPECT_TRUE(form.optA.chosen);
}

TEST_F(FormInput, APickedDayKeepsTheTimeOfDayAndNoDayComesBeforeTheEarliest) {
    form.dtpWhen.minDate = {2011, 3, 10, 0, 41, 43};
    form.dtpWhen.date = {2011, 3, 12, 17, 5, 9};
    struct Case {
        int year, month, day;
        DateTime date;
    };
    const Case cases[] = {
        {2011, 4, 1, {2011, 4, 1, 17, 5, 9}},     {2038, 12, 31, {2038, 12, 31, 17, 5, 9}},
        {2011, 3, 10, {2011, 3, 10, 17, 5, 9}},  // the earliest day, later in it
        {2011, 3, 9, {2011, 3, 10, 0, 41, 43}},  // the day before: the earliest moment
        {2010, 12, 31, {2011, 3, 10, 0, 41, 43}},
    };
    for (const Case& c : cases) {
        form.dtpWhen.pick(c.year, c.month, c.day);
        EXPECT_EQ(form.dtpWhen.date, c.date) << c.year << "-" << c.month << "-" << c.day;
    }
    form.dtpWhen.enabled = false;
    form.dtpWhen.pick(2012, 1, 1);
    EXPECT_EQ(form.dtpWhen.date, cases[4].date);
}

TEST_F(FormInput, ADisabledButtonOrMenuItemTakesNoClick) {
    int runs = 0;
    form.run = [&] { ++runs; };
    struct Case {
        const char* what;
        std::function<void(bool)> enable;
        std::function<void()> click;
    };
    const Case cases[] = {
        {"button", [&](bool on) { form.cmdRun.enabled = on; }, [&] { form.cmdRun.click(); }},
        {"menu item", [&](bool on) { form.mnuRun.enabled = on; }, [&] { form.mnuRun.click(); }},
    };
    for (const Case& c : cases) {
        runs = 0;
        c.enable(false);
        c.click();
        EXPECT_EQ(runs, 0) << c.what;
        c.enable(true);
        c.click();
        EXPECT_EQ(runs, 1) << c.what;
    }
}

TEST_F(FormInput, EnterPressesTheEnabledVisibleDefaultButtonOnly) {
    struct Case {
        const char* what;
        bool isDefault, enabled, visible;
        int oks;
    };
    const Case cases[] = {
        {"the default button", true, true, true, 1},
        {"disabled", true, false, true, 0},
        {"hidden", true, true, false, 0},
        {"no default button", false, true, true, 0},
    };
    int runs = 0;
    form.run = [&] { ++runs; };
    for (const Case& c : cases) {
        form.oks = 0;
        form.cmdOK.isDefault = c.isDefault;
        form.cmdOK.enabled = c.enabled;
        form.cmdOK.visible = c.visible;
        form.focusMoved(&form.chkBox);  // a pressed button keeps the focus, and a focused one takes Enter
        form.pressEnter();
        EXPECT_EQ(form.oks, c.oks) << c.what;
    }
    EXPECT_EQ(runs, 0);  // no other button is pressed in its place
    EXPECT_EQ(form.exits, 0);
}

// Tab walks the controls that take the focus in design order, round the window: of an option group only
// its chosen button, nothing hidden or disabled (also by its frame), no label or frame.
TEST_F(FormInput, TabWalksTheDesignOrderRoundTheWindow) {
    auto walk = [&](bool backwards) {
        std::vector<std::string> names;
        const Control* at = nullptr;
        for (int i = 0; i < 12; ++i) {
            at = form.nextTabStop(at, backwards);
            if (!at || (!names.empty() && at->name() == names.front())) break;
            names.push_back(at->name());
        }
        return names;
    };
    EXPECT_EQ(walk(false), (std::vector<std::string>{"cmdRun", "cmdExit", "cmdOK", "chkBox", "chkQuiet",
                                                     "optA", "optC", "optLoose", "dtpWhen"}));
    EXPECT_EQ(walk(true), (std::vector<std::string>{"dtpWhen", "optLoose", "optC", "optA", "chkQuiet",
                                                    "chkBox", "cmdOK", "cmdExit", "cmdRun"}));

    form.cmdExit.enabled = false;
    form.chkQuiet.visible = false;
    form.fraOther.enabled = false;
    form.optA.chosen = false;
    form.optB.chosen = true;
    form.dtpWhen.visible = false;
    EXPECT_EQ(walk(false), (std::vector<std::string>{"cmdRun", "cmdOK", "chkBox", "optB", "optLoose"}));
    EXPECT_EQ(form.nextTabStop(&form.cmdExit, false), &form.cmdOK);  // from a control that lost the focus
    form.optB.chosen = false;                                        // none chosen: the first of the group
    EXPECT_EQ(form.nextTabStop(&form.chkBox, false), &form.optA);

    for (Control* c : form.controls()) c->enabled = false;
    EXPECT_EQ(form.nextTabStop(nullptr, false), nullptr);
}

TEST_F(FormInput, ArrowsMoveRoundAnOptionGroup) {
    EXPECT_EQ(form.nextOption(form.optA, false), &form.optB);
    EXPECT_EQ(form.nextOption(form.optB, false), &form.optA);
    EXPECT_EQ(form.nextOption(form.optA, true), &form.optB);
    EXPECT_EQ(form.nextOption(form.optC, false), &form.optD);  // its own frame's group only
    EXPECT_EQ(form.nextOption(form.optLoose, false), nullptr);
    form.optB.enabled = false;
    EXPECT_EQ(form.nextOption(form.optA, false), nullptr);
}

// A window opens on its first control (or the one its design names); when it is active again the focus goes
// back to the control that had it, or to the next one while that one takes no focus.
TEST_F(FormInput, TheFocusOpensOnTheFirstControlAndComesBack) {
    EXPECT_EQ(form.focusToRestore(), &form.cmdRun);
    form.openingFocus = &form.cmdOK;
    EXPECT_EQ(form.focusToRestore(), &form.cmdOK);
    form.cmdOK.visible = false;
    EXPECT_EQ(form.focusToRestore(), &form.cmdRun);
    form.cmdOK.visible = true;

    form.focusMoved(&form.chkBox);
    EXPECT_EQ(form.focusToRestore(), &form.chkBox);
    form.chkBox.enabled = false;
    EXPECT_EQ(form.focusToRestore(), &form.chkQuiet);
    form.shown();  // a new showing opens on the first control again
    EXPECT_EQ(form.focusToRestore(), &form.cmdOK);
}

// Enter presses the focused button (Space would too) before the default one; Escape only a cancel button.
TEST_F(FormInput, EnterPressesTheFocusedButtonEscapeOnlyACancelButton) {
    int runs = 0;
    form.run = [&] { ++runs; };
    form.focusMoved(&form.cmdRun);
    form.pressEnter();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.oks, 0);
    form.focusMoved(&form.chkBox);
    form.pressEnter();
    EXPECT_EQ(form.oks, 1);
    EXPECT_EQ(form.boxClicks, 0);

    form.pressEscape();  // no cancel button: nothing
    EXPECT_EQ(form.exits + form.oks + runs, 2);
    form.cmdExit.isCancel = true;
    form.pressEscape();
    EXPECT_EQ(form.exits, 1);
    form.cmdExit.enabled = false;
    form.pressEscape();
    EXPECT_EQ(form.exits, 1);
}

TEST_F(FormInput, TheCloseBoxUnloadsAndANewShowingLoadsAgain) {
    form.load();
    form.shown();
    EXPECT_TRUE(form.isLoaded());
    form.closeBox();
    EXPECT_FALSE(form.isLoaded());
    EXPECT_FALSE(form.isShown());
    form.load();
    form.Hide();
    EXPECT_TRUE(form.isLoaded());
}

TEST_F(FormInput, ShowingLoadsOnceMarksShownAndOpensTheGateOnlyForAModalDisplay) {
    struct Seen {
        bool loaded, shown, gateBusy;
    };
    std::vector<Seen> seen;
    auto display = [&] { seen.push_back({form.isLoaded(), form.isShown(), gate.busy()}); };
    {
        CommandGate::Hold command(gate);  // the command that shows the window
        showForm(form, Showing::Modal, display);
        EXPECT_TRUE(gate.busy());  // closed again when the modal window is gone
        form.Hide();
        showForm(form, Showing::Modeless, display);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].loaded);
    EXPECT_TRUE(seen[0].shown);
    EXPECT_FALSE(seen[0].gateBusy);  // a modal window takes its own commands
    EXPECT_TRUE(seen[1].shown);
    EXPECT_TRUE(seen[1].gateBusy);
    EXPECT_EQ(form.loads, 1);  // hidden, still loaded: not loaded again

    form.Unload();
    showForm(form, Showing::Modeless, display);
    EXPECT_EQ(form.loads, 2);
}

TEST_F(FormInput, ALoadThatUnloadsShowsNothing) {
    form.unloadOnLoad = true;
    for (Showing showing : {Showing::Modal, Showing::Modeless}) {
        bool displayed = false;
        showForm(form, showing, [&] { displayed = true; });
        EXPECT_FALSE(displayed);
        EXPECT_FALSE(form.isLoaded());
        EXPECT_FALSE(form.isShown());
    }
    EXPECT_EQ(form.loads, 2);
}

}  // namespace
}  // namespace pellucid
