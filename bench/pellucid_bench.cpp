// The benchmark of the Qt front end: every figure of one family on one stand-in profile, each beside its
// bound measured in the same run on the same data, as table lines that scripts/bench.sh gathers. Run it with
// a stand-in's environment (tests/with-standin.sh FAMILY ...) and QT_QPA_PLATFORM=offscreen:
//
//   pellucid_bench large|huge|small        figures of the large profile, of the huge one, or all once quickly
//   pellucid_bench --startup|--bare        (for figure 5) start up and say "ready" once the window is shown
//   pellucid_bench --exit-while-stalled    (for figure 9) start up, then press Exit while a refill waits
//
// PELLUCID_BENCH_REPEATS sets how many runs each median is taken over (default 5; 1 on the small profile).
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchProgram.h"
#include "StalledServer.h"
#include "UnattendedPerson.h"
#include "Workloads.h"
#include "core/Files.h"
#include "create/NewMessage.h"
#include "create/SendNewForm.h"
#include "mainwindow/MainForm.h"
#include "mainwindow/RunOnSystem.h"
#include "messages/DeleteMessage.h"
#include "messages/MessageList.h"
#include "platform/Database.h"
#include "program/ServerPaths.h"
#include "qt/FormWindow.h"
#include "qt/GridView.h"
#include "qt/Look.h"
#include "qt/QtPerson.h"
#include "support/ServerStall.h"
#include "views/ReviewRecipientsForm.h"
#include "views/SubscriberSearchForm.h"

extern char** environ;

namespace {

using bench::median;
using bench::millisecondsOf;

// A timer that records its own lateness: the longest time between two of its ticks (or between start or stop
// and the nearest tick) is the longest time the event loop went unserved.
class Lateness : public QObject {
  public:
    static constexpr int kTickMs = 5;
    Lateness() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { mark(); });
    }
    void start() {
        longest_ = 0;
        last_ = bench::Clock::now();
        timer_.start();
    }
    double stop() {
        mark();
        timer_.stop();
        return longest_;
    }

  private:
    void mark() {
        longest_ = std::max(longest_, bench::millisecondsSince(last_));
        last_ = bench::Clock::now();
    }
    QTimer timer_;
    bench::Clock::time_point last_;
    double longest_ = 0;
};

// A shown window holding one grid view, as the program's windows show their lists.
struct GridWindow {
    explicit GridWindow(pellucid::Grid& grid) : view(new pellucid::GridView(grid, &window)) {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(view);
        window.resize(900, 600);
        window.show();
        QCoreApplication::processEvents();
    }
    QWidget window;
    pellucid::GridView* view;
};

void settle() { QCoreApplication::processEvents(); }

struct Runner {
    bench::BenchProgram& b;
    // The same program with its connection string naming psqlODBC itself, past the stand-in's "SQL Server"
    // driver: figure 10 sets the two side by side.
    bench::BenchProgram& direct;
    bench::RawOdbc& raw;
    bench::RawOdbc& rawDirect;  // the raw loop on psqlODBC directly
    int repeats;
    bool quorum = bench::onQuorum();
    Lateness lateness;
    // A workload that did not do its work: its figure means nothing, and the run fails.
    bool workloadFailed = false;

    pellucid::Program& program() { return b.program; }

    // Figure 10 (bench::printDriverCost).
    void driverCost(const std::string& workload, const std::vector<double>& throughDriver,
                    const std::vector<double>& onPsqlOdbc, long rows, long directRows,
                    const std::vector<double>& rawThroughDriver, const std::vector<double>& rawOnPsqlOdbc) {
        if (!bench::printDriverCost(workload, "", throughDriver, onPsqlOdbc, rows, directRows,
                                    rawThroughDriver, rawOnPsqlOdbc))
            workloadFailed = true;
    }

    // Figure 1 (and its memory and gap): the message list's refill with the grid view attached.
    double refill() {
        pellucid::Grid grid(pellucid::messageListColumns());
        GridWindow window(grid);
        std::vector<double> times;
        std::vector<double> bounds;
        std::vector<double> gaps;
        std::vector<double> directTimes;
        std::vector<double> directBounds;
        std::size_t largest = 0;
        long messages = 0;
        long directMessages = 0;
        // Untimed first runs: connections made, pages touched, caches warm, for all alike.
        bench::rawRefill(raw, quorum);
        bench::rawRefill(rawDirect, quorum);
        pellucid::RefreshMessageList(program(), grid);
        pellucid::RefreshMessageList(direct.program, grid);
        for (int i = 0; i < repeats; ++i) {
            bounds.push_back(millisecondsOf([&] { bench::rawRefill(raw, quorum, &largest); }));
            times.push_back(millisecondsOf([&] {
                lateness.start();
                pellucid::RefreshMessageList(program(), grid);
                settle();
                gaps.push_back(lateness.stop());
            }));
            messages = grid.RowCount() - 1;
            directTimes.push_back(millisecondsOf([&] {
                pellucid::RefreshMessageList(direct.program, grid);
                settle();
            }));
            directMessages = grid.RowCount() - 1;
            directBounds.push_back(millisecondsOf([&] { bench::rawRefill(rawDirect, quorum); }));
        }
        const ListStatementsInfo info = setBased();
        bench::printRow("1", "refill, " + std::to_string(messages) + " messages, grid view attached",
                        median(times), "ms", "raw ODBC loop, same statements", median(bounds),
                        "<= 1.25 x bound", true, 1.25);
        bench::printRow("1", "  one set-based query, same table (" + std::to_string(info.rows) + " rows)",
                        info.ms, "ms", "raw ODBC loop, same statements", median(bounds), "information", false,
                        0);
        const double peak = bench::peakMegabytesOf([&] { pellucid::RefreshMessageList(program(), grid); });
        const double text = static_cast<double>(bench::gridTextBytes(grid) + largest) / (1024.0 * 1024.0);
        bench::printRow("6", "peak memory of the refill", peak, "MB", "text of the list + its largest result",
                        text, "<= 3 x text", true, 3.0);
        driverPeak(
            "the raw ODBC loop alone", [&] { bench::rawRefill(raw, quorum); }, text);
        bench::printRow("7", "longest unserved gap, refill (Qt)", median(gaps), "ms", "", 0, "<= 100 ms",
                        false, 100);
        driverCost("refill", times, directTimes, messages, directMessages, bounds, directBounds);
        return median(times);
    }

    // What the driver alone holds at its peak for the same statements: the floor under the figure above.
    void driverPeak(const std::string& what, const std::function<void()>& action, double text) {
        bench::printRow("6", "  peak memory of " + what, bench::peakMegabytesOf(action), "MB",
                        "text the result holds", text, "information", false, 0);
    }

    struct ListStatementsInfo {
        double ms = 0;
        long rows = 0;
    };
    ListStatementsInfo setBased() {
        ListStatementsInfo info;
        std::vector<double> times;
        for (int i = 0; i < repeats; ++i)
            times.push_back(
                millisecondsOf([&] { info.rows = raw.run(bench::listStatements(quorum).setBased).rows; }));
        info.ms = median(times);
        return info;
    }

    // Figure 2: the subscriber search for "*", until the grid can show the result.
    void search() {
        std::vector<double> times;
        std::vector<double> bounds;
        std::vector<double> gaps;
        std::vector<double> directTimes;
        std::vector<double> directBounds;
        long rows = 0;
        long directRows = 0;
        {
            pellucid::SubscriberSearchForm form(program());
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
                    lateness.start();
                    form.cmdSearch_Click();
                    settle();
                    gaps.push_back(lateness.stop());
                }));
                rows = form.myGrid.RowCount() - 1;
                directTimes.push_back(millisecondsOf([&] {
                    directForm.cmdSearch_Click();
                    settle();
                }));
                directRows = directForm.myGrid.RowCount() - 1;
                directBounds.push_back(
                    millisecondsOf([&] { rawDirect.run(bench::searchStatement(quorum), {"%"}); }));
            }
        }
        bench::printRow("2", "search \"*\", " + std::to_string(rows) + " subscribers, grid view attached",
                        median(times), "ms", "raw ODBC fetch, same statement", median(bounds),
                        "<= 1.25 x bound", true, 1.25);
        pellucid::SubscriberSearchForm form(program());
        form.load();
        GridWindow window(form.myGrid);
        const double peak = bench::peakMegabytesOf([&] {
            form.cmdSearch_Click();
            settle();
        });
        const double text = static_cast<double>(bench::gridTextBytes(form.myGrid)) / (1024.0 * 1024.0);
        bench::printRow("6", "peak memory of the search", peak, "MB", "text the result holds", text,
                        "<= 3 x text", true, 3.0);
        driverPeak(
            "the raw ODBC fetch alone", [&] { raw.run(bench::searchStatement(quorum), {"%"}); }, text);
        bench::printRow("7", "longest unserved gap, search (Qt)", median(gaps), "ms", "", 0, "<= 100 ms",
                        false, 100);
        driverCost("search \"*\"", times, directTimes, rows, directRows, bounds, directBounds);
    }

    // Figure 3: the recipient review of one message, until the grid is filled.
    void review(const std::string& message) {
        std::vector<double> times;
        std::vector<double> bounds;
        std::vector<double> gaps;
        std::vector<double> directTimes;
        std::vector<double> directBounds;
        std::string rows;
        long directRows = 0;
        {
            pellucid::ReviewRecipientsForm form(program());
            form.strBroadcastMessageObjectID = message;
            GridWindow window(form.gridRecipients);
            pellucid::ReviewRecipientsForm directForm(direct.program);
            directForm.strBroadcastMessageObjectID = message;
            GridWindow directWindow(directForm.gridRecipients);
            raw.run(bench::reviewStatement(quorum), {message});
            rawDirect.run(bench::reviewStatement(quorum), {message});
            form.load();
            directForm.load();
            for (int i = 0; i < repeats; ++i) {
                bounds.push_back(millisecondsOf([&] { raw.run(bench::reviewStatement(quorum), {message}); }));
                times.push_back(millisecondsOf([&] {
                    lateness.start();
                    form.Unload();
                    form.load();
                    settle();
                    gaps.push_back(lateness.stop());
                }));
                directTimes.push_back(millisecondsOf([&] {
                    directForm.Unload();
                    directForm.load();
                    settle();
                }));
                directRows = directForm.gridRecipients.RowCount() - 1;
                directBounds.push_back(
                    millisecondsOf([&] { rawDirect.run(bench::reviewStatement(quorum), {message}); }));
            }
            rows = std::to_string(form.gridRecipients.RowCount() - 1);
            bench::printRow("3", "review, " + rows + " recipients, grid view attached", median(times), "ms",
                            "raw ODBC fetch, same statement", median(bounds), "<= 1.25 x bound", true, 1.25);
        }
        // Memory from a window whose list was never filled.
        pellucid::ReviewRecipientsForm form(program());
        form.strBroadcastMessageObjectID = message;
        GridWindow window(form.gridRecipients);
        const double peak = bench::peakMegabytesOf([&] {
            form.load();
            settle();
        });
        const double text =
            static_cast<double>(bench::gridTextBytes(form.gridRecipients)) / (1024.0 * 1024.0);
        bench::printRow("6", "peak memory of the review, " + rows + " recipients", peak, "MB",
                        "text the result holds", text, "<= 3 x text", true, 3.0);
        driverPeak(
            "the raw ODBC fetch alone", [&] { raw.run(bench::reviewStatement(quorum), {message}); }, text);
        bench::printRow("7", "longest unserved gap, review " + rows + " (Qt)", median(gaps), "ms", "", 0,
                        "<= 100 ms", false, 100);
        driverCost("review " + rows, times, directTimes, std::stol(rows), directRows, bounds, directBounds);
    }

    // Figure 4: a new message, from the request to "Message added", the voice file's copy included.
    void creation() {
        const CreationInput in = creationInput();
        std::error_code missing;
        if (!std::filesystem::is_directory(in.folder, missing)) {
            bench::printNote("figure 4: the stream-files folder that the server names, \"" +
                             pellucid::utf8Of(in.folder) + "\", is not there; start the stand-in again");
            workloadFailed = true;
            std::filesystem::remove(in.wav);
            return;
        }
        const std::filesystem::path& folder = in.folder;
        const std::filesystem::path& wav = in.wav;
        const std::string& owner = in.owner;
        const std::string& lastRow = in.lastRow;
        const std::string& lastFile = in.lastFile;
        std::vector<double> times;
        std::vector<double> bounds;
        bool added = true;
        for (int i = 0; i < repeats; ++i) {
            pellucid::SendNewForm form(program());
            form.load();
            form.txtMessagePath.text = pellucid::utf8Of(wav);
            form.txtSubscriberObjectID.text = owner;
            form.txtSubscriberDisplayName.text = "Benchmark";
            times.push_back(millisecondsOf([&] { form.cmdInsert_Click(); }));
            added = added && b.person.lastMessage == pellucid::kMessageAdded;
            bounds.push_back(millisecondsOf([&] { rawCreation(folder, wav, owner, i); }));
            removeCreated(folder, lastRow, lastFile);
        }
        if (!added) {
            bench::printNote("figure 4: a creation did not end in \"Message added\": " +
                             b.person.lastMessage);
            workloadFailed = true;
        }
        bench::printRow("4",
                        std::string("creation (") + (quorum ? "allocate, copy, create" : "copy, create") +
                            "), 60 s voice file",
                        median(times), "ms",
                        quorum ? "the two procedure calls + a file copy" : "the procedure call + a file copy",
                        median(bounds), "<= 1.25 x bound", true, 1.25);
        std::filesystem::remove(wav);
    }

    struct CreationInput {
        std::filesystem::path folder;
        std::filesystem::path wav;
        std::string owner;
        std::string lastRow;
        std::string lastFile;
    };
    // A voice file to send, an owner, and where the profile's own rows end.
    CreationInput creationInput() {
        CreationInput in;
        // The newer family's stream-files folder is the server's configuration, which a test may have left
        // naming a folder of its own that has gone since: the stand-in's own folder is put back first.
        if (quorum)
            raw.run(
                "UPDATE Configuration SET ValueString = (SELECT Value FROM standin_setting WHERE Name = "
                "'StreamFileLocation') WHERE FullName = ?",
                {pellucid::kStreamFileLocation});
        in.folder = pellucid::pathFromUtf8(pellucid::strGetStreamFilesPath(program()));
        // One file per family: the runs on the two families' stand-ins may go at the same time. The older
        // family takes names of fewer than 25 characters.
        in.wav = std::filesystem::temp_directory_path() /
                 (std::string("bench-") + (quorum ? "qrm" : "4x") + ".wav");
        writeVoiceFile(in.wav, 60);
        in.owner =
            raw.run(quorum ? "SELECT ObjectID FROM vw_Subscriber ORDER BY ObjectID LIMIT 1"
                           : "SELECT SubscriberObjectID FROM vw_Subscriber WHERE SubscriberType = 1 ORDER BY "
                             "SubscriberObjectID LIMIT 1",
                    {}, true)
                .kept.at(0)
                .at(0);
        in.lastRow = raw.run("SELECT max(RowID) FROM BroadcastMessage", {}, true).kept.at(0).at(0);
        in.lastFile =
            quorum ? raw.run("SELECT COALESCE(max(RowID), 0) FROM StreamFile", {}, true).kept.at(0).at(0)
                   : "0";
        return in;
    }

    // Figure 7 (see StalledServer.h), and a creation that waits until the server goes on after a second.
    void stalls() {
        const int boxesBefore = b.person.messages;
        const CreationInput in = creationInput();
        std::vector<bench::StalledCase> cases = bench::stalledCases(program());
        cases.push_back({"creation", 0, 1000, pellucid::databaseLimits(), [&] {
                             pellucid::SendNewForm form(program());
                             form.load();
                             form.txtMessagePath.text = pellucid::utf8Of(in.wav);
                             form.txtSubscriberObjectID.text = in.owner;
                             form.txtSubscriberDisplayName.text = "Benchmark";
                             form.cmdInsert_Click();
                             removeCreated(in.folder, in.lastRow, in.lastFile);
                         }});
        bench::runStalled(
            cases,
            [&](const std::function<void()>& work) {
                lateness.start();
                work();
                settle();
                return lateness.stop();
            },
            [](const bench::StalledCase& c, double gap) {
                bench::printRow("7", std::string("longest unserved gap, server stopped: ") + c.what + " (Qt)",
                                gap, "ms", "", 0, "<= 100 ms", false, 100);
            });
        std::filesystem::remove(in.wav);
        b.person.messages = boxesBefore;  // the boxes of work on a server that does not answer are expected
    }

    void rawCreation(const std::filesystem::path& folder, const std::filesystem::path& wav,
                     const std::string& owner, int run) {
        if (quorum) {
            const std::string name =
                raw.run("SELECT * FROM csp_AllocateVoiceFile(?, ?)", {"BENCH\\bench", "Pellucid"}, true)
                    .kept.at(0)
                    .at(0);
            std::filesystem::copy_file(wav, folder / name);
            raw.run("SELECT csp_BroadcastMessageCreate(?, ?, ?, CAST(? AS uuid))",
                    {"BENCH\\bench", "Pellucid", name, owner});
        } else {
            const std::string name = "BM_" + std::to_string(1700000000 + run) + "_bench-raw.wav";
            std::filesystem::copy_file(wav, folder / name, std::filesystem::copy_options::overwrite_existing);
            raw.run("SELECT csp_BroadcastMessageCreate(?, ?, ?, CAST(? AS uuid))",
                    {"PLD Added", name, name, owner});
        }
    }

    // Takes back what the creations added: rows after the profile's own, and their voice files.
    void removeCreated(const std::filesystem::path& folder, const std::string& lastRow,
                       const std::string& lastFile) {
        const std::string files = quorum ? "SELECT FileName FROM StreamFile WHERE RowID > " + lastFile
                                         : "SELECT StreamPath FROM BroadcastMessage WHERE RowID > " + lastRow;
        for (const auto& row : raw.run(files, {}, true).kept) std::filesystem::remove(folder / row.at(0));
        const std::string recipients = quorum ? "BroadcastMessageObjectID IN (SELECT ObjectID"
                                              : "Message IN (SELECT BroadcastMessageObjectID";
        raw.run("DELETE FROM BroadcastMessageRecipient WHERE " + recipients +
                " FROM BroadcastMessage WHERE RowID > " + lastRow + ")");
        raw.run("DELETE FROM BroadcastMessage WHERE RowID > " + lastRow);
        if (quorum) raw.run("DELETE FROM StreamFile WHERE RowID > " + lastFile);
    }

    static void writeVoiceFile(const std::filesystem::path& path, int seconds) {
        const std::uint32_t rate = 8000;
        const std::uint32_t bytes = rate * 2 * static_cast<std::uint32_t>(seconds);
        std::ofstream out(path, std::ios::binary);
        auto u32 = [&](std::uint32_t v) {
            for (int i = 0; i < 4; ++i) out.put(static_cast<char>((v >> (8 * i)) & 255));
        };
        auto u16 = [&](std::uint16_t v) {
            for (int i = 0; i < 2; ++i) out.put(static_cast<char>((v >> (8 * i)) & 255));
        };
        out << "RIFF";
        u32(36 + bytes);
        out << "WAVEfmt ";
        u32(16);
        u16(1);
        u16(1);
        u32(rate);
        u32(rate * 2);
        u16(2);
        u16(16);
        out << "data";
        u32(bytes);
        std::vector<char> samples(bytes);
        for (std::size_t i = 0; i < samples.size(); i += 2) samples[i + 1] = (i / 2 / 9) % 2 ? 0x18 : -0x18;
        out.write(samples.data(), static_cast<std::streamsize>(samples.size()));
    }

    // Figure 5: start-up until the main window is shown with the list filled, in a process of its own.
    void startUp(double refillMs) {
        std::vector<double> program;
        std::vector<double> bare;
        for (int i = 0; i < repeats; ++i) {
            bare.push_back(timeChild("--bare"));
            program.push_back(timeChild("--startup"));
        }
        const double bound = median(bare) + refillMs;
        bench::printRow(
            "5", "start-up to the main window, list filled", median(program), "ms",
            "bare Qt window (" + std::to_string(static_cast<int>(median(bare))) + " ms) + figure 1", bound,
            "<= bound + 150 ms", false, bound + 150);
    }

    // Figure 9: Exit while the list's refill waits on a server that never answers (its processes stopped):
    // from the press of Exit to the end of the process, in a process of its own.
    void exitWhileStalled() {
        std::vector<double> times;
        bool ended = true;
        for (int i = 0; i < repeats; ++i) {
            int toChild[2];
            int fromChild[2];
            if (pipe(toChild) != 0 || pipe(fromChild) != 0) return;
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, toChild[1]);
            posix_spawn_file_actions_addclose(&actions, fromChild[0]);
            const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
            char mode[] = "--exit-while-stalled";
            char* argv[] = {const_cast<char*>(self.c_str()), mode, nullptr};
            pid_t child = 0;
            const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
            posix_spawn_file_actions_destroy(&actions);
            close(toChild[0]);
            close(fromChild[1]);
            if (spawned != 0) return;
            FILE* out = fdopen(fromChild[0], "r");
            char line[64];
            double ms = -1;
            if (std::fgets(line, sizeof line, out) && std::string(line) == "ready\n") {
                pellucid::testing::ServerStall stall;
                (void)!write(toChild[1], "go\n", 3);
                if (std::fgets(line, sizeof line, out) && std::string(line) == "exit\n") {
                    const auto start = bench::Clock::now();
                    int status = 0;
                    // A child that does not end is given up after a minute.
                    for (int waited = 0; waited < 60000; ++waited) {
                        if (waitpid(child, &status, WNOHANG) == child) {
                            ms = bench::millisecondsSince(start);
                            break;
                        }
                        usleep(1000);
                    }
                }
            }
            if (ms < 0) {
                kill(child, SIGKILL);
                waitpid(child, nullptr, 0);
                ended = false;
            }
            std::fclose(out);
            close(toChild[1]);
            times.push_back(ms);
        }
        if (!ended) {
            bench::printNote("figure 9: Exit did not end the program while the server was stopped");
            workloadFailed = true;
        }
        bench::printRow("9", "Exit during a refill on a stopped server, to the end of the process (Qt)",
                        median(times), "ms", "", 0, "<= 1000 ms", false, 1000);
    }

    static double timeChild(const char* mode) {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return 0;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        char* argv[] = {const_cast<char*>(self.c_str()), const_cast<char*>(mode), nullptr};
        pid_t child = 0;
        const auto start = bench::Clock::now();
        const int spawned = posix_spawn(&child, self.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        double ms = 0;
        char buffer[64];
        pollfd ready{pipeEnds[0], POLLIN, 0};
        // A child that never says it is ready (it waits for something) is given up after a minute.
        if (spawned == 0 && poll(&ready, 1, 60000) == 1 && read(pipeEnds[0], buffer, sizeof buffer) > 0)
            ms = bench::millisecondsSince(start);
        close(pipeEnds[0]);
        int status = 0;
        if (spawned == 0) {
            if (ms == 0) kill(child, SIGKILL);
            waitpid(child, &status, 0);
        }
        return ms;
    }
};

void sayReady() {
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    std::_Exit(0);
}

// The program as its own main runs it on this system, with `run` for its main window's part. Message boxes
// (a sender that the profile lacks, say) are not shown: nobody is there to close them.
int runAsProgram(int argc, char** argv, const std::function<int(pellucid::MainForm&)>& run) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pellucid");
    QApplication::setWindowIcon(pellucid::programIcon());
    pellucid::applyDesignLook(app);
    bench::UnattendedPerson<pellucid::QtPerson> person;
    pellucid::QtDesktop desktop;
    pellucid::QtWindowService windows;
    return pellucid::runOnSystem<pellucid::QtProgramLife>(person, desktop, windows, run).value_or(1);
}

// The main window shown and its list filled, as the program starts.
void showWithItsList(pellucid::FormWindow& window, pellucid::MainForm& form) {
    window.show();
    form.fillListAtStart();
    QCoreApplication::processEvents();
}

// What the program's own main does, up to the main window shown with its list.
int startUpAsProgram(int argc, char** argv) {
    return runAsProgram(argc, argv, [](pellucid::MainForm& form) {
        pellucid::FormWindow window(form);
        showWithItsList(window, form);
        sayReady();
        return 0;
    });
}

// Figure 9's program: started up as the program starts, then, once told that the server is stopped (a line on
// its input), it refreshes its list and, while that waits, says "exit" and presses Exit.
int exitWhileStalled(int argc, char** argv) {
    return runAsProgram(argc, argv, [](pellucid::MainForm& form) {
        pellucid::FormWindow window(form);
        showWithItsList(window, form);
        std::fputs("ready\n", stdout);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin)) return 1;
        QTimer::singleShot(300, [&] {
            std::fputs("exit\n", stdout);
            std::fflush(stdout);
            form.cmdExit.click();
        });
        QTimer::singleShot(0, [&] { form.mnuRefresh.click(); });
        QApplication::exec();
        return 3;  // Exit did not end the program
    });
}

int bareWindow(int argc, char** argv) {
    QApplication app(argc, argv);
    pellucid::applyDesignLook(app);
    QWidget window;
    window.resize(900, 600);
    window.show();
    QCoreApplication::processEvents();
    sayReady();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "large";
    if (mode == "--startup") return startUpAsProgram(argc, argv);
    if (mode == "--bare") return bareWindow(argc, argv);
    if (mode == "--exit-while-stalled") return exitWhileStalled(argc, argv);
    if (mode != "large" && mode != "huge" && mode != "small") {
        std::fprintf(stderr, "usage: pellucid_bench large|huge|small\n");
        return 2;
    }
    QApplication app(argc, argv);
    try {
        bench::BenchProgram b(std::filesystem::temp_directory_path() / "pellucid-bench");
        b.person.eventsRun = [] { QCoreApplication::processEvents(QEventLoop::AllEvents); };
        bench::BenchProgram direct(std::filesystem::temp_directory_path() / "pellucid-bench-direct",
                                   bench::kPsqlOdbcDirectly);
        direct.person.eventsRun = b.person.eventsRun;
        bench::RawOdbc raw;
        bench::RawOdbc rawDirect(bench::kPsqlOdbcDirectly);
        Runner runner{b, direct, raw, rawDirect, bench::repeatsFromEnvironment(mode == "small" ? 1 : 5)};
        const std::string message = bench::earliestMessage(raw, runner.quorum);
        if (mode != "huge") {
            const double refill = runner.refill();
            runner.review(message);
            runner.startUp(refill);
            runner.creation();
            runner.stalls();
            runner.exitWhileStalled();
        }
        if (mode != "large") {
            runner.search();
            if (mode == "huge") runner.review(message);
        }
        if (b.person.messages > (mode == "large" || mode == "small" ? runner.repeats : 0))
            bench::printNote(std::to_string(b.person.messages) +
                             " message boxes; the last: " + b.person.lastMessage);
        if (direct.person.messages > 0)
            bench::printNote(std::to_string(direct.person.messages) +
                             " message boxes on psqlODBC directly; the last: " + direct.person.lastMessage);
        if (runner.workloadFailed) return 1;
    } catch (const pellucid::Failure& failure) {
        std::fprintf(stderr, "Error %ld (%s)\n", failure.number(), failure.description().c_str());
        return 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "pellucid_bench: %s\n", failure.what());
        return 1;
    }
    return 0;
}
