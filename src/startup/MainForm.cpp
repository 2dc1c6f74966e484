/*
 * Runs the main window's start-up and commands on the services that the Program object holds.
 * Start-up opens the log, reads the server's version and lets only a supported server through
 * before it fills the message list.
 */
#include "startup/MainForm.h"

#include "core/Desktop.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "messages/MessageList.h"
#include "startup/Program.h"

namespace pellucid {

// Only a reference to the program is kept, so it must outlive the form.
MainForm::MainForm(Program& program) : gridMessages(messageListColumns()), program_(program) {}

bool MainForm::Form_Load() {
    Program& p = program_;
    auto handler = FailureHandler::errorBox(p.os.person, ProcedureName::ofForm("Form_Load", "frmMain"));
    std::string path;
    handler.step([&] { path = GenerateNewLogFileName(p); });
    handler.step([&] { WriteLogHeader(p, path); });
    handler.step([&] { ReopenLogFile(p); });
    handler.step([&] { WriteLog(p, "Fetching Halvo version", false); });
    handler.step([&] { p.gServerVersion = getVersion(p.os.registry, p.os.person); });
    handler.step([&] { WriteLog(p, "Halvo version=" + p.gServerVersion.strVersion, false); });
    // If reading the version failed, the test judges whatever gServerVersion held before. Leaving
    // here comes before the connection string is set and the list is filled.
    if (!(bIsVersionGreaterThanOrEqualTo(p.gServerVersion, 4, 0, 5, 0) || p.gServerVersion.bIsQRM)) {
        p.os.person.showMessage(kVersionGateMessage);
        return false;
    }
    p.gConnectionString = kConnectionString;
    RefreshMessageList();
    handler.step([&] { gridMessages.SetCurrentRow(0); });
    return true;
}

void MainForm::cmdExit_Click() { program_.os.desktop.endProgram(); }

void MainForm::mnuExit_Click() { program_.os.desktop.endProgram(); }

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

// The qualified name picks the free function; unqualified, the lookup would stop at this member,
// which takes no arguments.
void MainForm::RefreshMessageList() { pellucid::RefreshMessageList(program_, gridMessages); }

}  // namespace pellucid
