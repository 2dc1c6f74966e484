#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/odbc/Odbc.h"
#include "program/Program.h"
#include "support/DriverStatements.h"

namespace pellucid::testing {

// The stand-in's server stopped as a stalled machine stops it: every process of its cluster gets SIGSTOP, so
// that a login, a statement or the next block of rows waits with no answer at all (a time limit that the
// server keeps cannot fire), until SIGCONT. The server stops itself on request (a program that it runs), so
// that a test under Wine stops it the same way; it goes on when resume() leaves a file that the stopping
// program waits for, when the object goes, or after `guardSeconds` whatever happens. Unless `waitAfter` is
// false, work that the program gave up on while it was stopped has ended when the object has gone. With
// `postmasterOnly`, the sessions that run go on: only what needs the postmaster waits (a login, and a
// cancel, which the client sends through it).
class ServerStall {
  public:
    explicit ServerStall(int guardSeconds = 60, bool waitAfter = true, bool postmasterOnly = false)
        : waitAfter_(waitAfter) {
        // A login of its own: a connection kept for the program's next statement stays kept, and stops with
        // the server.
        odbc::Connection session(std::string(kConnectionString) + ";;");
        const std::string port = textOf(session, "SELECT current_setting('port')");
        const std::string data = textOf(session, "SELECT current_setting('data_directory')");
        const std::string backend = textOf(session, "SELECT pg_backend_pid()::text");
        // Every developer's stand-in of a family has the same port (each on its own socket folder), and their
        // tests may stall their servers at the same time: the marks belong to this cluster alone.
        marks_ = "/tmp/pellucid-stall-" + port + "-" + std::to_string(std::hash<std::string>{}(data));
        const std::string script = marks_ + ".sh";
        {
            // The postmaster stops first, so that it starts no process that the list of its children misses.
            // This session's own process is left running: it still has to answer the statement that runs the
            // script, however long the machine takes, and it ends when the session does.
            std::ofstream out(hostPath(script), std::ios::binary | std::ios::trunc);
            out << "d=" << marks_ << "\n"
                << "mkdir -p $d; chmod 777 $d; rm -f $d/resume $d/stopped\n"
                << "pm=$(head -1 '" << data << "/postmaster.pid')\n"
                << "( kill -STOP $pm || exit 1; kids=$(pgrep -P $pm | grep -vx " << backend << ")\n"
                << (postmasterOnly ? "  kids=\n" : "") << "  kill -STOP $kids; touch $d/stopped; i=0\n"
                << "  while [ ! -e $d/resume ] && [ $i -lt " << guardSeconds * 20 << " ]; do sleep 0.05; "
                << "i=$((i+1)); done\n"
                << "  kill -CONT $pm $kids; rm -f $d/stopped $d/resume ) </dev/null >/dev/null 2>&1 &\n";
        }
        odbc::Statement stop(session);
        stop.execute("COPY (SELECT 1) TO PROGRAM 'sh " + script + "'");
        session.discard();
        // Until every process has stopped.
        for (int i = 0; i < 1000 && !std::filesystem::exists(hostPath(marks_ + "/stopped")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped_ = std::filesystem::exists(hostPath(marks_ + "/stopped"));
    }
    ~ServerStall() {
        resume();
        if (waitAfter_) driverStatementsEnded(std::chrono::seconds(60));
    }
    ServerStall(const ServerStall&) = delete;
    ServerStall& operator=(const ServerStall&) = delete;

    bool stopped() const { return stopped_; }
    // Whether the server's processes are still stopped now (the guard may have let them go on).
    bool stillStopped() const { return std::filesystem::exists(hostPath(marks_ + "/stopped")); }
    // Lets the server go on; returns once it has.
    void resume() {
        if (!stopped_) return;
        std::ofstream(hostPath(marks_ + "/resume")).put('\n');
        for (int i = 0; i < 1000 && std::filesystem::exists(hostPath(marks_ + "/stopped")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        stopped_ = false;
    }

  private:
    static std::string hostPath(const std::string& path) {
#ifdef _WIN32
        return "Z:" + path;  // Wine's drive for the host's root
#else
        return path;
#endif
    }
    static std::string textOf(const odbc::Connection& session, const std::string& query) {
        odbc::Statement ask(session);
        ask.execute(query);
        SQLCHAR text[512] = {};
        SQLLEN length = 0;
        if (SQLFetch(ask.handle()) == SQL_SUCCESS)
            SQLGetData(ask.handle(), 1, SQL_C_CHAR, text, sizeof text, &length);
        return reinterpret_cast<const char*>(text);
    }

    bool waitAfter_;
    std::string marks_;
    bool stopped_ = false;
};

}  // namespace pellucid::testing
