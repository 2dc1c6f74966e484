#include "platform/odbc/Running.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/odbc/Odbc.h"

namespace pellucid::odbc {

namespace {

std::atomic<unsigned long> loginLimit{Limits{}.login};
std::atomic<unsigned long> statementLimit{Limits{}.statement};

using Clock = std::chrono::steady_clock;

std::int64_t ticksNow() { return Clock::now().time_since_epoch().count(); }

[[noreturn]] void cancelledFailure() {
    throw DriverFailure(numberForState("HY008"), "Operation canceled", "HY008");
}

}  // namespace

class StatementSlot {
  public:
    explicit StatementSlot(SQLHSTMT statement) : handle(statement) {}
    const SQLHSTMT handle;
    // Held while the statement is freed and while a cancel is sent to it, so that the cancel never reaches
    // a freed handle. Nobody else waits on it.
    std::mutex mutex;
    std::condition_variable freed;
    bool live = true;
    std::atomic<bool> sent{false};             // the server has (or is being sent) the statement
    std::atomic<bool> cancelRequested{false};  // its one cancel has been asked for
};

// A deadline in clock ticks; kNoDeadline for none.
constexpr std::int64_t kNoDeadline = INT64_MAX;

std::int64_t deadlineIn(unsigned long seconds) {
    if (seconds == 0) return kNoDeadline;
    return ticksNow() + std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(seconds)).count();
}

class Errand {
  public:
    Errand(std::function<void()> job, std::string changeMade)
        : work(std::move(job)), change(std::move(changeMade)) {}

    std::function<void()> work;
    // What the work changes on the server, in words for the run log; empty for work that only reads.
    const std::string change;
    std::atomic<bool> cancelled{false};
    // The whole errand may wait on the server as long as one statement may: a reset, a fresh login and
    // the statement share it, until the first row comes. Each single wait (a login, a statement, the next
    // rows) also has a limit of its own.
    std::atomic<std::int64_t> errandDeadline{deadlineIn(statementLimit.load())};
    std::atomic<std::int64_t> waitDeadline{deadlineIn(statementLimit.load())};
    unsigned rows = 0;  // worker's own

    // Held only for a moment, by the worker and its waiter alike.
    std::mutex mutex;
    std::condition_variable finished;
    // Decided once, under the mutex: either the work finished (and keeps its outcome, whatever the waiter
    // meant to do) or the waiter gave it up first.
    enum class Outcome { Running, Finished, GivenUp } outcome = Outcome::Running;
    std::exception_ptr failure;
    std::vector<std::shared_ptr<StatementSlot>> statements;
};

namespace {

// The errand that the current thread works on; null on every thread but a worker's.
thread_local Errand* current = nullptr;

// Cancels asked for and not yet sent, and the errands that are waited on (for cancelAll).
struct Counts {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned cancelsInFlight = 0;
    std::vector<std::weak_ptr<Errand>> waitedOn;
};

Counts& counts() {
    // Never destroyed: workers may still end while the process ends.
    static Counts* const c = new Counts;
    return *c;
}

// Changes that the server completed after the program had given them up and reported them as failed.
struct LateChanges {
    std::mutex mutex;
    std::vector<std::string> completed;
    std::function<void()> wake;
};

LateChanges& lateChanges() {
    // Never destroyed: workers may still end while the process ends.
    static LateChanges* const late = new LateChanges;
    return *late;
}

void changeCompletedLate(const std::string& change) {
    LateChanges& late = lateChanges();
    std::lock_guard<std::mutex> lock(late.mutex);
    late.completed.push_back(change);
    if (late.wake) late.wake();
}

// An ODBC cancel reaches a statement only while the driver processes it: one that comes just before the
// driver has sent the statement, or while it waits for a lock the driver has not yet reported, can be lost.
// So the cancel is sent again, a few times and spaced (counted from the first), for as long as the statement
// lives.
constexpr std::chrono::milliseconds kCancelTimes[] = {
    std::chrono::milliseconds(0), std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)};

void cancelSent() {
    std::lock_guard<std::mutex> lock(counts().mutex);
    --counts().cancelsInFlight;
    counts().changed.notify_all();
}

void sendCancel(const std::shared_ptr<StatementSlot>& slot) {
    if (!slot->sent || slot->cancelRequested.exchange(true)) return;
    {
        std::lock_guard<std::mutex> lock(counts().mutex);
        ++counts().cancelsInFlight;
    }
    try {
        std::thread([slot] {
            bool first = true;
            std::unique_lock<std::mutex> lock(slot->mutex);
            const auto start = Clock::now();
            for (const auto at : kCancelTimes) {
                // A timed wait may end early (a system's clock, a spurious wake): the time is looked at
                // again.
                for (auto now = Clock::now(); slot->live && now < start + at; now = Clock::now())
                    slot->freed.wait_for(lock, start + at - now);
                if (!slot->live) break;
                SQLCancel(slot->handle);
                if (first) cancelSent();
                first = false;
            }
            if (first) cancelSent();
        }).detach();
    } catch (...) {
        // No thread for the cancel: the statement's connection is given up all the same.
        cancelSent();
    }
}

// Threads that run errands. A worker that finishes takes the next errand; a few wait for more, the rest
// end. An errand whose worker is stuck on the server holds up nothing else: the next one gets another. While
// a server does not answer, every errand given up on it keeps its worker until the server lets it go; at
// most kMostWorkers such threads live, and work beyond them fails at once.
class Workers {
  public:
    static Workers& instance() {
        // Never destroyed: workers may still run while the process ends.
        static Workers* const workers = new Workers;
        return *workers;
    }

    // Hands the errand to an idle worker or to a new one. Fails, and queues nothing, when no worker can be
    // had: every errand that is queued runs.
    void start(const std::shared_ptr<Errand>& errand) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (idle_ > 0) {
                --idle_;
                queue_.push_back(errand);
                wake_.notify_one();
                return;
            }
            if (threads_ >= kMostWorkers)
                throw DriverFailure(numberForState("HYT00"),
                                    "Timeout expired: the server has not yet answered " +
                                        std::to_string(kMostWorkers) +
                                        " earlier requests, so nothing more is sent to it until it does.",
                                    "HYT00");
            ++threads_;
        }
        try {
            std::thread([this, errand]() mutable { serve(std::move(errand)); }).detach();
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                --threads_;
            }
            throw DriverFailure(numberForState("HY001"),
                                "Memory allocation error: no thread could be started for the work.", "HY001");
        }
    }

  private:
    static constexpr unsigned kMostIdle = 2;
    static constexpr unsigned kMostWorkers = 32;

    void serve(std::shared_ptr<Errand> errand) {
        for (;;) {
            run(*errand);
            errand.reset();  // what the work owned goes now, given up or not
            std::unique_lock<std::mutex> lock(mutex_);
            if (idle_ >= kMostIdle) {
                --threads_;
                return;
            }
            ++idle_;
            wake_.wait(lock, [this] { return !queue_.empty(); });
            errand = std::move(queue_.front());
            queue_.pop_front();
        }
    }

    static void run(Errand& errand) {
        current = &errand;
        std::exception_ptr failure;
        try {
            errand.work();
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            errand.work = nullptr;  // the work's own objects go on this thread
        } catch (...) {
        }
        current = nullptr;
        bool completedLate = false;
        {
            std::lock_guard<std::mutex> lock(errand.mutex);
            errand.failure = failure;
            if (errand.outcome == Errand::Outcome::GivenUp)
                completedLate = !failure && !errand.change.empty();
            else
                errand.outcome = Errand::Outcome::Finished;
            errand.finished.notify_all();
        }
        if (completedLate) {
            try {
                changeCompletedLate(errand.change);
            } catch (...) {
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Errand>> queue_;
    unsigned idle_ = 0;
    unsigned threads_ = 0;
};

bool overItsLimit(const Errand& errand) {
    // A moment's grace, so that a server that keeps the limit itself says so in its own words.
    constexpr std::chrono::milliseconds kGrace{250};
    const std::int64_t deadline = std::min(errand.errandDeadline.load(), errand.waitDeadline.load());
    if (deadline == kNoDeadline) return false;
    return ticksNow() > deadline + std::chrono::duration_cast<Clock::duration>(kGrace).count();
}

}  // namespace

Limits limits() { return {loginLimit.load(), statementLimit.load()}; }

void setLimits(const Limits& limits) {
    loginLimit = limits.login;
    statementLimit = limits.statement;
}

void runAside(std::function<void()> work, const std::function<void()>& meanwhile,
              std::chrono::milliseconds interval, std::shared_ptr<Errand>* running, std::string change) {
    auto errand = std::make_shared<Errand>(std::move(work), std::move(change));
    Workers::instance().start(errand);
    {
        std::lock_guard<std::mutex> lock(counts().mutex);
        auto& list = counts().waitedOn;
        std::erase_if(list, [](const std::weak_ptr<Errand>& e) { return e.expired(); });
        list.push_back(errand);
    }
    struct Named {
        std::shared_ptr<Errand>* running;
        std::shared_ptr<Errand> previous;
        ~Named() {
            if (running) *running = previous;
        }
    } named{running, running ? *running : nullptr};
    if (running) *running = errand;

    std::exception_ptr interrupted;
    for (;;) {
        {
            // Whether the work finished or is given up is decided here, once, under the errand's lock: work
            // that has finished keeps its outcome, even when a cancel came after it (a change that the server
            // made is reported as made; a deletion then goes on to its voice file).
            std::unique_lock<std::mutex> lock(errand->mutex);
            errand->finished.wait_for(lock, interval,
                                      [&] { return errand->outcome == Errand::Outcome::Finished; });
            if (errand->outcome == Errand::Outcome::Finished) break;
            if (errand->cancelled) {
                errand->outcome = Errand::Outcome::GivenUp;
                lock.unlock();
                cancel(errand);
                cancelledFailure();
            }
            if (overItsLimit(*errand)) {
                errand->outcome = Errand::Outcome::GivenUp;
                lock.unlock();
                cancel(errand);
                throw DriverFailure(numberForState("HYT00"), "Query timeout expired", "HYT00");
            }
        }
        if (meanwhile) {
            try {
                meanwhile();
            } catch (...) {
                if (!interrupted) interrupted = std::current_exception();
            }
        }
    }
    if (errand->failure) std::rethrow_exception(errand->failure);
    if (interrupted) std::rethrow_exception(interrupted);
}

void cancel(const std::shared_ptr<Errand>& errand) {
    if (!errand) return;
    errand->cancelled = true;
    std::vector<std::shared_ptr<StatementSlot>> statements;
    {
        std::lock_guard<std::mutex> lock(errand->mutex);
        statements = errand->statements;
    }
    for (const auto& slot : statements) sendCancel(slot);
}

void cancelAll() {
    std::vector<std::shared_ptr<Errand>> errands;
    {
        std::lock_guard<std::mutex> lock(counts().mutex);
        for (const auto& weak : counts().waitedOn)
            if (auto errand = weak.lock()) errands.push_back(std::move(errand));
    }
    for (const auto& errand : errands) cancel(errand);
}

bool cancelsSent(std::chrono::milliseconds guard) {
    std::unique_lock<std::mutex> lock(counts().mutex);
    return counts().changed.wait_for(lock, guard, [] { return counts().cancelsInFlight == 0; });
}

void waitBegins(unsigned long limitSeconds) {
    if (!current) return;
    current->waitDeadline = deadlineIn(limitSeconds);
}

void rowRead() {
    if (!current) return;
    if (current->cancelled) cancelledFailure();
    // Rows come: the server answers, and from here on only each wait for the next rows has its limit.
    if (current->rows++ == 0) current->errandDeadline = kNoDeadline;
    if ((current->rows & 63u) == 0) waitBegins(statementLimit);
}

bool givenUp() {
    if (!current) return false;
    if (current->cancelled) return true;
    std::lock_guard<std::mutex> lock(current->mutex);
    return current->outcome == Errand::Outcome::GivenUp;
}

void whenGivenUpChangesComplete(std::function<void()> wake) {
    LateChanges& late = lateChanges();
    std::lock_guard<std::mutex> lock(late.mutex);
    late.wake = std::move(wake);
}

std::vector<std::string> givenUpChangesCompleted() {
    LateChanges& late = lateChanges();
    std::lock_guard<std::mutex> lock(late.mutex);
    return std::exchange(late.completed, {});
}

std::shared_ptr<StatementSlot> statementMade(SQLHSTMT statement) {
    auto slot = std::make_shared<StatementSlot>(statement);
    if (current) {
        std::lock_guard<std::mutex> lock(current->mutex);
        current->statements.push_back(slot);
    }
    return slot;
}

void statementFreed(const std::shared_ptr<StatementSlot>& slot) {
    if (!slot) return;
    {
        std::lock_guard<std::mutex> lock(slot->mutex);
        slot->live = false;
        slot->freed.notify_all();
    }
    if (current) {
        std::lock_guard<std::mutex> lock(current->mutex);
        std::erase(current->statements, slot);
    }
}

void aboutToSend(StatementSlot& slot) {
    if (!current) return;
    // Either the cancel sees the statement sent, or the statement sees the cancel: both are sequentially
    // consistent.
    if (current->cancelled) cancelledFailure();
    slot.sent = true;
    if (current->cancelled) cancelledFailure();
}

}  // namespace pellucid::odbc
