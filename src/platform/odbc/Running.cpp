#include "platform/odbc/Running.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

namespace pellucid::odbc {

namespace {

std::atomic<unsigned long> loginLimit{Limits{}.login};
std::atomic<unsigned long> statementLimit{Limits{}.statement};

struct Live {
    SQLHSTMT handle;
    bool cancelled;
};

// Every statement allocated and not yet freed. A cancel runs under the lock, so the handle it cancels is
// not freed meanwhile.
class LiveStatements {
  public:
    static LiveStatements& instance() {
        // Never destroyed: statements may be freed while the process ends.
        static LiveStatements* const live = new LiveStatements;
        return *live;
    }

    void add(SQLHSTMT statement) {
        std::lock_guard<std::mutex> lock(mutex_);
        live_.push_back({statement, false});
    }
    void remove(SQLHSTMT statement) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::erase_if(live_, [&](const Live& l) { return l.handle == statement; });
    }
    // Cancels `statement`, or every one when it is null.
    void cancel(SQLHSTMT statement) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (Live& l : live_) {
            if (statement != SQL_NULL_HSTMT && l.handle != statement) continue;
            l.cancelled = true;
            SQLCancel(l.handle);
        }
    }
    bool cancelled(SQLHSTMT statement) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::any_of(live_.begin(), live_.end(),
                           [&](const Live& l) { return l.handle == statement && l.cancelled; });
    }

  private:
    std::mutex mutex_;
    std::vector<Live> live_;
};

}  // namespace

Limits limits() { return {loginLimit.load(), statementLimit.load()}; }

void setLimits(const Limits& limits) {
    loginLimit = limits.login;
    statementLimit = limits.statement;
}

void statementMade(SQLHSTMT statement) { LiveStatements::instance().add(statement); }
void statementFreed(SQLHSTMT statement) { LiveStatements::instance().remove(statement); }
void cancel(SQLHSTMT statement) {
    if (statement != SQL_NULL_HSTMT) LiveStatements::instance().cancel(statement);
}
void cancelAll() { LiveStatements::instance().cancel(SQL_NULL_HSTMT); }
bool cancelled(SQLHSTMT statement) { return LiveStatements::instance().cancelled(statement); }

std::string statementState(SQLHSTMT statement, const std::string& state) {
    if (state != "57014") return state;
    return cancelled(statement) ? "HY008" : "HYT00";
}

}  // namespace pellucid::odbc
