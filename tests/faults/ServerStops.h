#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "support/StandIn.h"

// Stopping the stand-in server at a chosen moment, from the server's own side: a fast shutdown of the
// cluster (committed work is kept, the running statement is rolled back and its client loses the link).
// Starting it again is the stand-in script's, from the Linux side only.
#ifndef _WIN32
namespace pellucid::testing {

// The statement that makes the cluster shut down at once, as its owner.
inline constexpr const char* kShutDownStatement =
    "EXECUTE format('COPY (SELECT 1) TO PROGRAM %L', 'kill -INT $(head -1 ' || "
    "quote_ident(current_setting('data_directory')) || '/postmaster.pid)'); PERFORM pg_sleep(30);";

// Whether this run's stand-in listens (its socket file is there).
inline bool standInListens() {
    const char* host = std::getenv("PGHOST");
    const char* port = std::getenv("PGPORT");
    if (!host || !port) return false;
    return std::filesystem::exists(std::filesystem::path(host) / (std::string(".s.PGSQL.") + port));
}

// Waits until the stand-in has gone (a few seconds at most).
inline void waitUntilStopped() {
    for (int i = 0; i < 500 && standInListens(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Stops the stand-in now; true once it has gone.
inline bool stopStandInNow() {
    try {
        runOnStandIn(std::string("DO $$ BEGIN ") + kShutDownStatement + " END $$");
    } catch (...) {
        // The link is lost as the server goes: that is the point.
    }
    waitUntilStopped();
    return !standInListens();
}

// Removes what a run cut short may have left on the stand-in: the stopping triggers and their functions.
inline void dropServerStops() {
    if (!standInListens()) standIn("start");
    try {
        for (const char* table : {"BroadcastMessage", "BroadcastMessageRecipient", "StreamFile",
                                  "VoiceFileAllocation", "Configuration"})
            runOnStandIn(std::string("DROP TRIGGER IF EXISTS test_server_stops ON ") + table);
        runOnStandIn("DROP FUNCTION IF EXISTS test_server_stops()");
    } catch (...) {
    }
}

// For the length of a test: the server stops when a statement reaches `table` (a trigger `timing` ON table
// FOR EACH `level`); that statement is rolled back.
class ServerStopsAt {
  public:
    ServerStopsAt(std::string table, const std::string& timing, const std::string& level)
        : table_(std::move(table)) {
        runOnStandIn(
            "CREATE OR REPLACE FUNCTION test_server_stops() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN " +
            std::string(kShutDownStatement) + " RETURN NULL; END $$");
        runOnStandIn("CREATE TRIGGER test_server_stops " + timing + " ON " + table_ + " FOR EACH " + level +
                     " EXECUTE FUNCTION test_server_stops()");
    }
    ~ServerStopsAt() {
        if (!restarted_) restart();
    }
    ServerStopsAt(const ServerStopsAt&) = delete;
    ServerStopsAt& operator=(const ServerStopsAt&) = delete;

    // Starts the server again, without the trigger; true when it serves again.
    bool restart() {
        restarted_ = true;
        waitUntilStopped();
        if (!standInListens() && !standIn("start")) return false;
        try {
            runOnStandIn("DROP TRIGGER IF EXISTS test_server_stops ON " + table_);
            runOnStandIn("DROP FUNCTION IF EXISTS test_server_stops()");
        } catch (...) {
            return false;
        }
        return true;
    }

  private:
    std::string table_;
    bool restarted_ = false;
};

}  // namespace pellucid::testing
#endif
