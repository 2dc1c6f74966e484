#pragma once

// Figure 7 for both front ends' benchmarks: work that waits on a server whose processes are stopped (SIGSTOP,
// so nothing answers at all), at each point where the program waits, and the longest gap in which the window
// went unserved meanwhile.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/Failure.h"
#include "messages/DeleteMessage.h"
#include "platform/Database.h"
#include "program/Program.h"
#include "support/ServerStall.h"

namespace bench {

struct StalledCase {
    const char* what;
    int stopAfterMs;    // 0: before the work
    int resumeAfterMs;  // 0: once the work is done
    pellucid::DatabaseLimits limits;
    std::function<void()> work;
};

// Work that opens `statement` on `connectionString`. Over its limit it fails: the figure is the gap, not the
// result.
inline std::function<void()> openStatement(const std::string& statement,
                                           const std::string& connectionString) {
    return [statement, connectionString] {
        try {
            pellucid::Recordset r;
            r.Open(statement, connectionString, pellucid::CursorType::Keyset, pellucid::LockType::ReadOnly);
        } catch (const pellucid::Failure&) {
        }
    };
}

// The cases of both front ends. The server stops before the work, or while a statement already waits (the
// first statement, the next block of rows); a login or a statement is given up at its limit (1 s; 3 s for a
// statement that sleeps while the server is stopped under it); a deletion waits until the server goes on
// after a second.
inline std::vector<StalledCase> stalledCases(pellucid::Program& program) {
    const std::string freshLogin = std::string(pellucid::kConnectionString) + ";";
    const pellucid::DatabaseLimits usual = pellucid::databaseLimits();
    return {
        {"login", 0, 0, {1, 1}, openStatement("SELECT 1 AS n", freshLogin)},
        {"reset of a kept connection",
         0,
         0,
         {1, 1},
         openStatement("SELECT 1 AS n", pellucid::kConnectionString)},
        {"first statement",
         150,
         0,
         {1, 3},
         openStatement("SELECT pg_sleep(2.5) AS s", pellucid::kConnectionString)},
        {"mid-fetch",
         150,
         0,
         {1, 3},
         openStatement(
             "SELECT n, CASE WHEN n = 6000 THEN pg_sleep(2.5) END AS s FROM generate_series(1, 10000) n",
             pellucid::kConnectionString)},
        {"deletion", 0, 1000, usual,
         [&program] { pellucid::DeleteBroadcastMessage(program, "00000000-0000-0000-0000-00000000FFFF"); }},
    };
}

// Runs each case with the server stopped and resumed as it says. `measured` runs the work and returns the
// longest gap (ms) that it saw; `report` prints the figure.
inline void runStalled(const std::vector<StalledCase>& cases,
                       const std::function<double(const std::function<void()>&)>& measured,
                       const std::function<void(const StalledCase&, double)>& report) {
    const pellucid::DatabaseLimits usual = pellucid::databaseLimits();
    for (const StalledCase& c : cases) {
        openStatement("SELECT 1 AS n", pellucid::kConnectionString)();  // a kept connection for the reset
        pellucid::setDatabaseLimits(c.limits);
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool done = false;
        std::thread server([&] {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(c.stopAfterMs), [&] { return done; });
            lock.unlock();
            pellucid::testing::ServerStall stall;
            lock.lock();
            stopped = true;
            changed.notify_all();
            if (c.resumeAfterMs > 0)
                changed.wait_for(lock, std::chrono::milliseconds(c.resumeAfterMs), [&] { return done; });
            else
                changed.wait(lock, [&] { return done; });
            lock.unlock();
            stall.resume();
        });
        if (c.stopAfterMs == 0) {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stopped; });
        }
        const double gap = measured(c.work);
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            changed.notify_all();
        }
        server.join();
        pellucid::setDatabaseLimits(usual);
        report(c, gap);
    }
}

}  // namespace bench
