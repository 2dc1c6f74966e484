#pragma once

#include <functional>
#include <string>
#include <utility>

#include "core/Failure.h"

namespace pellucid {

class Person;

// Where a procedure lives, as its failure reports name it: "... in procedure P of Form F" or "of Module M".
struct ProcedureName {
    enum class Kind { Form, Module };
    std::string procedure;
    Kind kind;
    std::string owner;

    static ProcedureName ofForm(std::string procedure, std::string form) {
        return {std::move(procedure), Kind::Form, std::move(form)};
    }
    static ProcedureName ofModule(std::string procedure, std::string module) {
        return {std::move(procedure), Kind::Module, std::move(module)};
    }
    std::string where() const;  // "in procedure P of Form F"
};

// The one failure handler of a procedure: it runs each step, reports a failure in the procedure's own form
// and lets the procedure go on with its next step. A failing condition counts as true.
class FailureHandler {
  public:
    using Report = std::function<void(const Failure&)>;

    explicit FailureHandler(Report report) : report_(std::move(report)) {}

    // "Error N (description) in procedure P of Form F" in an OK-only message box.
    static FailureHandler errorBox(Person& person, ProcedureName name);
    // "(error):N (description) in procedure P of Module M" in an OK-only message box.
    static FailureHandler errorColonBox(Person& person, ProcedureName name);
    // Any other report: the text is made by `format` and handed to `sink` (a log line, say).
    static FailureHandler custom(std::function<std::string(const Failure&)> format,
                                 std::function<void(const std::string&)> sink);
    // Failures are skipped without a word.
    static FailureHandler silent();

    // Runs one step; returns false when it failed (and was reported).
    template <class Step>
    bool step(Step&& body) {
        try {
            std::forward<Step>(body)();
            return true;
        } catch (...) {
            reportCurrent();
            return false;
        }
    }

    // Runs a step that yields a value: its value, or `fallback` when it failed (and was reported).
    template <class T, class Step>
    T value(T fallback, Step&& body) {
        try {
            return std::forward<Step>(body)();
        } catch (...) {
            reportCurrent();
            return fallback;
        }
    }

    // Tests a condition; a condition that fails to evaluate is reported and counts as true.
    template <class Condition>
    bool test(Condition&& condition) {
        try {
            return static_cast<bool>(std::forward<Condition>(condition)());
        } catch (...) {
            reportCurrent();
            return true;
        }
    }

    void report(const Failure& failure) const;

  private:
    void reportCurrent() const;

    Report report_;
};

// "Error N (description) in procedure P of Form F", the program's usual failure text.
std::string errorText(const Failure& failure, const ProcedureName& name);
// "(error):N (description) in procedure P of Module M", the form of the start-up modules.
std::string errorColonText(const Failure& failure, const ProcedureName& name);

}  // namespace pellucid
