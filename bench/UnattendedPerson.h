#pragma once

// The person of a program that a benchmark starts in a process of its own: message boxes are not shown
// (nobody is there to close them), while events and the wait pointer go to the front end's own person.
#include <string>

#include "core/Person.h"

namespace bench {

template <class FrontEndPerson>
struct UnattendedPerson : pellucid::Person {
    void showMessage(const std::string&) override {}
    bool askYesNo(const std::string&) override { return false; }
    std::string chooseFileToOpen(const pellucid::OpenFileRequest&) override { return ""; }
    void letEventsRun() override { frontEnd.letEventsRun(); }
    void setWaitPointer(bool on) override { frontEnd.setWaitPointer(on); }
    FrontEndPerson frontEnd;
};

}  // namespace bench
