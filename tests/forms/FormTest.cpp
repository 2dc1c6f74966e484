#include "forms/Form.h"

#include <gtest/gtest.h>

#include "core/Failure.h"
#include "support/FakePerson.h"

namespace pellucid {
namespace {

// A small window with a button of each gate kind, a check box and two option buttons in a frame.
class SampleForm : public Form {
  public:
    SampleForm(Person& person, CommandGate& gate) : Form("frmSample", person, gate) {
        for (auto [name, kind] :
             {std::pair{"cmdRun", ControlKind::Button}, std::pair{"cmdExit", ControlKind::Button},
              std::pair{"chkBox", ControlKind::CheckBox}, std::pair{"fraPick", ControlKind::Frame},
              std::pair{"optA", ControlKind::OptionButton}, std::pair{"optB", ControlKind::OptionButton}}) {
            Control c;
            c.name = name;
            c.kind = kind;
            if (kind == ControlKind::OptionButton) c.parent = "fraPick";
            controls.push_back(c);
        }
        control("optA").value = 1;
        on("cmdRun", "cmdRun_Click", [this] { run(); });
        on(
            "cmdExit", "cmdExit_Click", [this] { ++exits; }, Gated::No);
        on("chkBox", "chkBox_Click", [this] { ++boxClicks; });
    }

    std::function<void()> run = [] {};
    int exits = 0;
    int boxClicks = 0;
};

TEST(Form, AFailureInAHandlerIsReportedAndGoesNoFurther) {
    testing::FakePerson person;
    CommandGate gate;
    SampleForm form(person, gate);
    form.run = [] { throw Failure(91, "Object variable not set"); };
    form.click("cmdRun");
    EXPECT_EQ(person.messages,
              std::vector<std::string>{
                  "Error 91 (Object variable not set) in procedure cmdRun_Click of Form frmSample"});
    EXPECT_FALSE(gate.busy());
}

TEST(Form, WhileACommandRunsOtherCommandsAreIgnoredButExitIsNot) {
    testing::FakePerson person;
    CommandGate gate;
    SampleForm form(person, gate);
    int runs = 0;
    form.run = [&] {
        ++runs;
        // Window events run in the middle of the command: impatient clicks arrive.
        form.click("cmdRun");
        form.click("cmdRun");
        form.setValue("chkBox", 1);
        form.click("cmdExit");
    };
    form.click("cmdRun");
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(form.control("chkBox").value, 0);
    EXPECT_EQ(form.boxClicks, 0);
    EXPECT_EQ(form.exits, 1);
    form.click("cmdRun");  // once the command has returned, the next click is a command again
    EXPECT_EQ(runs, 2);
}

TEST(Form, AModalWindowOpenedByACommandTakesItsOwnCommands) {
    testing::FakePerson person;
    CommandGate gate;
    SampleForm opener(person, gate);
    SampleForm dialog(person, gate);
    int dialogRuns = 0;
    dialog.run = [&] { ++dialogRuns; };
    opener.run = [&] {
        CommandGate::Open modalLoop(gate);
        dialog.click("cmdRun");
    };
    opener.click("cmdRun");
    EXPECT_EQ(dialogRuns, 1);
}

TEST(Form, ControlsTakeInputOnlyWhenEnabledAndOptionsChooseOneInTheirFrame) {
    testing::FakePerson person;
    CommandGate gate;
    SampleForm form(person, gate);
    form.setValue("optB", 1);
    EXPECT_EQ(form.control("optA").value, 0);
    EXPECT_EQ(form.control("optB").value, 1);
    form.setValue("chkBox", 1);
    EXPECT_EQ(form.boxClicks, 1);
    form.control("chkBox").enabled = false;
    form.setValue("chkBox", 0);
    EXPECT_EQ(form.control("chkBox").value, 1);
    EXPECT_EQ(form.boxClicks, 1);
    int runs = 0;
    form.run = [&] { ++runs; };
    form.control("cmdRun").enabled = false;
    form.click("cmdRun");
    EXPECT_EQ(runs, 0);
}

TEST(Form, TheCloseBoxUnloadsAndANewShowingLoadsAgain) {
    testing::FakePerson person;
    CommandGate gate;
    SampleForm form(person, gate);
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

}  // namespace
}  // namespace pellucid
