#pragma once

#include <string>

namespace pellucid {

// Everything the core asks of the person at the screen. The window layer implements it with real
// message boxes; tests answer in their place.
class Person {
public:
    virtual ~Person() = default;

    // A message box with an OK button only; returns when it has been closed.
    virtual void showMessage(const std::string& text) = 0;
    // A message box with Yes and No; true for Yes.
    virtual bool askYesNo(const std::string& text) = 0;
    // Lets queued window events (repaints, resizes) be handled before the caller goes on.
    virtual void letEventsRun() = 0;
    // The hourglass pointer on (true) or the default pointer back (false).
    virtual void setWaitPointer(bool on) = 0;
};

}  // namespace pellucid
