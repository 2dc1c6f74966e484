#pragma once

// Work on the server runs aside: on a worker thread, while the caller's thread waits and lets its window's
// events run. The program keeps the time limits of logins and statements itself, so that a server that never
// answers still fails a statement at its limit, and a cancel reaches the statement without the caller ever
// waiting for the server.

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellucid::odbc {

// In seconds; 0: no limit.
struct Limits {
    unsigned long login = 15;
    unsigned long statement = 30;
};
Limits limits();
void setLimits(const Limits& limits);

// One piece of work on the server, from its start until it ends on its worker thread.
class Errand;

// Runs `work` on a worker thread and waits for its end, running `meanwhile` (when given) every `interval`
// while it waits; the work's failure is thrown here. The work must own everything it touches (the caller
// hands it copies and takes its results once this returns), since the wait can end before the work does:
// - cancelled (cancel(), cancelAll()): at once, with "HY008";
// - a wait on the server longer than its limit (a login, a statement, the next row): with "HYT00", and the
//   statement is cancelled.
// - the whole errand waiting on the server longer than one statement may (a reset, a fresh login and the
//   statement share that limit until the first row comes): with "HYT00" too.
// Whether the work finished or was given up is decided once: work that finished keeps its outcome, whatever
// the caller's side did meanwhile. Work given up this way ends when the server lets it, on its own thread;
// its statements are cancelled (again, a few times, while they live), the connection it used is not used
// again, and a stuck worker holds up no later work; work that cannot get a worker fails before anything is
// sent. `running`, when given, names the errand while it runs, for cancel(). `change` names, for the run
// log, what the work changes on the server (empty for work that only reads): when such work completes after
// it was given up, it is kept for givenUpChangesCompleted().
void runAside(std::function<void()> work, const std::function<void()>& meanwhile,
              std::chrono::milliseconds interval, std::shared_ptr<Errand>* running = nullptr,
              std::string change = {});

// Changes that the server completed after the program had given them up, and reported them as failed, in
// the words given to runAside; each is taken once. `wake` is called, on the worker's thread, each time one
// is added (it must only hand the news on to the window's thread); null: nobody is woken.
void whenGivenUpChangesComplete(std::function<void()> wake);
std::vector<std::string> givenUpChangesCompleted();

// Cancels an errand: its waiter stops waiting, and a statement of it that the server has gets a SQLCancel,
// sent from a thread of its own (a cancel can wait on the server too), and again a few times, spaced, while
// the statement lives. Neither waits for anything.
void cancel(const std::shared_ptr<Errand>& errand);
// Cancels every errand that runs now.
void cancelAll();
// Waits up to `guard` until the cancels asked for have been sent; false when some still wait on the server.
bool cancelsSent(std::chrono::milliseconds guard);

// For the work, on its worker thread (each does nothing on any other thread):
// a wait on the server begins now, which may last `limitSeconds` (0: no limit);
void waitBegins(unsigned long limitSeconds);
// a row has come: the wait for the next one begins, and a cancelled errand stops here with "HY008";
void rowRead();
// whether this thread's errand was cancelled or given up: its connection is not kept.
bool givenUp();

// A statement handle from its allocation to its release, so that a cancel can reach it.
class StatementSlot;
std::shared_ptr<StatementSlot> statementMade(SQLHSTMT statement);
void statementFreed(const std::shared_ptr<StatementSlot>& slot);
// The statement is about to go to the server: a cancelled errand stops here with "HY008" and sends nothing.
void aboutToSend(StatementSlot& slot);

}  // namespace pellucid::odbc
