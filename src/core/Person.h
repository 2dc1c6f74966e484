#pragma once

#include <string>

namespace pellucid {

// What the open-file dialog is opened with.
struct OpenFileRequest {
    std::string title;
    std::string fileName;       // what the name box starts with, e.g. "*.wav"
    std::string filter;         // the pattern of the files listed, e.g. "*.wav"
    std::string initialFolder;  // empty: the system's usual starting folder
};

// Everything the core asks of the person at the screen. The window layer implements it with real
// message boxes and dialogs; tests answer in their place.
class Person {
  public:
    virtual ~Person() = default;

    // A message box with an OK button only; returns when it has been closed. It warns: of a failure, of an
    // input refused or of a choice missing, as a screen reader says with its text.
    virtual void showMessage(const std::string& text) = 0;
    // The same box, that informs: a command is done. It looks like any other; a screen reader says which.
    virtual void showInformation(const std::string& text) { showMessage(text); }
    // A message box with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // The open-file dialog: the full path of the file chosen, or empty text when the person cancelled.
    virtual std::string chooseFileToOpen(const OpenFileRequest& request) = 0;
    // Lets pending window events (repaints, resizes, clicks) be handled before the caller goes on.
    virtual void letEventsRun() = 0;
    // The hourglass pointer on (true) or the default pointer back (false).
    virtual void setWaitPointer(bool on) = 0;
};

}  // namespace pellucid
