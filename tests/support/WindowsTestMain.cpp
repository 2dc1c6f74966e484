// The Windows test programs' main. Their output goes to a pipe (ctest's, through scripts/wine-test.sh), where
// the C runtime would hold it in a buffer that a program ending early never writes: here every line reaches
// the pipe when it is written, and a program that ends early says during which test and how.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include <gtest/gtest.h>

namespace {

// The test that runs now ("Suite.Name"), or empty between tests. Read by the handlers below, which may run on
// any thread.
std::atomic<const ::testing::TestInfo*> running{nullptr};

std::string runningTest() {
    const ::testing::TestInfo* test = running.load();
    if (!test) return "outside any test";
    return std::string("during ") + test->test_suite_name() + "." + test->name();
}

class RunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override { running.store(&test); }
    void OnTestEnd(const ::testing::TestInfo&) override { running.store(nullptr); }
};

LONG WINAPI reportCrash(EXCEPTION_POINTERS* exception) {
    std::fprintf(stderr, "\nunhandled exception 0x%08lX at %p %s; the program ends\n",
                 static_cast<unsigned long>(exception->ExceptionRecord->ExceptionCode),
                 exception->ExceptionRecord->ExceptionAddress, runningTest().c_str());
    return EXCEPTION_CONTINUE_SEARCH;
}

void reportTerminate() {
    std::string what = "no exception";
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            what = std::string("exception: ") + e.what();
        } catch (...) {
            what = "an exception of an unknown type";
        }
    }
    std::fprintf(stderr, "\nstd::terminate (%s) %s; the program ends\n", what.c_str(), runningTest().c_str());
    std::abort();
}

void reportExit() {
    if (running.load()) std::fprintf(stderr, "\nexit called %s\n", runningTest().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    // Unbuffered: the C runtime of Windows buffers a line-buffered stream fully.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    // No box may wait for a person when the program crashes or a drive is missing.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    SetUnhandledExceptionFilter(&reportCrash);
    std::set_terminate(&reportTerminate);
    std::atexit(&reportExit);

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new RunningTest);
    const int failed = RUN_ALL_TESTS();
    std::fprintf(stdout, "%s ends with exit code %d\n", argv[0], failed);
    return failed;
}
