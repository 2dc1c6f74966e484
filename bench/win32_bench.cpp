// The benchmark of the Win32 front end, run under Wine (scripts/wine-test.sh) with a stand-in's environment:
// the message list's refill, the subscriber search and the recipient review with the Win32 list view
// attached, each beside the raw ODBC fetch of the same statements (for information) and beside the same
// program on psqlODBC directly (the stand-in driver's cost, figure 10), and the longest time the window's
// message loop went unserved during each, and while the program waits on a stopped server, measured by a
// timer that records its own lateness.
//
//   pellucid_bench_win32.exe large|huge|small
#include <windows.h>

#include <commctrl.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgram.h"
#include "StalledServer.h"
#include "UnattendedPerson.h"
#include "Workloads.h"
#include "mainwindow/RunOnSystem.h"
#include "messages/DeleteMessage.h"
#include "messages/MessageList.h"
#include "support/ServerStall.h"
#include "views/ReviewRecipientsForm.h"
#include "views/SubscriberSearchForm.h"
#include "win32/Win32Desktop.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32GridView.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32Person.h"
#include "win32/Win32WindowService.h"

namespace {

using bench::median;
using bench::millisecondsOf;

constexpr UINT_PTR kTimer = 1;
constexpr UINT kTickMs = 5;

// The longest time between two ticks of the window's timer (or between start or stop and the nearest one).
struct Lateness {
    bool running = false;
    double longest = 0;
    bench::Clock::time_point last;
    void mark() {
        longest = std::max(longest, bench::millisecondsSince(last));
        last = bench::Clock::now();
    }
};
Lateness lateness;

LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kTimer) {
        if (lateness.running) lateness.mark();
        return 0;
    }
    // The window's list view (GridWindow) is told of what its list asks.
    auto* view = reinterpret_cast<pellucid::Win32GridView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NOTIFY && view) {
        LRESULT result = 0;
        if (view->notify(*reinterpret_cast<const NMHDR*>(lParam), result)) return result;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A shown top-level window holding one list view on a grid, as the program's windows show their lists.
struct GridWindow {
    explicit GridWindow(pellucid::Grid& grid) {
        static const ATOM registered = [] {
            WNDCLASSW c{};
            c.lpfnWndProc = windowProcedure;
            c.hInstance = GetModuleHandleW(nullptr);
            c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
            c.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            c.lpszClassName = L"PellucidBenchWindow";
            return RegisterClassW(&c);
        }();
        (void)registered;
        window = CreateWindowExW(0, L"PellucidBenchWindow", L"Benchmark", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                 CW_USEDEFAULT, CW_USEDEFAULT, 900, 600, nullptr, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        view = std::make_unique<pellucid::Win32GridView>(grid, window, 100);
        SetWindowPos(view->handle(), nullptr, 0, 0, 880, 550, SWP_NOZORDER);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view.get()));
        SetTimer(window, kTimer, kTickMs, nullptr);
        pellucid::runPendingMessages();
    }
    ~GridWindow() {
        KillTimer(window, kTimer);
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        view.reset();
        DestroyWindow(window);
    }
    HWND window = nullptr;
    std::unique_ptr<pellucid::Win32GridView> view;
};

void startGap() {
    lateness.longest = 0;
    lateness.last = bench::Clock::now();
    lateness.running = true;
}
double stopGap() {
    lateness.mark();
    lateness.running = false;
    return lateness.longest;
}

struct Runner {
    bench::BenchProgram& b;
    // The same program with its connection string naming psqlODBC itself, past the stand-in's "SQL Server"
    // driver (Wine's odbc32 reaches the host's unixODBC, which loads either): figure 10 sets the two side by
    // side.
    bench::BenchProgram& direct;
    bench::RawOdbc& raw;
    bench::RawOdbc& rawDirect;  // the raw loop on psqlODBC directly
    int repeats;
    bool quorum = bench::onQuorum();
    // A workload that did not do its work: its figure means nothing, and the run fails.
    bool workloadFailed = false;

    void driverCost(const std::string& workload, const std::vector<double>& throughDriver,
                    const std::vector<double>& onPsqlOdbc, long rows, long directRows,
                    const std::vector<double>& rawThroughDriver, const std::vector<double>& rawOnPsqlOdbc) {
        if (!bench::printDriverCost(workload, " (Wine)", throughDriver, onPsqlOdbc, rows, directRows,
                                    rawThroughDriver, rawOnPsqlOdbc))
            workloadFailed = true;
    }

    void refill() {
        pellucid::Grid grid(pellucid::messageListColumns());
        GridWindow window(grid);
        std::vector<double> times, bounds, gaps, directTimes, directBounds;
        long messages = 0, directMessages = 0;
        // Untimed first runs: connections made, pages touched, caches warm, for all alike.
        bench::rawRefill(raw, quorum);
        bench::rawRefill(rawDirect, quorum);
        pellucid::RefreshMessageList(b.program, grid);
        pellucid::RefreshMessageList(direct.program, grid);
        for (int i = 0; i < repeats; ++i) {
            bounds.push_back(millisecondsOf([&] { bench::rawRefill(raw, quorum); }));
            times.push_back(millisecondsOf([&] {
                startGap();
                pellucid::RefreshMessageList(b.program, grid);
                pellucid::runPendingMessages();
                gaps.push_back(stopGap());
            }));
            messages = grid.RowCount() - 1;
            directTimes.push_back(millisecondsOf([&] {
                pellucid::RefreshMessageList(direct.program, grid);
                pellucid::runPendingMessages();
            }));
            directMessages = grid.RowCount() - 1;
            directBounds.push_back(millisecondsOf([&] { bench::rawRefill(rawDirect, quorum); }));
        }
        bench::printRow("8", "Wine: refill, " + std::to_string(messages) + " messages, list view",
                        median(times), "ms", "raw ODBC loop, same statements (Wine)", median(bounds),
                        "information", false, 0);
        bench::printRow("7", "longest unserved gap, refill (Win32, Wine)", median(gaps), "ms", "", 0,
                        "<= 100 ms", false, 100);
        driverCost("refill", times, directTimes, messages, directMessages, bounds, directBounds);
    }

    void search() {
        std::vector<double> times, bounds, gaps, directTimes, directBounds;
        long rows = 0, directRows = 0;
        pellucid::SubscriberSearchForm form(b.program);
        form.load();
        GridWindow window(form.myGrid);
        pellucid::SubscriberSearchForm directForm(direct.program);
        directForm.load();
        GridWindow directWindow(directForm.myGrid);
        raw.run(bench::searchStatement(quorum), {"%"});
        rawDirect.run(bench::searchStatement(quorum), {"%"});
        form.cmdSearch_Click();
        directForm.cmdSearch_Click();
        for (int i = 0; i < repeats; ++i) {
            bounds.push_back(millisecondsOf([&] { raw.run(bench::searchStatement(quorum), {"%"}); }));
            times.push_back(millisecondsOf([&] {
                startGap();
                form.cmdSearch_Click();
                pellucid::runPendingMessages();
                gaps.push_back(stopGap());
            }));
            rows = form.myGrid.RowCount() - 1;
            directTimes.push_back(millisecondsOf([&] {
                directForm.cmdSearch_Click();
                pellucid::runPendingMessages();
            }));
            directRows = directForm.myGrid.RowCount() - 1;
            directBounds.push_back(
                millisecondsOf([&] { rawDirect.run(bench::searchStatement(quorum), {"%"}); }));
        }
        bench::printRow("8", "Wine: search \"*\", " + std::to_string(rows) + " subscribers, list view",
                        median(times), "ms", "raw ODBC fetch, same statement (Wine)", median(bounds),
                        "information", false, 0);
        bench::printRow("7", "longest unserved gap, search (Win32, Wine)", median(gaps), "ms", "", 0,
                        "<= 100 ms", false, 100);
        driverCost("search \"*\"", times, directTimes, rows, directRows, bounds, directBounds);
    }

    void review(const std::string& message) {
        pellucid::ReviewRecipientsForm form(b.program);
        form.strBroadcastMessageObjectID = message;
        GridWindow window(form.gridRecipients);
        pellucid::ReviewRecipientsForm directForm(direct.program);
        directForm.strBroadcastMessageObjectID = message;
        GridWindow directWindow(directForm.gridRecipients);
        std::vector<double> times, bounds, gaps, directTimes, directBounds;
        long directRows = 0;
        raw.run(bench::reviewStatement(quorum), {message});
        rawDirect.run(bench::reviewStatement(quorum), {message});
        form.load();
        directForm.load();
        for (int i = 0; i < repeats; ++i) {
            bounds.push_back(millisecondsOf([&] { raw.run(bench::reviewStatement(quorum), {message}); }));
            times.push_back(millisecondsOf([&] {
                startGap();
                form.Unload();
                form.load();
                pellucid::runPendingMessages();
                gaps.push_back(stopGap());
            }));
            directTimes.push_back(millisecondsOf([&] {
                directForm.Unload();
                directForm.load();
                pellucid::runPendingMessages();
            }));
            directRows = directForm.gridRecipients.RowCount() - 1;
            directBounds.push_back(
                millisecondsOf([&] { rawDirect.run(bench::reviewStatement(quorum), {message}); }));
        }
        const long rows = form.gridRecipients.RowCount() - 1;
        bench::printRow("8", "Wine: review, " + std::to_string(rows) + " recipients, list view",
                        median(times), "ms", "raw ODBC fetch, same statement (Wine)", median(bounds),
                        "information", false, 0);
        bench::printRow("7", "longest unserved gap, review " + std::to_string(rows) + " (Win32, Wine)",
                        median(gaps), "ms", "", 0, "<= 100 ms", false, 100);
        driverCost("review " + std::to_string(rows), times, directTimes, rows, directRows, bounds,
                   directBounds);
    }

    // Figure 7 (see StalledServer.h), with a grid window on the screen.
    void stalls() {
        pellucid::Grid grid(pellucid::messageListColumns());
        GridWindow window(grid);
        const int boxesBefore = b.person.messages;
        bench::runStalled(
            bench::stalledCases(b.program),
            [&](const std::function<void()>& work) {
                startGap();
                work();
                pellucid::runPendingMessages();
                return stopGap();
            },
            [](const bench::StalledCase& c, double gap) {
                bench::printRow(
                    "7", std::string("longest unserved gap, server stopped: ") + c.what + " (Win32, Wine)",
                    gap, "ms", "", 0, "<= 100 ms", false, 100);
            });
        b.person.messages = boxesBefore;
    }

    // Figure 9: Exit while the list's refill waits on a server that never answers (its processes stopped):
    // from the press of Exit to the end of the process, in a process of its own (this program, started with
    // --exit-while-stalled).
    void exitWhileStalled() {
        std::vector<double> times;
        bool ended = true;
        for (int i = 0; i < repeats; ++i) {
            const double ms = timeExitWhileStalled();
            if (ms < 0) ended = false;
            times.push_back(ms);
        }
        if (!ended)
            bench::printNote("figure 9 (Win32): Exit did not end the program while the server was stopped");
        bench::printRow("9",
                        "Exit during a refill on a stopped server, to the end of the process (Win32, Wine)",
                        median(times), "ms", "", 0, "<= 1000 ms", false, 1000);
    }

    // One line from the child, without its line end; empty once it has no more.
    static std::string lineFrom(HANDLE pipe) {
        std::string line;
        char c = 0;
        DWORD read = 0;
        while (ReadFile(pipe, &c, 1, &read, nullptr) && read == 1 && c != '\n')
            if (c != '\r') line += c;
        return line;
    }

    // -1: the child did not get as far as Exit, or did not end within a minute of it.
    static double timeExitWhileStalled() {
        SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
        HANDLE toChildRead = nullptr, toChildWrite = nullptr, fromChildRead = nullptr,
               fromChildWrite = nullptr;
        if (!CreatePipe(&toChildRead, &toChildWrite, &inherited, 0)) return -1;
        if (!CreatePipe(&fromChildRead, &fromChildWrite, &inherited, 0)) {
            CloseHandle(toChildRead);
            CloseHandle(toChildWrite);
            return -1;
        }
        SetHandleInformation(toChildWrite, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChildRead, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW start{};
        start.cb = sizeof start;
        start.dwFlags = STARTF_USESTDHANDLES;
        start.hStdInput = toChildRead;
        start.hStdOutput = fromChildWrite;
        start.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        wchar_t self[MAX_PATH]{};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --exit-while-stalled";
        PROCESS_INFORMATION child{};
        const bool spawned =
            CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &start, &child);
        CloseHandle(toChildRead);
        CloseHandle(fromChildWrite);
        double ms = -1;
        if (spawned) {
            if (lineFrom(fromChildRead) == "ready") {
                pellucid::testing::ServerStall stall;
                DWORD written = 0;
                WriteFile(toChildWrite, "go\n", 3, &written, nullptr);
                if (lineFrom(fromChildRead) == "exit") {
                    const auto pressed = bench::Clock::now();
                    if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0)
                        ms = bench::millisecondsSince(pressed);
                }
            }
            if (ms < 0) {
                TerminateProcess(child.hProcess, 9);
                WaitForSingleObject(child.hProcess, 10000);
            }
            CloseHandle(child.hProcess);
            CloseHandle(child.hThread);
        }
        CloseHandle(toChildWrite);
        CloseHandle(fromChildRead);
        return ms;
    }
};

// Figure 9's program: started up as the program starts, then, once told that the server is stopped (a line on
// its input), it refreshes its list and, while that waits, says "exit" and presses Exit.
pellucid::MainForm* stalledForm = nullptr;

void CALLBACK refreshNow(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    stalledForm->mnuRefresh.click();
}

void CALLBACK exitNow(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    std::fputs("exit\n", stdout);
    std::fflush(stdout);
    stalledForm->cmdExit.click();
}

int exitWhileStalled() {
    bench::UnattendedPerson<pellucid::Win32Person> person;
    pellucid::Win32Desktop desktop;
    pellucid::Win32WindowService windows;
    auto run = [](pellucid::MainForm& form) {
        pellucid::Win32FormWindow window(form);
        window.show();
        form.fillListAtStart();
        pellucid::runPendingMessages();
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return 1;
        stalledForm = &form;
        SetTimer(nullptr, 0, USER_TIMER_MINIMUM, refreshNow);
        SetTimer(nullptr, 0, 300, exitNow);
        pellucid::runMessageLoop();
        return 3;  // Exit did not end the program
    };
    return pellucid::runOnSystem<pellucid::Win32ProgramLife>(person, desktop, windows, run).value_or(1);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "large";
    if (mode == "--exit-while-stalled") return exitWhileStalled();
    if (mode != "large" && mode != "huge" && mode != "small") {
        std::fprintf(stderr, "usage: pellucid_bench_win32 large|huge|small\n");
        return 2;
    }
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
    try {
        bench::BenchProgram b(std::filesystem::temp_directory_path() / "pellucid-bench");
        b.person.eventsRun = [] { pellucid::runPendingMessages(); };
        bench::BenchProgram direct(std::filesystem::temp_directory_path() / "pellucid-bench-direct",
                                   bench::kPsqlOdbcDirectly);
        direct.person.eventsRun = b.person.eventsRun;
        bench::RawOdbc raw;
        bench::RawOdbc rawDirect(bench::kPsqlOdbcDirectly);
        Runner runner{b, direct, raw, rawDirect, bench::repeatsFromEnvironment(mode == "small" ? 1 : 5)};
        const std::string message = bench::earliestMessage(raw, runner.quorum);
        if (mode != "huge") {
            runner.refill();
            runner.review(message);
            runner.stalls();
            runner.exitWhileStalled();
        }
        if (mode != "large") {
            runner.search();
            if (mode == "huge") runner.review(message);
        }
        if (runner.workloadFailed) return 1;
    } catch (const pellucid::Failure& failure) {
        std::fprintf(stderr, "Error %ld (%s)\n", failure.number(), failure.description().c_str());
        return 1;
    }
    return 0;
}
