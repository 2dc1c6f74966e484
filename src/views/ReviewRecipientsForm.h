#pragma once

#include <string>
#include <vector>

#include "forms/Form.h"

namespace pellucid {

class Program;
struct Family;

// The recipient review: every subscriber a broadcast message is addressed to, and whether each has heard
// it. Read-only; the list is filled once, when the window loads.
class ReviewRecipientsForm : public Form {
  public:
    explicit ReviewRecipientsForm(Program& program);

    // The message under review; set by the main window before it shows the window, kept after it closed.
    std::string strBroadcastMessageObjectID;

    GridControl gridRecipients;
    Button cmdExit;

    void UpdateRecipientsList_4x();
    void UpdateRecipientsList_QRM();
    void cmdExit_Click();

  protected:
    void Form_Load() override;
    void Form_Resize(const TwipsSize& outer, bool minimized) override;

  private:
    void fillRecipients(const char* procedure, const Family& family);

    Program& program_;
};

// The recipient grid as the window's design lays it out.
std::vector<GridColumn> recipientListColumns();

inline constexpr const char* kNoMessageObjectIdMessage =
    "No MessageObjectID value passed into recipientst list routine.";
inline constexpr int kRecipientsMinimumWidth = 5000;
inline constexpr int kRecipientsMinimumHeight = 2100;

}  // namespace pellucid
