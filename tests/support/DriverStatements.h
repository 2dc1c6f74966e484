#pragma once

// What the stand-in's "SQL Server" driver knows of this process's statements, asked through an information
// type of its own (server/README.md), on Linux and under Wine alike: work that the program gave up on holds
// its statement until the server lets it end, so none being left means that no such work still runs on the
// server.

#include <chrono>
#include <string>
#include <thread>

#include "platform/odbc/Odbc.h"
#include "program/Program.h"

namespace pellucid::testing {

// The stand-in driver's SQLGetInfo type for the statements allocated through it and not yet freed.
inline constexpr SQLUSMALLINT kDriverStatementsAlive = 30001;

// Waits up to `guard` until the driver holds no statement of this process; false when some are still left,
// or when the driver cannot be asked (the server does not take a login). Never throws.
inline bool driverStatementsEnded(std::chrono::milliseconds guard) {
    const auto until = std::chrono::steady_clock::now() + guard;
    try {
        // A login of its own (not one that the program keeps); its information call sends nothing.
        odbc::Connection session(std::string(kConnectionString) + ";;");
        session.discard();
        for (;;) {
            SQLUINTEGER alive = 0;
            session.check(
                SQLGetInfoW(session.handle(), kDriverStatementsAlive, &alive, sizeof alive, nullptr));
            if (alive == 0) return true;
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    } catch (...) {
        return false;
    }
}

}  // namespace pellucid::testing
