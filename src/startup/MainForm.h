#pragma once

#include "platform/Grid.h"

namespace pellucid {

class Program;

// The main window's logic: start-up, the message list and the commands that end or refresh the run.
class MainForm {
public:
    explicit MainForm(Program& program);

    Grid gridMessages;

    // The start-up sequence. False when the program is to end without showing its window.
    bool Form_Load();

    void cmdExit_Click();
    void mnuExit_Click();
    void mnuRefresh_Click();
    void mnuViewLogs_Click();

    void RefreshMessageList();

private:
    Program& program_;
};

inline constexpr const char* kVersionGateMessage =
    "This tool only runs on Halvo 4.0(5) or later or Halvo Quorum 1.1 or later";

}  // namespace pellucid
