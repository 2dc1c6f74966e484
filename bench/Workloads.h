#pragma once

// What both front ends' benchmark programs share: the statements the program runs (for the raw bound),
// timing, memory, and the table rows they print.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#ifdef __linux__
#include <malloc.h>
#endif

#include "RawOdbc.h"
#include "forms/Grid.h"
#include "program/Family.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double millisecondsOf(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return millisecondsSince(start);
}

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

inline int repeatsFromEnvironment(int fallback) {
    const char* text = std::getenv("PELLUCID_BENCH_REPEATS");
    return text && std::atoi(text) > 0 ? std::atoi(text) : fallback;
}

// One line of the table: a figure of one family, its bound, their ratio and the goal. bench.sh prints the
// header once and collects the lines of every run (they start with "|").
inline void printRow(const std::string& figure, const std::string& what, double value,
                     const std::string& unit, const std::string& boundWhat, double bound,
                     const std::string& goal, bool ratioGoal, double goalValue) {
    char ratio[32] = "-";
    if (bound > 0) std::snprintf(ratio, sizeof ratio, "%.2f x", value / bound);
    std::string verdict = "info";
    if (ratioGoal && bound > 0) verdict = value <= goalValue * bound ? "met" : "MISSED";
    if (!ratioGoal && goalValue > 0) verdict = value <= goalValue ? "met" : "MISSED";
    std::printf("| %-3s | %-4s | %-52s | %10.1f %-2s | %-46s | %10.1f %-2s | %-8s | %-22s | %-6s |\n",
                figure.c_str(), familyName(), what.c_str(), value, unit.c_str(), boundWhat.c_str(), bound,
                unit.c_str(), ratio, goal.c_str(), verdict.c_str());
    std::fflush(stdout);
}

inline void printNote(const std::string& text) {
    std::printf("  %s: %s\n", familyName(), text.c_str());
    std::fflush(stdout);
}

// Figure 10: the stand-in's driver's cost on one workload, timed in turns (A B A B) so that the machine's
// drift falls on both. Its goal is on the raw loop's own statements, the same ODBC calls through the "SQL
// Server" driver and on psqlODBC directly: what the driver adds to each call. Beside it, for information, the
// program through each; that is not the same work: on psqlODBC directly the program meets a server that it
// cannot reset, keeps no connection and logs in for every command, and it reads with what psqlODBC offers
// (SQLGetData after a bound block). Both must have given the same rows, or the figure means nothing: false
// then. `where` names the front end when it is not the Qt one (" (Wine)").
inline bool printDriverCost(const std::string& workload, const std::string& where,
                            const std::vector<double>& throughDriver, const std::vector<double>& onPsqlOdbc,
                            long rows, long directRows, const std::vector<double>& rawThroughDriver,
                            const std::vector<double>& rawOnPsqlOdbc) {
    if (rows != directRows)
        printNote("figure 10" + where + ": the " + workload + " gave " + std::to_string(rows) +
                  " rows through the driver and " + std::to_string(directRows) + " on psqlODBC directly");
    printRow("10", "driver's cost: " + workload + ", raw loop, via the driver" + where,
             median(rawThroughDriver), "ms", "the same on psqlODBC directly" + where, median(rawOnPsqlOdbc),
             "<= 5% more than bound", true, 1.05);
    printRow("10", "  the program's " + workload + ", via the driver" + where, median(throughDriver), "ms",
             "the program on psqlODBC directly" + where, median(onPsqlOdbc), "information", false, 0);
    return rows == directRows;
}

// ---------------------------------------------------------------------------------------------------------
// Memory (Linux): the peak of the resident set while an action runs, above what was resident before it.

#ifdef __linux__
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return 0;
}

inline double peakMegabytesOf(const std::function<void()>& action) {
    malloc_trim(0);
    { std::ofstream("/proc/self/clear_refs") << "5"; }  // the peak starts again from what is resident now
    const long before = statusKilobytes("VmRSS");
    action();
    const long peak = statusKilobytes("VmHWM");
    return static_cast<double>(std::max(0L, peak - before)) / 1024.0;
}
#else
inline double peakMegabytesOf(const std::function<void()>& action) {
    action();
    return 0;
}
#endif

// The text a grid holds, in UTF-8 bytes, captions left out.
inline std::size_t gridTextBytes(const pellucid::Grid& grid) {
    std::size_t bytes = 0;
    for (long r = 1; r < grid.RowCount(); ++r)
        for (long c = 0; c < grid.ColumnCount(); ++c) bytes += grid.CellText(r, c).size();
    return bytes;
}

// ---------------------------------------------------------------------------------------------------------
// The program's statements, as the message list, the search and the review run them.

struct ListStatements {
    const char* messages = "SELECT * FROM vw_BroadcastMessage";
    const char* senderLookup;
    const char* pendingCount;
    std::size_t idColumn;
    std::size_t ownerColumn;
    const char* setBased;  // one statement that yields the same table, for information
};

inline ListStatements listStatements(bool quorum) {
    const pellucid::Family& family = pellucid::familyOf(quorum);
    if (quorum)
        return {"SELECT * FROM vw_BroadcastMessage",
                family.senderName,
                family.pendingRecipients,
                0,
                1,
                "SELECT s.DisplayName, m.CreationDate, m.StartDate, m.EndDate, (SELECT count(*) FROM "
                "vw_BroadcastMessageRecipient r WHERE r.BroadcastMessageObjectID = m.ObjectID AND r.Status = "
                "0), m.ObjectID FROM vw_BroadcastMessage m LEFT JOIN vw_Subscriber s ON s.ObjectID = "
                "m.SubscriberObjectID"};
    return {
        "SELECT * FROM vw_BroadcastMessage",
        family.senderName,
        family.pendingRecipients,
        0,
        2,
        "SELECT s.DisplayName, m.CreationTime, m.StartTime, m.EndTime, (SELECT count(*) FROM "
        "vw_BroadcastMessageRecipient r WHERE r.Message = m.BroadcastMessageObjectID AND r.Listened = 0), "
        "m.BroadcastMessageObjectID FROM vw_BroadcastMessage m LEFT JOIN vw_Subscriber s ON "
        "s.SubscriberObjectID = m.Owner"};
}

// The message list's statements through the raw loop; the text of the largest single result read.
inline RawResult rawRefill(RawOdbc& raw, bool quorum, std::size_t* largestText = nullptr) {
    const ListStatements q = listStatements(quorum);
    RawResult messages = raw.run(q.messages, {}, true);
    RawResult total;
    total.rows = messages.rows;
    total.textBytes = messages.textBytes;
    std::size_t largest = messages.textBytes;
    for (const auto& row : messages.kept) {
        if (!row[q.ownerColumn].empty()) {
            const RawResult sender = raw.run(q.senderLookup, {row[q.ownerColumn]});
            total.rows += sender.rows;
            total.textBytes += sender.textBytes;
        }
        const RawResult pending = raw.run(q.pendingCount, {row[q.idColumn]});
        total.rows += pending.rows;
        total.textBytes += pending.textBytes;
        largest = std::max(largest, pending.textBytes);
    }
    if (largestText) *largestText = largest;
    return total;
}

inline std::string searchStatement(bool quorum) {
    return pellucid::subscriberSearch(pellucid::familyOf(quorum), "LastName");
}

inline std::string reviewStatement(bool quorum) { return pellucid::familyOf(quorum).recipients; }

// The earliest message: in the large profiles one that every subscriber receives, in the small one 201.
inline std::string earliestMessage(RawOdbc& raw, bool quorum) {
    const RawResult r =
        raw.run(quorum ? "SELECT ObjectID FROM vw_BroadcastMessage ORDER BY CreationDate LIMIT 1"
                       : "SELECT BroadcastMessageObjectID FROM vw_BroadcastMessage ORDER BY "
                         "CreationTime LIMIT 1",
                {}, true);
    return r.kept.empty() ? std::string() : r.kept.front().front();
}

}  // namespace bench
