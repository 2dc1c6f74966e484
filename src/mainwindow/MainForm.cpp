/*
 * Runs the main window: it wires buttons and menus to commands, loads the program, fills the
 * message list and keeps the controls laid out. Start-up has two parts that share flags: Form_Load
 * sets refused_ when the server version is not accepted, or refillAtStart_ when the list is to be
 * filled, and loadForShowing and fillListAtStart act on them in that order. Commands that may
 * change the list end by reading it again through RefreshMessageList. News of changes completed
 * late arrives on another thread, is posted to the window's thread and waits there until the
 * command gate is idle.
 */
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
#include "platform/Database.h"
#include "program/Program.h"

namespace pellucid {

namespace {
const MainLayout& designedLayout() {
    // Dereferencing is sound because mainWindowLayout gives nothing only for a minimized window,
    // and false is passed here. For 9585 by 4155 the grid comes out 9375 wide and 1755 high.
    static const MainLayout designed =
        *mainWindowLayout(kMainDesignedOuterWidth, kMainDesignedOuterHeight, false);
    return designed;
}
}  // namespace

// Members are built in the order the header declares them, so the initializers use the parameter
// `program`: program_ is declared after the controls and windows and is not yet set. The menu
// items are declared ahead of mnuFile and mnuMainHelp, which take their addresses.
MainForm::MainForm(Program& program)
    : Form("frmMain", program.platform.person, program.gate),
      lblPendingMessages(*this, "lblPendingMessages", "Pending broadcast messages:", designedLayout().label),
      gridMessages(*this, "gridMessages", messageListColumns(), designedLayout().grid),
      cmdDeleteMessage(*this, "cmdDeleteMessage", "&Delete Message", designedLayout().deleteButton),
      cmdReviewRecipients(*this, "cmdReviewRecipients", "&Review Recipients", designedLayout().reviewButton),
      cmdAddNew(*this, "cmdAddNew", "&Add New Message", designedLayout().addButton),
      cmdListen(*this, "cmdListen", "&Listen to Message", designedLayout().listenButton),
      cmdExit(*this, "cmdExit", "E&xit", designedLayout().exitButton),
      mnuRefresh(*this, "mnuRefresh", "Refresh"),
      seperator2(*this, "seperator2", "-"),
      mnuViewLogs(*this, "mnuViewLogs", "View logs directory"),
      seperator3(*this, "seperator3", "-"),
      mnuExit(*this, "mnuExit", "Exit"),
      mnuFile(*this, "mnuFile", "File", {&mnuRefresh, &seperator2, &mnuViewLogs, &seperator3, &mnuExit}),
      mnuAbout(*this, "mnuAbout", "About"),
      seperator(*this, "seperator", "-"),
      mnuHelp(*this, "mnuHelp", "Help"),
      mnuMainHelp(*this, "mnuMainHelp", "Help", {&mnuAbout, &seperator, &mnuHelp}),
      frmReviewRecipients(program),
      frmAbout(program),
      frmHelp(program),
      program_(program) {
    caption = "Pellucid";
    gridMessages.label = &lblPendingMessages;
    style = WindowStyle::Sizable;
    // This is the area inside the frame, while the minimum below is an outer size. The two
    // designed sizes agree: 9465 + 120 = 9585 and 3465 + 690 = 4155.
    clientSize = {kMainClientWidth, kMainClientHeight};
    minimumOuterSize = TwipsSize{kMainMinimumWidth, kMainMinimumHeight};
    menus = {&mnuFile, &mnuMainHelp};

    cmdAddNew.onClick("cmdAddNew_Click", [this] { cmdAddNew_Click(); });
    cmdExit.onClick(
        "cmdExit_Click", [this] { cmdExit_Click(); }, Gated::No);
    cmdListen.onClick("cmdListen_Click", [this] { cmdListen_Click(program_, gridMessages); });
    cmdDeleteMessage.onClick("cmdDeleteMessage_Click",
                             [this] { cmdDeleteMessage_Click(program_, gridMessages); });
    cmdReviewRecipients.onClick("cmdReviewRecipients_Click", [this] { cmdReviewRecipients_Click(); });
    mnuAbout.onClick("mnuAbout_Click", [this] { mnuAbout_Click(); });
    mnuHelp.onClick("mnuHelp_Click", [this] { mnuHelp_Click(); });
    mnuExit.onClick(
        "mnuExit_Click", [this] { mnuExit_Click(); }, Gated::No);
    mnuRefresh.onClick("mnuRefresh_Click", [this] { mnuRefresh_Click(); });
    mnuViewLogs.onClick("mnuViewLogs_Click", [this] { mnuViewLogs_Click(); });

    // News of a change completed late comes on a worker's thread; it is looked at on the window's.
    ProgramLife& life = program_.platform.life;
    // Weak, because a shared copy held by a posted task would keep the flag alive and the test
    // would pass even after the form had gone.
    const std::weak_ptr<bool> alive = alive_;
    auto lookOnWindowThread = [this, &life, alive] {
        life.post([this, alive] {
            if (alive.lock()) takeLateChanges();
        });
    };
    whenGivenUpChangesComplete(lookOnWindowThread);
    // News that found a command running left lateChangesDue_ set; the gate's idle call posts the
    // look again instead of making it on the spot.
    program_.gate.whenIdle([this, lookOnWindowThread] {
        if (lateChangesDue_) lookOnWindowThread();
    });
}

// Both callbacks capture the form, so they are taken back before its members go. Tasks already
// posted are stopped by alive_ instead, which expires with the form.
MainForm::~MainForm() {
    whenGivenUpChangesComplete(nullptr);
    program_.gate.whenIdle(nullptr);
}

void MainForm::takeLateChanges() {
    if (!program_.gate.idle()) {
        lateChangesDue_ = true;  // the command's end looks again
        return;
    }
    lateChangesDue_ = false;
    dispatch("RefreshMessageList", Gated::No, [this] {
        const std::vector<std::string> changes = givenUpChangesCompleted();
        if (changes.empty() || !program_.isRunning()) return;
        for (const std::string& change : changes)
            WriteLog(program_, " The server completed a change after it was reported as failed: " + change,
                     true);
        ReopenLogFile(program_);
        RefreshMessageList();
    });
}

bool MainForm::startUp() {
    if (!loadForShowing()) return false;
    fillListAtStart();
    return true;
}

// True means only that the version was accepted: a step of Form_Load that failed and was reported
// does not set refused_.
bool MainForm::loadForShowing() {
    load();
    return !refused_;
}

void MainForm::fillListAtStart() {
    if (!refillAtStart_) return;
    // Cleared before the fill, so a second call does nothing.
    refillAtStart_ = false;
    // As a command: the window's other commands wait for it.
    CommandGate::Hold command(program_.gate);
    auto handler =
        FailureHandler::errorBox(program_.platform.person, ProcedureName::ofForm("Form_Load", "frmMain"));
    RefreshMessageList();
    handler.step([&] { gridMessages.SetCurrentRow(0); });
}

void MainForm::Form_Load() {
    Program& p = program_;
    auto handler = FailureHandler::errorBox(p.platform.person, ProcedureName::ofForm("Form_Load", "frmMain"));
    const std::string path = handler.value(std::string(), [&] { return GenerateNewLogFileName(p); });
    handler.step([&] { WriteLogHeader(p, path); });
    ReopenLogFile(p);
    WriteLog(p, "Fetching Halvo version", false);
    const ServerVersionInfo version = handler.value(
        ServerVersionInfo{}, [&] { return getVersion(p.platform.registry, p.platform.person); });
    WriteLog(p, "Halvo version=" + version.strVersion, false);
    if (!(bIsVersionGreaterThanOrEqualTo(version, 4, 0, 5, 0) || version.bIsQRM)) {
        p.platform.person.showMessage(kVersionGateMessage);
        refused_ = true;
        return;
    }
    // From here on every command reads the family and the connection string; nothing changes them.
    handler.step([&] { p.startRun({kConnectionString, version, DatabaseLimits{}}); });
    // The list is filled once the window can be shown (fillListAtStart).
    refillAtStart_ = true;
}

// At 6000 by 4155, the layout is made for 7200 by 4155: that size is requested and the grid is
// already 6990 wide. While minimized, the controls and any pending request stay as they were.
void MainForm::Form_Resize(const TwipsSize& outer, bool minimized) {
    const auto layout = mainWindowLayout(outer.width, outer.height, minimized);
    if (!layout) return;
    // A size under the minimum asks the window for the minimum; the new size lays it out again, and until
    // then the controls already take their places for it.
    if (layout->outerWidth != outer.width || layout->outerHeight != outer.height)
        outerSizeRequest = TwipsSize{layout->outerWidth, layout->outerHeight};
    else
        outerSizeRequest.reset();
    // The label is not placed again, since its rectangle is the same at every size.
    gridMessages.rect = layout->grid;
    cmdDeleteMessage.rect = layout->deleteButton;
    cmdReviewRecipients.rect = layout->reviewButton;
    cmdAddNew.rect = layout->addButton;
    cmdListen.rect = layout->listenButton;
    cmdExit.rect = layout->exitButton;
}

void MainForm::cmdAddNew_Click() {
    SendNewForm dialog(
        program_, [this] { mnuHelp_Click(); }, [this] { mnuAbout_Click(); });
    program_.platform.windows.showModal(dialog);
    // Whatever happened in the dialog, the list is read again; the current row stays where it was.
    const long row = gridMessages.CurrentRow();
    RefreshMessageList();
    // The row is kept by number, not by message. Row 7 stays current if the new list has 8 rows or
    // more; with 7 or fewer, row 0 is taken.
    gridMessages.SetCurrentRow(row < gridMessages.RowCount() ? row : 0);
}

void MainForm::cmdExit_Click() { endProgram(); }

void MainForm::cmdReviewRecipients_Click() {
    auto handler = FailureHandler::errorBox(program_.platform.person,
                                            ProcedureName::ofForm("cmdReviewRecipients_Click", "frmMain"));
    std::optional<std::string> message;
    if (handler.test([&] {
            message = selectedMessageObjectId(gridMessages);
            return !message;
        })) {
        program_.platform.person.showMessage("You must select a message to review first.");
        return;
    }
    // The window is a member that keeps its state between showings, so the message's ID has to be
    // set before each showing.
    handler.step([&] { frmReviewRecipients.strBroadcastMessageObjectID = *message; });
    handler.step([&] { program_.platform.windows.showModal(frmReviewRecipients); });
}

void MainForm::mnuAbout_Click() { program_.platform.windows.showModal(frmAbout); }

void MainForm::mnuHelp_Click() { program_.platform.windows.showModeless(frmHelp); }

void MainForm::mnuExit_Click() { endProgram(); }

void MainForm::Form_CloseBox() {
    Unload();
    endProgram();
}

void MainForm::endProgram() { program_.endProgram(); }

void MainForm::mnuRefresh_Click() {
    RefreshMessageList();
    gridMessages.SetCurrentRow(0);
}

void MainForm::mnuViewLogs_Click() {
    // The folder is not checked first: the file manager says itself when it is gone.
    const auto folder = program_.platform.programFile.logFolder();
    if (!program_.platform.desktop.openFolder(folder))
        program_.platform.person.showMessage("Could not open the file manager on " + utf8Of(folder));
}

// The qualified name reaches the free function; unqualified, the name would find this member,
// which takes no arguments.
void MainForm::RefreshMessageList() { pellucid::RefreshMessageList(program_, gridMessages); }

}  // namespace pellucid
