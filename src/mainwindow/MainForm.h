#pragma once

#include <memory>

#include "about/AboutForm.h"
#include "about/HelpForm.h"
#include "forms/Form.h"
#include "views/ReviewRecipientsForm.h"

namespace pellucid {

class Program;

// The main window: start-up, the message list, and the commands of its buttons and menus.
class MainForm : public Form {
  public:
    explicit MainForm(Program& program);

    Label lblPendingMessages;
    GridControl gridMessages;
    Button cmdDeleteMessage;
    Button cmdReviewRecipients;
    Button cmdAddNew;
    Button cmdListen;
    Button cmdExit;

    MenuItem mnuRefresh;
    MenuItem seperator2;
    MenuItem mnuViewLogs;
    MenuItem seperator3;
    MenuItem mnuExit;
    MenuItem mnuFile;
    MenuItem mnuAbout;
    MenuItem seperator;
    MenuItem mnuHelp;
    MenuItem mnuMainHelp;

    // The windows it opens that keep their state between showings.
    ReviewRecipientsForm frmReviewRecipients;
    AboutForm frmAbout;
    HelpForm frmHelp;

    // The start-up sequence, the list's first fill included. False when the program is to end without
    // showing its window.
    bool startUp();
    // The same in two parts, so that the window shows, and paints, while its list is first filled: the load
    // (false when the program is to end), then, once the window is shown, the first fill, as a command (the
    // gate shut).
    bool loadForShowing();
    void fillListAtStart();

    void cmdAddNew_Click();
    void cmdExit_Click();
    void cmdReviewRecipients_Click();
    void mnuAbout_Click();
    void mnuHelp_Click();
    void mnuExit_Click();
    void mnuRefresh_Click();
    void mnuViewLogs_Click();

    void RefreshMessageList();

    // Changes that the server completed after the program had reported them as failed (given up at their
    // limit, or cancelled): each is named in the run log, and the list is refilled from the server, once no
    // command runs. Called on the window's thread when such news comes, and when a command ends.
    void takeLateChanges();

    ~MainForm() override;

  protected:
    void Form_Load() override;
    void Form_Resize(const TwipsSize& outer, bool minimized) override;
    // Closing the main window ends the program, as Exit does.
    void Form_CloseBox() override;

    Program& program_;

  private:
    // Ends the program at once; a statement that runs is cancelled first, so that the server is not left
    // waiting on it.
    void endProgram();

    bool refused_ = false;
    bool refillAtStart_ = false;   // set by the load, done by fillListAtStart
    bool lateChangesDue_ = false;  // news came while a command ran
    // While the form lives; a task posted to the window's thread looks at it before it touches the form.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline constexpr const char* kVersionGateMessage =
    "This tool only runs on Halvo 4.0(5) or later or Halvo Quorum 1.1 or later";

}  // namespace pellucid
