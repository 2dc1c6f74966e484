#include "platform/odbc/Running.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/odbc/Odbc.h"

namespace pellucid::odbc {

namespace {

std::atomic<unsigned long> loginLimit{Limits{}.login};
std::atomic<unsigned long> statementLimit{Limits{}.statement};
std::atomic<unsigned long> cancelCount{0};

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
    bool live = true;
    std::atomic<bool> sent{false};             // the server has (or is being sent) the statement
    std::atomic<bool> cancelRequested{false};  // its one cancel has been asked for
};

class Errand {
  public:
    explicit Errand(std::function<void()> job) : work(std::move(job)) {}

    std::function<void()> work;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> givenUp{false};
    std::atomic<std::int64_t> waitStart{ticksNow()};
    std::atomic<unsigned long> waitLimit{statementLimit.load()};
    unsigned rows = 0;  // worker's own

    // Held only for a moment, by the worker and its waiter alike.
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr failure;
    std::vector<std::shared_ptr<StatementSlot>> statements;
};

namespace {

// The errand that the current thread works on; null on every thread but a worker's.
thread_local Errand* current = nullptr;

// Cancels asked for and not yet sent, and errands not yet ended.
struct Counts {
    std::mutex mutex;
    std::condition_variable changed;
    unsigned cancelsInFlight = 0;
    unsigned errandsRunning = 0;
    std::vector<std::weak_ptr<Errand>> waitedOn;
};

Counts& counts() {
    // Never destroyed: workers may still end while the process ends.
    static Counts* const c = new Counts;
    return *c;
}

void sendCancel(const std::shared_ptr<StatementSlot>& slot) {
    if (!slot->sent || slot->cancelRequested.exchange(true)) return;
    {
        std::lock_guard<std::mutex> lock(counts().mutex);
        ++counts().cancelsInFlight;
    }
    std::thread([slot] {
        {
            std::lock_guard<std::mutex> lock(slot->mutex);
            if (slot->live) {
                ++cancelCount;
                SQLCancel(slot->handle);
            }
        }
        std::lock_guard<std::mutex> lock(counts().mutex);
        --counts().cancelsInFlight;
        counts().changed.notify_all();
    }).detach();
}

// Threads that run errands. A worker that finishes takes the next errand; a few wait for more, the rest
// end. An errand whose worker is stuck on the server holds up nothing else: the next one gets another.
class Workers {
  public:
    static Workers& instance() {
        // Never destroyed: workers may still run while the process ends.
        static Workers* const workers = new Workers;
        return *workers;
    }

    void start(std::shared_ptr<Errand> errand) {
        {
            std::lock_guard<std::mutex> lock(counts().mutex);
            ++counts().errandsRunning;
        }
        std::lock_guard<std::mutex> lock(mutex_);
        queue_.push_back(std::move(errand));
        if (idle_ > 0) {
            --idle_;
            wake_.notify_one();
        } else {
            std::thread([this] { serve(); }).detach();
        }
    }

  private:
    static constexpr unsigned kMostIdle = 2;

    void serve() {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            std::shared_ptr<Errand> errand = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            run(*errand);
            errand.reset();  // what the work owned goes now, given up or not
            {
                std::lock_guard<std::mutex> countLock(counts().mutex);
                --counts().errandsRunning;
                counts().changed.notify_all();
            }
            lock.lock();
            if (idle_ >= kMostIdle) return;
            ++idle_;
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
        errand.work = nullptr;  // the work's own objects go on this thread
        current = nullptr;
        std::lock_guard<std::mutex> lock(errand.mutex);
        errand.failure = failure;
        errand.done = true;
        errand.finished.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Errand>> queue_;
    unsigned idle_ = 0;
};

bool overItsLimit(const Errand& errand) {
    const unsigned long limit = errand.waitLimit;
    if (limit == 0) return false;
    // A moment's grace, so that a server that keeps the limit itself says so in its own words.
    constexpr std::chrono::milliseconds kGrace{250};
    const Clock::duration waited = Clock::duration(ticksNow() - errand.waitStart);
    return waited > std::chrono::seconds(limit) + kGrace;
}

}  // namespace

Limits limits() { return {loginLimit.load(), statementLimit.load()}; }

void setLimits(const Limits& limits) {
    loginLimit = limits.login;
    statementLimit = limits.statement;
}

void runAside(std::function<void()> work, const std::function<void()>& meanwhile,
              std::chrono::milliseconds interval, std::shared_ptr<Errand>* running) {
    auto errand = std::make_shared<Errand>(std::move(work));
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

    Workers::instance().start(errand);
    std::exception_ptr interrupted;
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(errand->mutex);
            errand->finished.wait_for(lock, interval, [&] { return errand->done; });
        }
        // Work that has ended keeps its outcome, even when a cancel came after it: a change that the server
        // made is reported as made (a deletion then goes on to its voice file).
        {
            std::lock_guard<std::mutex> lock(errand->mutex);
            if (errand->done) break;
        }
        if (errand->cancelled) {
            errand->givenUp = true;
            cancelledFailure();
        }
        if (overItsLimit(*errand)) {
            errand->givenUp = true;
            cancel(errand);
            throw DriverFailure(numberForState("HYT00"), "Query timeout expired", "HYT00");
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

bool errandsEnded(std::chrono::milliseconds guard) {
    std::unique_lock<std::mutex> lock(counts().mutex);
    return counts().changed.wait_for(lock, guard, [] { return counts().errandsRunning == 0; });
}

unsigned long cancelsMade() { return cancelCount.load(); }

void waitBegins(unsigned long limitSeconds) {
    if (!current) return;
    current->waitLimit = limitSeconds;
    current->waitStart = ticksNow();
}

void rowRead() {
    if (!current) return;
    if (current->cancelled) cancelledFailure();
    if ((++current->rows & 63u) == 0) waitBegins(statementLimit);
}

bool givenUp() { return current && (current->givenUp || current->cancelled); }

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

std::string statementState(const std::string& state) {
    if (state != "57014") return state;
    return current && current->cancelled ? "HY008" : "HYT00";
}

}  // namespace pellucid::odbc
