#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/odbc/Odbc.h"
#include "platform/odbc/Running.h"
#include "program/Program.h"

namespace pellucid::testing {

// The stand-in's server stopped as a stalled machine stops it: every process of its cluster gets SIGSTOP, so
// that a login, a statement or the next block of rows waits with no answer at all (a time limit that the
// server keeps cannot fire), until SIGCONT. The server stops itself on request (a program that it runs), so
// that a test under Wine stops it the same way; it goes on when resume() leaves a file that the stopping
// program waits for, when the object goes, or after `guardSeconds` whatever happens. Work that the program
// gave up on while it was stopped has ended when the object has gone.
class ServerStall {
  public:
    explicit ServerStall(int guardSeconds = 60) {
        odbc::Connection session(kConnectionString);
        const std::string port = textOf(session, "SELECT current_setting('port')");
        const std::string data = textOf(session, "SELECT current_setting('data_directory')");
        marks_ = "/tmp/pellucid-stall-" + port;
        const std::string script = marks_ + ".sh";
        {
            std::ofstream out(hostPath(script), std::ios::binary | std::ios::trunc);
            out << "d=" << marks_ << "\n"
                << "mkdir -p $d; chmod 777 $d; rm -f $d/resume $d/stopped\n"
                << "pm=$(head -1 '" << data << "/postmaster.pid')\n"
                << "( sleep 0.2; kids=$(pgrep -P $pm); kill -STOP $pm $kids; touch $d/stopped; i=0\n"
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
        odbc::errandsEnded(std::chrono::seconds(60));
    }
    ServerStall(const ServerStall&) = delete;
    ServerStall& operator=(const ServerStall&) = delete;

    bool stopped() const { return stopped_; }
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

    std::string marks_;
    bool stopped_ = false;
};

}  // namespace pellucid::testing
