#include "mainwindow/MainForm.h"

#include "core/Desktop.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "create/SendNewForm.h"
#include "mainwindow/MainLayout.h"
#include "messages/DeleteMessage.h"
#include "messages/Listen.h"
#include "messages/MessageList.h"
#include "messages/SelectedMessage.h"
#include "program/Program.h"

namespace pellucid {

MainForm::MainForm(Program& program)
    : Form("frmMain", program.os.person, program.gate),
      gridMessages(messageListColumns()),
      frmReviewRecipients(program),
      frmAbout(program),
      frmHelp(program),
      program_(program) {
    caption = "Pellucid";
    style = WindowStyle::Sizable;
    clientSize = {kMainClientWidth, kMainClientHeight};
    minimumOuterSize = TwipsSize{kMainMinimumWidth, kMainMinimumHeight};
    const MainLayout designed = *mainWindowLayout(kMainDesignedOuterWidth, kMainDesignedOuterHeight, false);
    addControl("lblPendingMessages", ControlKind::Label, "Pending broadcast messages:", designed.label);
    addControl("gridMessages", ControlKind::Grid, "", designed.grid).grid = &gridMessages;
    addControl("cmdDeleteMessage", ControlKind::Button, "&Delete Message", designed.deleteButton);
    addControl("cmdReviewRecipients", ControlKind::Button, "&Review Recipients", designed.reviewButton);
    addControl("cmdAddNew", ControlKind::Button, "&Add New Message", designed.addButton);
    addControl("cmdListen", ControlKind::Button, "&Listen to Message", designed.listenButton);
    addControl("cmdExit", ControlKind::Button, "E&xit", designed.exitButton);

    menus = {
        {"mnuFile",
         "File",
         true,
         {{"mnuRefresh", "Refresh"},
          {"seperator2", "-"},
          {"mnuViewLogs", "View logs directory"},
          {"seperator3", "-"},
          {"mnuExit", "Exit"}}},
        {"mnuMainHelp", "Help", true, {{"mnuAbout", "About"}, {"seperator", "-"}, {"mnuHelp", "Help"}}},
    };

    on("cmdAddNew", "cmdAddNew_Click", [this] { cmdAddNew_Click(); });
    on(
        "cmdExit", "cmdExit_Click", [this] { cmdExit_Click(); }, Gated::No);
    on("cmdListen", "cmdListen_Click", [this] { cmdListen_Click(program_, gridMessages); });
    on("cmdDeleteMessage", "cmdDeleteMessage_Click",
       [this] { cmdDeleteMessage_Click(program_, gridMessages); });
    on("cmdReviewRecipients", "cmdReviewRecipients_Click", [this] { cmdReviewRecipients_Click(); });
    on("mnuAbout", "mnuAbout_Click", [this] { mnuAbout_Click(); });
    on("mnuHelp", "mnuHelp_Click", [this] { mnuHelp_Click(); });
    on(
        "mnuExit", "mnuExit_Click", [this] { mnuExit_Click(); }, Gated::No);
    on("mnuRefresh", "mnuRefresh_Click", [this] { mnuRefresh_Click(); });
    on("mnuViewLogs", "mnuViewLogs_Click", [this] { mnuViewLogs_Click(); });
}

bool MainForm::startUp() {
    load();
    return !refused_;
}

void MainForm::Form_Load() {
    Program& p = program_;
    auto handler = FailureHandler::errorBox(p.os.person, ProcedureName::ofForm("Form_Load", "frmMain"));
    std::string path;
    handler.step([&] { path = GenerateNewLogFileName(p); });
    handler.step([&] { WriteLogHeader(p, path); });
    handler.step([&] { ReopenLogFile(p); });
    handler.step([&] { WriteLog(p, "Fetching Halvo version", false); });
    handler.step([&] { p.gServerVersion = getVersion(p.os.registry, p.os.person); });
    handler.step([&] { WriteLog(p, "Halvo version=" + p.gServerVersion.strVersion, false); });
    if (!(bIsVersionGreaterThanOrEqualTo(p.gServerVersion, 4, 0, 5, 0) || p.gServerVersion.bIsQRM)) {
        p.os.person.showMessage(kVersionGateMessage);
        refused_ = true;
        return;
    }
    p.gConnectionString = kConnectionString;
    RefreshMessageList();
    handler.step([&] { gridMessages.SetCurrentRow(0); });
}

void MainForm::Form_Resize(const TwipsSize& outer, bool minimized) {
    auto handler =
        FailureHandler::errorBox(program_.os.person, ProcedureName::ofForm("Form_Resize", "frmMain"));
    const auto layout = mainWindowLayout(outer.width, outer.height, minimized);
    if (!layout) return;
    // A size under the minimum asks the window for the minimum; the new size lays it out again, and until
    // then the controls already take their places for it.
    if (layout->outerWidth != outer.width || layout->outerHeight != outer.height)
        outerSizeRequest = TwipsSize{layout->outerWidth, layout->outerHeight};
    else
        outerSizeRequest.reset();
    handler.step([&] { control("gridMessages").rect = layout->grid; });
    handler.step([&] { control("cmdDeleteMessage").rect = layout->deleteButton; });
    handler.step([&] { control("cmdReviewRecipients").rect = layout->reviewButton; });
    handler.step([&] { control("cmdAddNew").rect = layout->addButton; });
    handler.step([&] { control("cmdListen").rect = layout->listenButton; });
    handler.step([&] { control("cmdExit").rect = layout->exitButton; });
}

void MainForm::cmdAddNew_Click() {
    SendNewForm dialog(
        program_, [this] { mnuHelp_Click(); }, [this] { mnuAbout_Click(); });
    program_.os.windows.showModal(dialog);
    // Whatever happened in the dialog, the list is read again; the current row stays where it was.
    const long row = gridMessages.CurrentRow();
    RefreshMessageList();
    gridMessages.SetCurrentRow(row < gridMessages.RowCount() ? row : 0);
}

void MainForm::cmdExit_Click() { program_.os.life.endProgram(); }

void MainForm::cmdReviewRecipients_Click() {
    auto handler = FailureHandler::errorBox(program_.os.person,
                                            ProcedureName::ofForm("cmdReviewRecipients_Click", "frmMain"));
    std::optional<std::string> message;
    if (handler.test([&] {
            message = selectedMessageObjectId(gridMessages);
            return !message;
        })) {
        program_.os.person.showMessage("You must select a message to review first.");
        return;
    }
    handler.step([&] { frmReviewRecipients.strBroadcastMessageObjectID = *message; });
    handler.step([&] { program_.os.windows.showModal(frmReviewRecipients); });
}

void MainForm::mnuAbout_Click() { program_.os.windows.showModal(frmAbout); }

void MainForm::mnuHelp_Click() { program_.os.windows.showModeless(frmHelp); }

void MainForm::mnuExit_Click() { program_.os.life.endProgram(); }

void MainForm::mnuRefresh_Click() {
    RefreshMessageList();
    gridMessages.SetCurrentRow(0);
}

void MainForm::mnuViewLogs_Click() {
    // The folder is not checked first: the file manager says itself when it is gone.
    const auto folder = program_.os.programFile.logFolder();
    if (!program_.os.desktop.openFolder(folder))
        program_.os.person.showMessage("Could not open the file manager on " + utf8Of(folder));
}

void MainForm::RefreshMessageList() { pellucid::RefreshMessageList(program_, gridMessages); }

}  // namespace pellucid
