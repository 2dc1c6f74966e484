#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Value.h"

namespace pellucid {

class EventPacer;
class Person;
class RegionalSettings;

// Cursor and lock types, by the numbers the program's statements are written with.
enum class CursorType { ForwardOnly = 0, Keyset = 1 };
enum class LockType { ReadOnly = 1, Pessimistic = 2 };

// A query's result, held whole on the client: the exact row count is known at once, and no connection is
// held after Open returns. Every failure throws Failure with a number and a description.
//
// Values: null as Null; integers of every width as int64; bit and boolean as bool; dates and timestamps as
// DateTime without the fraction of a second (a time alone on 1899-12-30); other numerics as double;
// everything else as UTF-8 text. Identifiers (uniqueidentifier, uuid) are text in upper case, as both
// drivers give them: "0B5E1E8E-AAAA-4A4A-9999-00000000ABCD".
//
// Failures: what the driver reports carries the driver's native error number and its own text (a number
// from the SQLSTATE when the driver gives none). The result's own: 3704 closed, 3705 already open, 3021 no
// current row (also MoveFirst on an empty result and MoveNext at the end), 3265 no such field, 3251 Delete
// on a read-only result, -2147217864 the row to delete is no longer there.
class Recordset {
  public:
    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    // Runs `statement` on a connection of its own made from `connectionString`; each "?" marker takes the
    // next of `parameters`. The window is served meanwhile (letEventsRunWhileWaiting). A statement that
    // yields no result (a DELETE, say) just runs and leaves the recordset closed; one whose result has no
    // rows leaves it open and empty.
    void Open(const std::string& statement, const std::string& connectionString, CursorType cursor,
              LockType lock, const std::vector<Value>& parameters = {});
    // Open and Delete wait for the server on another thread (see letEventsRunWhileWaiting); meanwhile they
    // let this pacer's events run, rather than the window's. Null: the window's again.
    void letEventsRunWith(EventPacer* pacer);
    bool IsOpen() const;
    // Cancels the statement that Open or Delete runs now (called from the window's events that they let
    // run): it then fails at once with "HY008". Nothing happens when no statement runs.
    void Cancel();
    long RecordCount() const;
    bool Eof() const;
    void MoveFirst();
    void MoveNext();
    // The current row's value of a field, found by name without regard to case. Values that Field and
    // ValueAt return stay valid, and keep their row's value, until the result is closed or destroyed.
    const Value& Field(const std::string& name) const;
    // The current row's value of a field as textOf writes it, empty for Null (a cell the server left empty),
    // without keeping the Value: for a walk that only shows the text.
    std::string FieldText(const std::string& name, const RegionalSettings& regional) const;
    // The current row's value of a field, made afresh and not kept: for a walk that reads each value once.
    Value FieldValue(const std::string& name) const;
    // Removes the current row from its table at once, and from the result; the following row becomes the
    // current one. The row is found by its table's primary key when the result holds it, else by all its
    // values (one of several identical rows goes). Needs a result opened with LockType::Pessimistic.
    void Delete();
    // Fails when the result is not open.
    void Close();

    // The whole result, for showing it in a grid.
    std::size_t FieldCount() const;
    const std::string& FieldName(std::size_t column) const;
    const Value& ValueAt(std::size_t row, std::size_t column) const;
    // A cell's text as textOf writes it, empty for Null, without keeping its Value: for taking a whole result
    // in once.
    std::string TextAt(std::size_t row, std::size_t column, const RegionalSettings& regional) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How long a login and a statement may take, in seconds (0: no limit). A statement over its limit fails like
// any other, with "HYT00" as its SQLSTATE on every driver, also when the server never answers: the program
// keeps the limits itself, and does not use that connection again. One cancelled fails with "HY008".
struct DatabaseLimits {
    unsigned long loginSeconds = 15;
    unsigned long statementSeconds = 30;
};
// For every connection and statement made from now on, by any thread.
void setDatabaseLimits(const DatabaseLimits& limits);
DatabaseLimits databaseLimits();

// Cancels every statement that runs now, on any thread: the program is ending. Gives the cancels until
// `waitUntil` to go out, and waits for no server.
void cancelRunningStatements(std::chrono::steady_clock::time_point waitUntil);

// Changes that the server completed after the program had given up waiting for them (over their limit, or
// cancelled) and reported them as failed: what each was, in words for the run log; each is taken once.
// `wake` is called on another thread each time one comes (it must only hand the news on to the window's
// thread); null: nobody is woken.
void whenGivenUpChangesComplete(std::function<void()> wake);
std::vector<std::string> givenUpChangesCompleted();

// Nothing that waits on the server runs on the window's thread: connecting, executing, reading rows, catalog
// calls and procedure calls all run on worker threads, while the thread that calls this (the window's) lets
// `person`'s window events run every EventPacer::kInterval until the work is done, cancelled or over its
// limit. Null: the caller just waits. Returns the person that was set before.
Person* letEventsRunWhileWaiting(Person* person);

// Parameter types, by the numbers the program's calls are written with.
enum class ParameterType { Integer = 3, Date = 7, Guid = 72, VarChar = 200 };

// A stored-procedure call. The procedure's parameter list is read from the server; parameters that are
// given no value keep the procedure's own default.
class Command {
  public:
    Command(const std::string& connectionString, const std::string& procedureName);
    ~Command();
    Command(Command&&) noexcept;
    Command& operator=(Command&&) noexcept;

    // Gives the parameter named `serverName` (with its "@") a value. Fails when the procedure has no such
    // parameter or the server cannot be reached.
    void SetParameter(const std::string& serverName, ParameterType type, const Value& value);
    // Runs the procedure; any rows it returns are ignored. The connection is released afterwards.
    void Execute();
    // An output parameter's value after Execute (an input parameter's is the value given); 3265 for a name
    // the procedure does not have.
    const Value& Parameter(const std::string& serverName) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace pellucid
