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

    // Store the message: copy the WAV file into the stream-files folder and register it on the server.
    void AddBroadcastMessage_4x(const std::string& strPath, bool bNoStartDate, const DateTime& startDate,
                                bool bNoEndDate, const DateTime& endDate);
    void AddBroadcastMessage_QRM(const std::string& strPath, bool bNoStartDate, const DateTime& startDate,
                                 bool bNoEndDate, const DateTime& endDate);

  protected:
    void Form_Load() override;

  private:
    Program& program_;
    std::function<void()> showHelp_;
    std::function<void()> showAbout_;
};

inline constexpr const char* kMessageAdded = "Message added";

}  // namespace pellucid
