#pragma once

// The ODBC layer under Recordset and Command: one process-wide environment, connections and statements as
// owning objects, and one path that turns every failing return code into a Failure.
// Only the W entry points are used (Wine's odbc32 has no "A" ones); SQLWCHAR is UTF-16 on every platform.

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Failure.h"

namespace pellucid::odbc {

class StatementSlot;

// UTF-16 text as the W functions take it, NUL-terminated.
using WideText = std::vector<SQLWCHAR>;
WideText wide(std::string_view utf8);
std::string narrow(const SQLWCHAR* text, std::size_t length);
void appendNarrow(std::string& out, const SQLWCHAR* text, std::size_t length);

// A failure that the driver or the driver manager reported. The number is the driver's native error when it
// gives one, else numberForState(state); the description is the driver's own message text.
class DriverFailure : public Failure {
  public:
    DriverFailure(long number, std::string description, std::string state);
    const std::string& state() const { return state_; }

  private:
    std::string state_;
};

// A stable number for a SQLSTATE without a native error: 10000 plus its two-character class read in base 36
// ("08001" gives 10008, "HY000" gives 10646, "IM002" gives 10670).
long numberForState(std::string_view state);

// Throws the DriverFailure that the handle's diagnostic records describe.
[[noreturn]] void raise(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc);

inline void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) raise(handleType, handle, rc);
}

// The process's one environment handle, made on first use, without the driver manager's connection pooling:
// the layer keeps its own connections (Connection), so that one given up is never handed out again.
SQLHENV environment();

// A connection made with SQLDriverConnectW and SQL_DRIVER_NOPROMPT, or one to the same connection string kept
// open since its last use. Destroying a live connection in auto-commit on which nothing failed keeps it open
// for the next use; a dead one, one on which a statement failed or that was left in a transaction, and those
// idle for a minute or beyond the few kept are disconnected. Keeping them ourselves, rather than through the
// driver manager's pool, also spares unixODBC's pool its leak: two character-set converters (64 KB) each
// time it hands a connection out.
class Connection {
  public:
    explicit Connection(const std::string& connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    SQLHDBC handle() const { return dbc_; }
    void check(SQLRETURN rc) const { odbc::check(rc, SQL_HANDLE_DBC, dbc_); }

    // Whether `failure` means that the server end of this connection has gone away.
    bool lost(const DriverFailure& failure) const;

    std::string dbmsName() const;
    // The identifier quote of the server ("\"" on both PostgreSQL and SQL Server), empty when it has none.
    std::string identifierQuote() const;
    void setAutoCommit(bool on);
    void endTransaction(bool commit);

    // Makes the connection start afresh: any transaction that the server still holds open on the session is
    // rolled back (a procedure that failed inside its own transaction can leave one open whatever the
    // client's auto-commit says). It is also the check that the connection is alive: a connection that was
    // kept may have been ended by the server meanwhile, and
    // neither unixODBC nor psqlODBC notices before a statement fails on it. Throws when it fails.
    void reset();
    // Whether reset() has run on the connection since it was handed out.
    bool isReset() const { return reset_; }

    // Disconnects it when it is destroyed, rather than keeping it for the next use.
    void discard() { reusable_ = false; }

  private:
    bool dead() const;

    std::string connectionString_;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
    bool autoCommit_ = true;
    bool reusable_ = true;
    bool reset_ = false;
};

// Runs `work` on `connection`, connecting first when there is none.
//
// Before the first statement on a connection, it is reset (see Connection::reset); a connection that turns
// out to be lost then is dropped and the next one taken, as often as the pool holds such connections. So
// nothing of the work has been sent when a connection is replaced, and the work itself runs once: a
// statement that may have reached the server is never sent again, since the server may have done it before
// the link dropped. A connection on which the work fails is not kept for another use.
template <class Work>
decltype(auto) use(std::unique_ptr<Connection>& connection, const std::string& connectionString,
                   Work&& work) {
    constexpr int kMostReplaced = 64;  // a guard only: the pool is far smaller, and a new connection is live
    if (!connection) connection = std::make_unique<Connection>(connectionString);
    for (int replaced = 0; !connection->isReset(); ++replaced) {
        try {
            connection->reset();
        } catch (const DriverFailure& failure) {
            connection->discard();
            if (replaced == kMostReplaced || !connection->lost(failure)) throw;
            connection.reset();
            connection = std::make_unique<Connection>(connectionString);
        }
    }
    try {
        return work(*connection);
    } catch (...) {
        connection->discard();
        throw;
    }
}

class Statement {
  public:
    explicit Statement(const Connection& connection);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    SQLHSTMT handle() const { return stmt_; }
    void check(SQLRETURN rc) const { odbc::check(rc, SQL_HANDLE_STMT, stmt_); }
    // Before a call that sends the statement to the server: a cancelled errand stops here (Running.h).
    void aboutToSend() const;
    void setAttribute(SQLINTEGER attribute, SQLULEN value) const;
    void execute(const std::string& sql) const;
    // Rows the last statement changed, as SQLRowCount says.
    long rowCount() const;
    // Moves past any further results; their errors count.
    void drainResults() const;

  private:
    SQLHSTMT stmt_ = SQL_NULL_HSTMT;
    std::shared_ptr<StatementSlot> slot_;
};

// Runs a catalog function on a new statement and returns that statement, its rows still to fetch. Names go
// first as identifiers (SQL_ATTR_METADATA_ID true): unquoted names then match whatever their case, as they do
// in statements, which PostgreSQL needs, as it keeps unquoted names in lower case. In that form no name
// argument may be null, and Windows' driver manager refuses one (HY009) where "any schema" is meant; a driver
// may also refuse the form itself (HYC00, HY092, ...). The call is then made again with plain names.
std::unique_ptr<Statement> catalogQuery(const Connection& connection,
                                        const std::function<void(const Statement&, bool identifiers)>& call);

// An identifier as the server keeps the name: "Name" without its quotes; Name as the server keeps unquoted
// names (in lower case on PostgreSQL, unchanged on SQL Server).
std::string plainName(const Connection& connection, std::string_view identifier);
// A name as a search pattern that matches only itself.
std::string literalPattern(const Connection& connection, std::string_view name);

}  // namespace pellucid::odbc
