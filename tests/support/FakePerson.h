#pragma once

#include <deque>
#include <string>
#include <vector>

#include "core/Person.h"

namespace pellucid::testing {

// Stands in for the person at the screen: records every message and answers questions from a script.
class FakePerson : public Person {
public:
    void showMessage(const std::string& text) override { messages.push_back(text); }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        const bool answer = answers.front();
        answers.pop_front();
        return answer;
    }
    void letEventsRun() override { ++eventRuns; }
    void setWaitPointer(bool on) override { waitPointer = on; }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    int eventRuns = 0;
    bool waitPointer = false;
};

}  // namespace pellucid::testing
