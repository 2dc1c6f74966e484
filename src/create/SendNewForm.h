#pragma once

#include <functional>
#include <string>

#include "core/DateTime.h"
#include "forms/Form.h"

namespace pellucid {

class Program;

// The new-message dialog: a WAV file, the subscriber who owns the message and an optional date range.
// Insert checks them, logs the request and stores the message on the server's family.
class SendNewForm : public Form {
  public:
    // `showHelp` and `showAbout` open the help and the about box; while one is empty its menu item is off.
    SendNewForm(Program& program, std::function<void()> showHelp = {}, std::function<void()> showAbout = {});

    Frame Frame1;
    TextBox txtMessagePath;
    Button cmbBrowse;
    Frame Frame2;
    Label Label1;
    CheckBox chkNoStartDate;
    DatePicker dateStart;
    Label Label2;
    CheckBox chkNoEndDate;
    DatePicker dateEnd;
    Frame frameSubscriber;
    TextBox txtSubscriberDisplayName;
    Button cmdSearch;
    TextBox txtSubscriberObjectID;
    Button cmdInsert;
    Button cmdExit;

    MenuItem mnuExit;
    MenuItem mnuFile;
    MenuItem mnuHelp;
    MenuItem mnuSeparator;
    MenuItem mnuAbout;
    MenuItem mnuTopHelp;

    void cmbBrowse_Click();
    void cmdSearch_Click();
    void cmdInsert_Click();
    void chkNoStartDate_Click();
    void chkNoEndDate_Click();
    void MyFinalExit();

  protected:
    void Form_Load() override;
    // While Insert stores the message the window stays: closed then, the person would never learn whether
    // the message was stored.
    void Form_CloseBox() override;

  private:
    Program& program_;
    bool storing_ = false;
    std::function<void()> showHelp_;
    std::function<void()> showAbout_;
};

}  // namespace pellucid
