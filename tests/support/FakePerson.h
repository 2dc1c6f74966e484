#pragma once

#include <algorithm>
#include <deque>
#include <functional>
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
    std::string chooseFileToOpen(const OpenFileRequest& request) override {
        fileRequests.push_back(request);
        if (files.empty()) return "";
        std::string file = files.front();
        files.pop_front();
        return file;
    }
    void letEventsRun() override {
        ++eventRuns;
        // A copy runs: what the person does may end with replacing it (a test that is done clears it from
        // inside the events it lets run), which must not free the code that is running.
        if (!duringEvents) return;
        const std::function<void()> during = duringEvents;
        during();
    }
    void setWaitPointer(bool on) override { waitPointer = on; }

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::vector<OpenFileRequest> fileRequests;
    std::deque<std::string> files;       // the open-file dialog's answers; none left: cancelled
    std::function<void()> duringEvents;  // what the person does while window events run
    int eventRuns = 0;
    bool waitPointer = false;
};

// Whether any of the texts that were said holds `text`.
inline bool anySays(const std::vector<std::string>& said, const std::string& text) {
    return std::any_of(said.begin(), said.end(),
                       [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

}  // namespace pellucid::testing
