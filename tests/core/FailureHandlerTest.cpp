/*
 * Checks how a failure handler runs pieces of a procedure one by one: a piece that throws is
 * reported to the person as one message and the next piece still runs. The handler is made with
 * the person and the procedure's name, which together with the error's number and text form the
 * message. Steps, conditions and values differ only in what the caller gets back after a failure.
 */
#include "core/FailureHandler.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/FakePerson.h"

namespace pellucid {
namespace {

TEST(FailureHandler, ReportsInTheProcedureFormAndGoesOn) {
    testing::FakePerson person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofForm("Form_Load", "frmMain"));
    std::vector<int> ran;
    handler.step([&] { ran.push_back(1); });
    handler.step([&] { throw Failure(91, "Object variable not set"); });
    handler.step([&] { ran.push_back(3); });
    // The second step threw before it could record anything, and the third ran all the same.
    EXPECT_EQ(ran, (std::vector<int>{1, 3}));
    ASSERT_EQ(person.messages.size(), 1u);
    EXPECT_EQ(person.messages[0],
              "Error 91 (Object variable not set) in procedure Form_Load of Form frmMain");
}

TEST(FailureHandler, FailingConditionCountsAsTrue) {
    testing::FakePerson person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofModule("getVersion", "HalvoVersion"));
    // The return type is spelled out because a body that only throws would be deduced as void.
    // After the failure the caller goes on as if the condition held.
    EXPECT_TRUE(handler.test([]() -> bool { throw Failure(6, "Overflow"); }));
    EXPECT_FALSE(handler.test([] { return false; }));
    EXPECT_EQ(person.messages.at(0), "Error 6 (Overflow) in procedure getVersion of Module HalvoVersion");
}

TEST(FailureHandler, AStepThatYieldsAValueGivesTheFallbackWhenItFails) {
    testing::FakePerson person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofForm("cmdListen_Click", "frmMain"));
    // The fallback is handed over before the step runs and is used only if the step throws.
    EXPECT_EQ(handler.value(std::string("none"), [] { return std::string("a.wav"); }), "a.wav");
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(
        handler.value(std::string("none"), []() -> std::string { throw Failure(94, "Invalid use of Null"); }),
        "none");
    EXPECT_EQ(person.messages,
              std::vector<std::string>{
                  "Error 94 (Invalid use of Null) in procedure cmdListen_Click of Form frmMain"});
}

TEST(FailureHandler, ColonFormAndForeignExceptions) {
    testing::FakePerson person;
    auto handler =
        FailureHandler::errorColonBox(person, ProcedureName::ofModule("GenerateNewLogFileName", "modCommon"));
    handler.step([] { throw Failure(76, "Path not found"); });
    handler.step([] {
        // An exception that is not a Failure is reported too, with its error code's value as the
        // number. Its text differs by system, so only the start of the message is compared.
        throw std::filesystem::filesystem_error("x", std::make_error_code(std::errc::permission_denied));
    });
    ASSERT_EQ(person.messages.size(), 2u);
    EXPECT_EQ(person.messages[0],
              "(error):76 (Path not found) in procedure GenerateNewLogFileName of Module modCommon");
    EXPECT_EQ(person.messages[1].rfind(
                  "(error):" + std::to_string(static_cast<int>(std::errc::permission_denied)), 0),
              0u);
}

}  // namespace
}  // namespace pellucid
