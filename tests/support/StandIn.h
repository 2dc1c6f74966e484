#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "platform/Database.h"
#include "platform/odbc/Odbc.h"
#include "program/Program.h"
#include "support/ServerStall.h"

namespace pellucid::testing {

// The family of the stand-in server behind this test run ("4x" or "qrm").
inline std::string standInFamily() {
    const char* family = std::getenv("PELLUCID_FAMILY");
    return family ? family : "";
}

#ifndef _WIN32
// Stops or starts this run's stand-in for real ("stop", "start"); true when the command succeeded. The
// repository's folder comes from PELLUCID_SOURCE_DIR, which tests/with-standin.sh sets.
inline bool standIn(const std::string& command) {
    const char* repository = std::getenv("PELLUCID_SOURCE_DIR");
    if (!repository) return false;
    const std::string line =
        std::string(repository) + "/server/standin " + command + " " + standInFamily() + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}
#endif

// Puts the stand-in's small data profile back.
inline void resetStandIn() {
    Recordset reset;
    reset.Open("SELECT standin_reset()", kConnectionString, CursorType::ForwardOnly, LockType::ReadOnly);
}

// Runs a statement of the test's own on the stand-in.
inline void runOnStandIn(const std::string& statement, const std::vector<Value>& parameters = {}) {
    Recordset run;
    run.Open(statement, kConnectionString, CursorType::Keyset, LockType::Pessimistic, parameters);
}

// Whether this run's stand-in plays the newer family's server.
inline bool standInIsQuorum() { return standInFamily() == "qrm"; }

// A program past start-up on a family: the one way tests fix a run's context. A test of an unreachable
// database gives its own connection string, one of a server that does not answer shorter limits.
inline void startOnFamily(Program& program, bool quorum, std::string connectionString = kConnectionString,
                          DatabaseLimits limits = {}) {
    ServerVersionInfo version;
    version.bIsQRM = quorum;
    version.iMajor = quorum ? 1 : 4;
    version.iRelease = quorum ? 0 : 5;
    version.strVersion = quorum ? "1.1(2.26)" : "4.0(5.291)";
    program.startRun(RunContext{std::move(connectionString), version, limits});
}

// A connection string that names no database on the stand-in's server.
inline constexpr const char* kNoSuchDatabase = "Driver={SQL Server};server=;database=NoSuchDatabase";

// The stand-in's fixed ids: 00000000-0000-0000-0000-000000000NNN.
inline std::string standInId(int n) {
    std::string digits = std::to_string(n);
    return "00000000-0000-0000-0000-" + std::string(12 - digits.size(), '0') + digits;
}

// A table of the stand-in locked from a second session, as the messaging server locks rows it works on: every
// statement that reads it waits until the lock goes. The lock goes with the object, or at the latest when the
// session has been idle for `guard` (so that a statement that nothing cancels ends some time).
class TableLock {
  public:
    explicit TableLock(const std::string& table, int guardSeconds = 120) : session_(kConnectionString) {
        session_.setAutoCommit(false);
        odbc::Statement lock(session_);
        lock.execute("SET idle_in_transaction_session_timeout = '" + std::to_string(guardSeconds) + "s'");
        lock.execute("LOCK TABLE " + table + " IN ACCESS EXCLUSIVE MODE");
    }
    ~TableLock() {
        try {
            session_.endTransaction(false);
        } catch (...) {
        }
        session_.discard();
    }
    // Whether a statement of another session waits for a lock.
    bool someoneWaits() const {
        odbc::Statement probe(session_);
        probe.execute("SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock'");
        return SQLFetch(probe.handle()) == SQL_SUCCESS;
    }
    // Whether the lock is still held: the session was not ended by its guard.
    bool held() const {
        try {
            odbc::Statement probe(session_);
            probe.execute("SELECT 1");
            return true;
        } catch (const Failure&) {
            return false;
        }
    }
    TableLock(const TableLock&) = delete;
    TableLock& operator=(const TableLock&) = delete;

  private:
    odbc::Connection session_;
};

// A test against the stand-in server of whichever family this run has; the small profile is put back first,
// and the database's time limits are the usual ones.
class OnStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        setDatabaseLimits({});
        resetStandIn();
    }
};

// A test of the older family's server: skipped on a run against the newer family's stand-in.
class On4x : public OnStandIn {
  protected:
    void SetUp() override {
        if (standInFamily() != "4x") GTEST_SKIP() << "needs the older family's stand-in";
        OnStandIn::SetUp();
    }
};

// A test of the newer family's server: skipped on a run against the older family's stand-in.
class OnQrm : public OnStandIn {
  protected:
    void SetUp() override {
        if (standInFamily() != "qrm") GTEST_SKIP() << "needs the newer family's stand-in";
        OnStandIn::SetUp();
    }
};

// Puts the stand-in's voice files back into its stream-files folder, as the small profile has them.
inline void putStandInFilesBack(const std::string& folder) {
    const char* stateFolder = std::getenv("PELLUCID_STANDIN_STATE");
    if (!stateFolder || folder.empty()) return;
    const std::filesystem::path state = pathFromUtf8(stateFolder);
    const std::filesystem::path streams = pathFromUtf8(folder);
    for (const auto& entry : std::filesystem::directory_iterator(streams))
        std::filesystem::remove_all(entry.path());
    std::ifstream list(state / "sample-files.txt");
    for (std::string name; std::getline(list, name);) {
        if (!name.empty() && name.back() == '\r') name.pop_back();
        if (name.empty()) continue;
        const auto target = streams / pathFromUtf8(name);
        // Removed first: a file outside the folder is still there, and mingw's copy does not replace.
        std::filesystem::remove(target);
        copyFileReplacing(state / "sample.wav", target);
    }
}

}  // namespace pellucid::testing
