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

    void cmbBrowse_Click();
    void cmdSearch_Click();
    void cmdInsert_Click();
    void chkNoStartDate_Click();
    void chkNoEndDate_Click();
    void MyFinalExit();

  protected:
    void Form_Load() override;

  private:
    Program& program_;
    std::function<void()> showHelp_;
    std::function<void()> showAbout_;
};

}  // namespace pellucid
