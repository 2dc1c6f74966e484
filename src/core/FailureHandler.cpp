/*
 * Builds the reporters that differ in wording and destination, and runs them. A caught exception
 * goes through reportCurrent, which turns it into a Failure, and then report, which calls the
 * stored function.
 */
#include "core/FailureHandler.h"

#include "core/Person.h"

namespace pellucid {

std::string ProcedureName::where() const {
    return "in procedure " + procedure + (kind == Kind::Form ? " of Form " : " of Module ") + owner;
}

std::string errorText(const Failure& failure, const ProcedureName& name) {
    return "Error " + std::to_string(failure.number()) + " (" + failure.description() + ") " + name.where();
}

std::string errorColonText(const Failure& failure, const ProcedureName& name) {
    return "(error):" + std::to_string(failure.number()) + " (" + failure.description() + ") " + name.where();
}

FailureHandler FailureHandler::errorBox(Person& person, ProcedureName name) {
    // The name is moved into the handler, but the person is held by reference and must outlive the
    // handler and its copies.
    return FailureHandler([&person, name = std::move(name)](const Failure& failure) {
        person.showMessage(errorText(failure, name));
    });
}

FailureHandler FailureHandler::errorColonBox(Person& person, ProcedureName name) {
    return FailureHandler([&person, name = std::move(name)](const Failure& failure) {
        person.showMessage(errorColonText(failure, name));
    });
}

FailureHandler FailureHandler::custom(std::function<std::string(const Failure&)> format,
                                      std::function<void(const std::string&)> sink) {
    // Both functions run inside report's try block, so an exception from the formatting or from
    // the sink is dropped there.
    return FailureHandler([format = std::move(format), sink = std::move(sink)](const Failure& failure) {
        sink(format(failure));
    });
}

FailureHandler FailureHandler::silent() {
    return FailureHandler([](const Failure&) {});
}

void FailureHandler::report(const Failure& failure) const {
    // A report that itself fails must not take the procedure down.
    try {
        report_(failure);
    } catch (...) {
    }
}

// Must be called from within a catch block, as the header's templates do; elsewhere there is no
// current exception to convert.
void FailureHandler::reportCurrent() const { report(asFailure(std::current_exception())); }

}  // namespace pellucid
