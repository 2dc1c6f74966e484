/*
 * Runs the dialog that gathers a WAV file, an owner and optional dates, and stores them as a
 * broadcast message. Form_Load resets the fields, the browse and search handlers fill them, and
 * cmdInsert_Click checks them, copies them into a NewMessage, logs them and calls the function for
 * the server's family. A ticked box goes with a disabled picker, and the two must stay in step,
 * because the checks read the picker and the message reads the box. While storing_ is set, the
 * close box does nothing.
 */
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
constexpr const char* kSendNewForm = "frmSendNew";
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
    // A path that cannot be examined counts as no file, as the error goes into the code instead of
    // being thrown. A folder is refused as well.
    return std::filesystem::is_regular_file(pathFromUtf8(path), ignored);
}
}  // namespace

SendNewForm::SendNewForm(Program& program, std::function<void()> showHelp, std::function<void()> showAbout)
    : Form(kSendNewForm, program.platform.person, program.gate),
      Frame1(*this, "Frame1", "WAV file to insert as a broadcast message:", {30, 150, 5925, 645}),
      txtMessagePath(*this, "txtMessagePath", {60, 270, 4935, 285}, &Frame1),
      cmbBrowse(*this, "cmbBrowse", "Browse...", {5040, 240, 825, 345}, &Frame1),
      Frame2(*this, "Frame2", "Date Ranges", {60, 900, 5895, 1395}),
      Label1(*this, "Label1", "Start Date:", {120, 330, 825, 195}, &Frame2),
      chkNoStartDate(*this, "chkNoStartDate", "Immediate", {480, 630, 1365, 195}, &Frame2),
      dateStart(*this, "dateStart", {480, 960, 1365, 285}, &Frame2),
      Label2(*this, "Label2", "End Date:", {3120, 330, 825, 195}, &Frame2),
      chkNoEndDate(*this, "chkNoEndDate", "No end date", {3480, 630, 1365, 195}, &Frame2),
      dateEnd(*this, "dateEnd", {3480, 960, 1365, 285}, &Frame2),
      frameSubscriber(*this, "frameSubscriber", "Subscriber to \"own\" the message", {60, 2400, 5895, 735}),
      txtSubscriberDisplayName(*this, "txtSubscriberDisplayName", {120, 300, 4695, 285}, &frameSubscriber),
      cmdSearch(*this, "cmdSearch", "browse...", {4860, 300, 975, 315}, &frameSubscriber),
      txtSubscriberObjectID(*this, "txtSubscriberObjectID", {2580, 3360, 375, 285}),
      cmdInsert(*this, "cmdInsert", "&Insert", {60, 3330, 1035, 495}),
      cmdExit(*this, "cmdExit", "E&xit", {4920, 3330, 1035, 495}),
      mnuExit(*this, "mnuExit", "Exit"),
      mnuFile(*this, "mnuFile", "File", {&mnuExit}),
      mnuHelp(*this, "mnuHelp", "Help"),
      mnuSeparator(*this, "mnuSeparator", "-"),
      mnuAbout(*this, "mnuAbout", "About"),
      mnuTopHelp(*this, "mnuTopHelp", "Help", {&mnuHelp, &mnuSeparator, &mnuAbout}),
      program_(program),
      showHelp_(std::move(showHelp)),
      showAbout_(std::move(showAbout)) {
    caption = "Send New Broadcast Message";
    clientSize = {6015, 3870};
    // Typing is shut out, so a path comes in by way of the browse checks, and the name shown stays
    // paired with the hidden object id.
    txtMessagePath.readOnly = true;
    txtSubscriberDisplayName.readOnly = true;
    txtSubscriberObjectID.visible = false;
    const std::string dateFormat = datePickerFormat(program.platform.regional);
    dateStart.format = dateFormat;
    dateEnd.format = dateFormat;
    menus = {&mnuFile, &mnuTopHelp};
    // The members are asked, because the parameters have been moved from by now. An empty callback
    // leaves its menu item disabled.
    mnuHelp.enabled = static_cast<bool>(showHelp_);
    mnuAbout.enabled = static_cast<bool>(showAbout_);
    // The boxes and pickers are named by the frame or label that the window shows for each.
    txtMessagePath.label = &Frame1;
    dateStart.label = &Label1;
    dateEnd.label = &Label2;
    txtSubscriberDisplayName.label = &frameSubscriber;

    cmbBrowse.onClick("cmbBrowse_Click", [this] { cmbBrowse_Click(); });
    cmdSearch.onClick("cmdSearch_Click", [this] { cmdSearch_Click(); });
    cmdInsert.onClick("cmdInsert_Click", [this] { cmdInsert_Click(); });
    chkNoStartDate.onClick("chkNoStartDate_Click", [this] { chkNoStartDate_Click(); });
    chkNoEndDate.onClick("chkNoEndDate_Click", [this] { chkNoEndDate_Click(); });
    cmdExit.onClick("cmdExit_Click", [this] { MyFinalExit(); });
    mnuExit.onClick("mnuExit_Click", [this] { MyFinalExit(); });
    mnuHelp.onClick("mnuHelp_Click", [this] {
        if (showHelp_) showHelp_();
    });
    mnuAbout.onClick("mnuAbout_Click", [this] {
        if (showAbout_) showAbout_();
    });
}

void SendNewForm::Form_Load() {
    auto handler = FailureHandler::errorBox(person(), ProcedureName::ofForm("Form_Load", kSendNewForm));
    // Every showing starts from the design: no file, no owner, both boxes ticked and their pickers off.
    for (TextBox* box : {&txtMessagePath, &txtSubscriberDisplayName, &txtSubscriberObjectID})
        box->text.clear();
    for (CheckBox* box : {&chkNoStartDate, &chkNoEndDate}) box->ticked = true;
    // The end picker's earliest moment is read first, so it is never later than the start picker's.
    for (DatePicker* date : {&dateEnd, &dateStart}) {
        // Each picker has a step of its own, so that a failure with one still leaves the other to
        // be set.
        handler.step([&] {
            date->enabled = false;
            date->minDate = program_.platform.clock.now();
            // Taken from minDate and not from a second clock reading, so the date starts exactly
            // on the earliest moment allowed.
            date->date = date->minDate;
        });
    }
}

// Only the enabled state changes: the date picked earlier stays and counts again once the box is
// unticked.
void SendNewForm::chkNoStartDate_Click() { dateStart.enabled = !chkNoStartDate.ticked; }

void SendNewForm::chkNoEndDate_Click() { dateEnd.enabled = !chkNoEndDate.ticked; }

void SendNewForm::cmbBrowse_Click() {
    TextBox& path = txtMessagePath;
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
        // Code points are counted, not bytes, and the extension is included: "greeting.wav" counts
        // 12, and an accented letter stored in two bytes counts once. A name of 25 passes, one of
        // 26 is refused.
        if (decodeUtf8(utf8Of(pathFromUtf8(chosen).filename())).size() > kLongestFileName) {
            person().showMessage(kFileNameTooLong);
            path.text.clear();
            return;
        }
        path.text = chosen;
    } catch (...) {
        // A failure on the way, even in the dialog itself, quietly brings back the earlier path,
        // whereas a refused file clears it.
        path.text = before;
    }
}

void SendNewForm::cmdSearch_Click() {
    SubscriberSearchForm search(program_);
    program_.platform.windows.showModal(search);
    // Display name and object id are replaced together or not at all, so a cancelled search keeps
    // the earlier owner whole.
    if (search.bCancelHit) return;
    txtSubscriberDisplayName.text = search.strDisplayName;
    txtSubscriberObjectID.text = search.strObjectID;
}

// The first check that fails shows its message and leaves the form open for correction. Once the
// checks have passed, the form goes on to close whether or not the message could be stored.
void SendNewForm::cmdInsert_Click() {
    Program& p = program_;
    Person& who = person();
    auto handler = FailureHandler::errorBox(who, ProcedureName::ofForm("cmdInsert_Click", kSendNewForm));
    const DatePicker& start = dateStart;
    const DatePicker& end = dateEnd;

    if (txtMessagePath.text.empty()) {
        who.showMessage(kNoFile);
        return;
    }
    if (txtSubscriberObjectID.text.empty()) {
        who.showMessage(kNoOwner);
        return;
    }
    // The dates are compared only when both pickers are in use; an end equal to the start is
    // refused too.
    if (start.enabled && end.enabled && end.date <= start.date) {
        who.showMessage(kEndBeforeStart);
        return;
    }
    // With an immediate start there is no start date to compare with, so this is then the one
    // check on the end date.
    if (handler.test([&] { return end.enabled && end.date < p.platform.clock.now(); })) {
        who.showMessage(kEndBeforeToday);
        return;
    }

    // What was checked is what is logged and stored, whatever the window does while the log is written.
    NewMessage message;
    message.wavPath = txtMessagePath.text;
    message.ownerId = txtSubscriberObjectID.text;
    // A ticked box leaves the optional empty, and the storing functions then omit that parameter
    // altogether.
    if (!chkNoStartDate.ticked) message.start = start.date;
    if (!chkNoEndDate.ticked) message.end = end.date;
    const std::string owner = txtSubscriberDisplayName.text;
    // From here on Form_CloseBox ignores the close box, so the form is not unloaded from there in
    // the middle of storing.
    storing_ = true;
    // Clears the flag however the function is left, also by an exception. It refers to a member
    // and runs after MyFinalExit, so the form object must outlive its own unloading.
    struct Stored {
        bool& storing;
        ~Stored() { storing = false; }
    } stored{storing_};
    // The pointer is changed in a separate step, so that a failure there does not keep the message
    // from being stored.
    handler.step([&] { who.setWaitPointer(true); });
    const std::string indent(8, ' ');
    WriteLog(p, "", false);
    WriteLog(p, " Adding new broadcast message", true);
    WriteLog(p, indent + "WAV File Path=" + message.wavPath, false);
    WriteLog(p, indent + "Owner = " + owner, false);
    // Formatting a date can fail; in a step of its own that costs this log line and not the ones
    // after it.
    handler.step([&] {
        WriteLog(p,
                 indent + (message.end ? "End date = " + generalDate(p.platform.regional, *message.end)
                                       : "No end date"),
                 false);
    });
    handler.step([&] {
        WriteLog(p,
                 indent + (message.start ? "Start date = " + generalDate(p.platform.regional, *message.start)
                                         : "No start date"),
                 false);
    });
    ReopenLogFile(p);
    // The step keeps a failure in storing from skipping the pointer reset and the exit below.
    handler.step([&] {
        if (p.gServerVersion.bIsQRM)
            AddBroadcastMessage_QRM(p, message);
        else
            AddBroadcastMessage_4x(p, message);
    });
    handler.step([&] { who.setWaitPointer(false); });
    // storing_ is still set here, which does not hold up the exit: MyFinalExit unloads directly
    // and does not ask the flag.
    MyFinalExit();
}

void SendNewForm::Form_CloseBox() {
    if (!storing_) Unload();
}

// Shared by the Exit button, the Exit menu item and a finished insert. The silent handler takes a
// failure in unloading, so none of them puts up an error box for it.
void SendNewForm::MyFinalExit() {
    FailureHandler::silent().step([&] { Unload(); });
}

}  // namespace pellucid
