// Figures for the database layer against a running stand-in server (run it through tests/with-standin.sh):
// reading large results, and what a pooled connect + query + disconnect costs.
//
//   db_bench [repeats]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/Failure.h"
#include "platform/Database.h"
#include "platform/Value.h"
#include "platform/odbc/Odbc.h"

namespace {

using pellucid::CursorType;
using pellucid::LockType;
using pellucid::Recordset;
using Clock = std::chrono::steady_clock;

// Every measurement below connects with this one string, so the Recordset figures and the plain
// ODBC ones reach the same database through the same driver and can be compared.
const std::string kConnection = "Driver={SQL Server};server=;database=HalvoDb";

double millisecondsOf(const std::function<void()>& action) {
    const auto start = Clock::now();
    action();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Both figures are in milliseconds.
struct Figures {
    double median = 0;
    double best = 0;
};

// Runs the action `repeats` times and sorts the times. It needs at least one run, since the median
// and the best are read from the list unchecked; main sees to that. Seven runs give the median at
// index 3, the fourth fastest; an even number takes the upper of the two middle times, so four
// runs give index 2. No run is discarded as a warm-up.
Figures measure(int repeats, const std::function<void()>& action) {
    std::vector<double> times;
    for (int i = 0; i < repeats; ++i) times.push_back(millisecondsOf(action));
    std::sort(times.begin(), times.end());
    return {times[times.size() / 2], times.front()};
}

void reportQuery(const char* title, const std::string& statement, int repeats) {
    long rows = 0;
    const Figures f = measure(repeats, [&] {
        // The recordset lives inside the timed action, so each run pays for opening it, reading it
        // and releasing it again.
        Recordset result;
        result.Open(statement, kConnection, CursorType::Keyset, LockType::ReadOnly);
        rows = result.RecordCount();
    });
    // The rate rests on the median, turned from milliseconds into seconds: 100,000 rows at a
    // median of 50 ms print as 2,000,000 rows/s.
    std::printf("%-44s %8ld rows  %9.2f ms median  %9.2f ms best  %12.0f rows/s\n", title, rows, f.median,
                f.best, static_cast<double>(rows) / (f.median / 1000.0));
}

// The same result read cell by cell with SQLGetData, for comparison with the layer's row arrays.
void reportGetData(const char* title, const std::string& statement, int repeats) {
    long rows = 0;
    const Figures f = measure(repeats, [&] {
        namespace odbc = pellucid::odbc;
        // Connecting is part of the timed work here too, as it is when a Recordset opens with a
        // connection string.
        odbc::Connection connection(kConnection);
        odbc::Statement run(connection);
        run.execute(statement);
        SQLSMALLINT columns = 0;
        SQLNumResultCols(run.handle(), &columns);
        std::vector<SQLWCHAR> buffer(8192);
        // The texts are kept until the run ends, so the figure includes building and storing a
        // string for each cell, not just the driver calls.
        std::vector<std::string> cells;
        // The counter is captured by reference and outlives the run. Without this reset, seven
        // runs would report seven times the rows.
        rows = 0;
        while (SQL_SUCCEEDED(SQLFetch(run.handle()))) {
            // ODBC numbers result columns from 1, not 0.
            for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(columns); ++c) {
                SQLLEN indicator = 0;
                SQLGetData(run.handle(), c, SQL_C_WCHAR, buffer.data(),
                           static_cast<SQLLEN>(buffer.size() * sizeof(SQLWCHAR)), &indicator);
                // A negative indicator marks a null, kept as empty text. Otherwise it is a length
                // in bytes, halved to get UTF-16 units: the 32 characters of an md5 text arrive as
                // 64 bytes.
                cells.push_back(indicator < 0
                                    ? std::string()
                                    : odbc::narrow(buffer.data(), static_cast<std::size_t>(indicator) / 2));
            }
            ++rows;
        }
    });
    std::printf("%-44s %8ld rows  %9.2f ms median  %9.2f ms best  %12.0f rows/s\n", title, rows, f.median,
                f.best, static_cast<double>(rows) / (f.median / 1000.0));
}

// Executing alone: psqlODBC takes the whole result into its own memory here, before any row is fetched.
void reportExecute(const char* title, const std::string& statement, int repeats) {
    // Nothing is fetched, so setting this beside the full read of the same statement shows how
    // much of that time passes before the first row.
    const Figures f = measure(repeats, [&] {
        pellucid::odbc::Connection connection(kConnection);
        pellucid::odbc::Statement run(connection);
        run.execute(statement);
    });
    std::printf("%-44s %8s       %9.2f ms median  %9.2f ms best\n", title, "", f.median, f.best);
}

void reportRoundTrip(int calls) {
    // The first call makes the environment and the pool's first connection.
    Recordset warm;
    warm.Open("SELECT 1", kConnection, CursorType::Keyset, LockType::ReadOnly);
    const double total = millisecondsOf([&] {
        for (int i = 0; i < calls; ++i) {
            // Declared inside the loop so that it is destroyed on each pass; every call then pays
            // for its own connect and disconnect.
            Recordset one;
            one.Open("SELECT 1", kConnection, CursorType::Keyset, LockType::ReadOnly);
        }
    });
    std::printf("%-44s %8d calls %9.3f ms each\n", "connect + SELECT 1 + disconnect (Recordset)", calls,
                total / calls);

    // The same number of calls without a statement. Taken from the figure above, this leaves
    // roughly what the query and the Recordset cost.
    const double bare = millisecondsOf([&] {
        for (int i = 0; i < calls; ++i) pellucid::odbc::Connection connection(kConnection);
    });
    std::printf("%-44s %8d calls %9.3f ms each\n", "connect + disconnect alone", calls, bare / calls);
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0, and 0 or less is raised to 1, so `measure` has a time
    // to report.
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    try {
        // Shared by three reports below, so that the full read, the execution alone and the
        // cell-by-cell read concern the same rows.
        const std::string generated = "SELECT g AS n, md5(g::text) AS t FROM generate_series(1, 100000) g";
        reportRoundTrip(1000);
        reportQuery("SELECT * FROM vw_Subscriber", "SELECT * FROM vw_Subscriber", repeats);
        // The message list's per-message count, on the message with the most recipients.
        const char* family = std::getenv("PELLUCID_FAMILY");
        // An unset variable counts as the other family, which also decides the column names used
        // below.
        const bool quorum = family && std::string(family) == "qrm";
        const std::string message = quorum ? "BroadcastMessageObjectID" : "Message";
        Recordset busiest;
        busiest.Open("SELECT " + message + " AS id FROM vw_BroadcastMessageRecipient GROUP BY " + message +
                         " ORDER BY count(*) DESC LIMIT 1",
                     kConnection, CursorType::Keyset, LockType::ReadOnly);
        // With no recipients at all there is no message to take, and this figure is left out.
        if (!busiest.Eof())
            reportQuery("one message's unheard recipients",
                        "SELECT * FROM vw_BroadcastMessageRecipient WHERE " + message + "='" +
                            std::get<std::string>(busiest.Field("id")) + "' AND " +
                            (quorum ? "Status" : "Listened") + "='0'",
                        repeats);
        reportQuery("100,000 generated rows (integer, text)", generated, repeats);
        reportExecute("  of which executing, before any fetch", generated, repeats);
        reportGetData("  the same with SQLGetData per cell", generated, repeats);
        // The subscribers are repeated as often as fits into 100,000: 300 of them give 333 copies,
        // or 99,900 rows. GREATEST avoids a division by zero when there are none.
        reportQuery("100,000 rows of five citext columns",
                    "SELECT s.Alias, s.DisplayName, s.DTMFAccessID, s.FirstName, s.LastName "
                    "FROM vw_Subscriber s, generate_series(1, (100000 / GREATEST((SELECT count(*) FROM "
                    "vw_Subscriber), 1))::int)",
                    repeats);
    } catch (const pellucid::Failure& failure) {
        // The first failure ends the run; figures not yet measured are skipped.
        std::fprintf(stderr, "Error %ld (%s)\n", failure.number(), failure.description().c_str());
        return 1;
    }
    return 0;
}
