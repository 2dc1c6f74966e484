#include "create/SendNewForm.h"

#include <filesystem>
#include <system_error>

#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "core/Text.h"
#include "create/NewMessage.h"
#include "program/Program.h"
#include "views/SubscriberSearchForm.h"

namespace pellucid {

namespace {
constexpr const char* kFormName = "frmSendNew";
constexpr std::size_t kLongestFileName = 25;

constexpr const char* kCouldNotOpen = "Error, file could not be opened!";
constexpr const char* kFileNameTooLong =
    "The file name must be 25 characters long or less.  Please rename the file using a shorter file name.";
constexpr const char* kNoFile = "You must first select a WAV file to insert as a broadcast message.";
constexpr const char* kNoOwner = "You must first select a subscriber to act as the 'owner' of the message.";
constexpr const char* kEndBeforeStart = "The end date must be later than the start date";
constexpr const char* kEndBeforeToday = "The end date must be later than today";

#ifdef _WIN32
constexpr const char* kBrowseFolder = "c:\\";
#else
constexpr const char* kBrowseFolder = "";  // the system's usual starting folder
#endif

bool isFile(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(pathFromUtf8(path), ignored);
}
}  // namespace

SendNewForm::SendNewForm(Program& program, std::function<void()> showHelp, std::function<void()> showAbout)
    : Form(kFormName, program.os.person, program.gate),
      program_(program),
      showHelp_(std::move(showHelp)),
      showAbout_(std::move(showAbout)) {
    caption = "Send New Broadcast Message";
    clientSize = {6015, 3870};
    addControl("Frame1", ControlKind::Frame,
               "WAV file to insert as a broadcast message:", {30, 150, 5925, 645});
    addControl("txtMessagePath", ControlKind::TextBox, "", {60, 270, 4935, 285}, "Frame1").readOnly = true;
    addControl("cmbBrowse", ControlKind::Button, "Browse...", {5040, 240, 825, 345}, "Frame1");
    addControl("Frame2", ControlKind::Frame, "Date Ranges", {60, 900, 5895, 1395});
    addControl("Label1", ControlKind::Label, "Start Date:", {120, 330, 825, 195}, "Frame2");
    addControl("chkNoStartDate", ControlKind::CheckBox, "Immediate", {480, 630, 1365, 195}, "Frame2");
    addControl("dateStart", ControlKind::DatePicker, "", {480, 960, 1365, 285}, "Frame2");
    addControl("Label2", ControlKind::Label, "End Date:", {3120, 330, 825, 195}, "Frame2");
    addControl("chkNoEndDate", ControlKind::CheckBox, "No end date", {3480, 630, 1365, 195}, "Frame2");
    addControl("dateEnd", ControlKind::DatePicker, "", {3480, 960, 1365, 285}, "Frame2");
    addControl("frameSubscriber", ControlKind::Frame, "Subscriber to \"own\" the message",
               {60, 2400, 5895, 735});
    addControl("txtSubscriberDisplayName", ControlKind::TextBox, "", {120, 300, 4695, 285}, "frameSubscriber")
        .readOnly = true;
    addControl("cmdSearch", ControlKind::Button, "browse...", {4860, 300, 975, 315}, "frameSubscriber");
    addControl("txtSubscriberObjectID", ControlKind::TextBox, "", {2580, 3360, 375, 285}).visible = false;
    addControl("cmdInsert", ControlKind::Button, "&Insert", {60, 3330, 1035, 495});
    addControl("cmdExit", ControlKind::Button, "E&xit", {4920, 3330, 1035, 495});

    menus = {
        {"mnuFile", "File", true, {{"mnuExit", "Exit", true, {}}}},
        {"mnuTopHelp",
         "Help",
         true,
         {{"mnuHelp", "Help", static_cast<bool>(showHelp_), {}},
          {"mnuSeparator", "-", true, {}},
          {"mnuAbout", "About", static_cast<bool>(showAbout_), {}}}},
    };

    on("cmbBrowse", "cmbBrowse_Click", [this] { cmbBrowse_Click(); });
    on("cmdSearch", "cmdSearch_Click", [this] { cmdSearch_Click(); });
    on("cmdInsert", "cmdInsert_Click", [this] { cmdInsert_Click(); });
    on("chkNoStartDate", "chkNoStartDate_Click", [this] { chkNoStartDate_Click(); });
    on("chkNoEndDate", "chkNoEndDate_Click", [this] { chkNoEndDate_Click(); });
    on("cmdExit", "cmdExit_Click", [this] { MyFinalExit(); });
    on("mnuExit", "mnuExit_Click", [this] { MyFinalExit(); });
    on("mnuHelp", "mnuHelp_Click", [this] {
        if (showHelp_) showHelp_();
    });
    on("mnuAbout", "mnuAbout_Click", [this] {
        if (showAbout_) showAbout_();
    });
}

void SendNewForm::Form_Load() {
    auto handler = FailureHandler::errorBox(person(), ProcedureName::ofForm("Form_Load", kFormName));
    // Every showing starts from the design: no file, no owner, both boxes ticked and their pickers off.
    for (const char* box : {"txtMessagePath", "txtSubscriberDisplayName", "txtSubscriberObjectID"})
        handler.step([&] { control(box).text.clear(); });
    for (const char* box : {"chkNoStartDate", "chkNoEndDate"}) handler.step([&] { control(box).value = 1; });
    // The end picker's earliest moment is read first, so it is never later than the start picker's.
    for (const char* picker : {"dateEnd", "dateStart"}) {
        handler.step([&] {
            Control& date = control(picker);
            date.enabled = false;
            date.minDate = program_.os.clock.now();
            date.date = date.minDate;
        });
    }
}

void SendNewForm::chkNoStartDate_Click() {
    control("dateStart").enabled = control("chkNoStartDate").value == 0;
}

void SendNewForm::chkNoEndDate_Click() { control("dateEnd").enabled = control("chkNoEndDate").value == 0; }

void SendNewForm::cmbBrowse_Click() {
    Control& path = control("txtMessagePath");
    const std::string before = path.text;
    try {
        const std::string chosen =
            person().chooseFileToOpen({"Select WAV File", "*.wav", "*.wav", kBrowseFolder});
        // A cancelled dialog leaves the earlier choice as it was.
        if (chosen.empty()) return;
        if (!isFile(chosen)) {
            person().showMessage(kCouldNotOpen);
            path.text.clear();
            return;
        }
        if (decodeUtf8(utf8Of(pathFromUtf8(chosen).filename())).size() > kLongestFileName) {
            person().showMessage(kFileNameTooLong);
            path.text.clear();
            return;
        }
        path.text = chosen;
    } catch (...) {
        path.text = before;
    }
}

void SendNewForm::cmdSearch_Click() {
    SubscriberSearchForm search(program_);
    program_.os.windows.showModal(search);
    if (search.bCancelHit) return;
    control("txtSubscriberDisplayName").text = search.strDisplayName;
    control("txtSubscriberObjectID").text = search.strObjectID;
}

void SendNewForm::cmdInsert_Click() {
    Program& p = program_;
    Person& who = person();
    auto handler = FailureHandler::errorBox(who, ProcedureName::ofForm("cmdInsert_Click", kFormName));
    const Control& start = control("dateStart");
    const Control& end = control("dateEnd");

    if (handler.test([&] { return control("txtMessagePath").text.empty(); })) {
        who.showMessage(kNoFile);
        return;
    }
    if (handler.test([&] { return control("txtSubscriberObjectID").text.empty(); })) {
        who.showMessage(kNoOwner);
        return;
    }
    if (handler.test([&] { return start.enabled && end.enabled && end.date <= start.date; })) {
        who.showMessage(kEndBeforeStart);
        return;
    }
    if (handler.test([&] { return end.enabled && end.date < p.os.clock.now(); })) {
        who.showMessage(kEndBeforeToday);
        return;
    }

    // What was checked is what is logged and stored, whatever the window does while the log is written.
    NewMessage message;
    std::string owner;
    handler.step([&] {
        message.wavPath = control("txtMessagePath").text;
        message.ownerId = control("txtSubscriberObjectID").text;
        if (control("chkNoStartDate").value == 0) message.start = start.date;
        if (control("chkNoEndDate").value == 0) message.end = end.date;
        owner = control("txtSubscriberDisplayName").text;
    });
    handler.step([&] { who.setWaitPointer(true); });
    const std::string indent(8, ' ');
    handler.step([&] { WriteLog(p, "", false); });
    handler.step([&] { WriteLog(p, " Adding new broadcast message", true); });
    handler.step([&] { WriteLog(p, indent + "WAV File Path=" + message.wavPath, false); });
    handler.step([&] { WriteLog(p, indent + "Owner = " + owner, false); });
    handler.step([&] {
        WriteLog(
            p,
            indent + (message.end ? "End date = " + generalDate(p.os.regional, *message.end) : "No end date"),
            false);
    });
    handler.step([&] {
        WriteLog(p,
                 indent + (message.start ? "Start date = " + generalDate(p.os.regional, *message.start)
                                         : "No start date"),
                 false);
    });
    handler.step([&] { ReopenLogFile(p); });
    handler.step([&] {
        if (p.gServerVersion.bIsQRM)
            AddBroadcastMessage_QRM(p, message);
        else
            AddBroadcastMessage_4x(p, message);
    });
    handler.step([&] { who.setWaitPointer(false); });
    MyFinalExit();
}

void SendNewForm::MyFinalExit() {
    FailureHandler::silent().step([&] { Unload(); });
}

}  // namespace pellucid
