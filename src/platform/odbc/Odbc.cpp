/*
 * Wraps ODBC connections and statements in owning objects and turns failed return codes into
 * DriverFailure. A connection comes from a shared store of idle ones or is opened anew, and its
 * destructor returns it to the store or closes it. Statements are allocated on a connection, get a
 * slot from statementMade and a time limit, and then send SQL. A mutex guards the idle store, and
 * connections are closed outside that lock. Text is UTF-8 in the program and UTF-16 towards the
 * driver.
 */
#include "platform/odbc/Odbc.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <mutex>

#include "core/Text.h"
#include "platform/odbc/Running.h"

namespace pellucid::odbc {

// The result ends in a zero, as SQL_NTS requires, so "abc" gives 4 units.
WideText wide(std::string_view utf8) {
    const std::u16string units = toUtf16(utf8);
    WideText out(units.begin(), units.end());
    out.push_back(0);
    return out;
}

void appendNarrow(std::string& out, const SQLWCHAR* text, std::size_t length) {
    appendUtf16AsUtf8(out, text, length);
}

std::string narrow(const SQLWCHAR* text, std::size_t length) {
    std::string out;
    out.reserve(length);
    appendNarrow(out, text, length);
    return out;
}

DriverFailure::DriverFailure(long number, std::string description, std::string state)
    : Failure(number, std::move(description)), state_(std::move(state)) {}

// Reads the first two characters of the state as base 36 digits and adds 10000: "08" gives 10008,
// "42" gives 10000 + 4 * 36 + 2 = 10146, and "HY" gives 10000 + 17 * 36 + 34 = 10646.
long numberForState(std::string_view state) {
    auto digit = [](char c) -> long {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
        if (c >= 'a' && c <= 'z') return c - 'a' + 10;
        return 0;
    };
    if (state.size() < 2) return 10000;
    return 10000 + digit(state[0]) * 36 + digit(state[1]);
}

namespace {

struct Record {
    std::string state;
    long native = 0;
    std::string text;
};

std::vector<Record> records(SQLSMALLINT handleType, SQLHANDLE handle) {
    std::vector<Record> out;
    // Diagnostic records are numbered from 1; the first number without a record ends the loop.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(1024);
        SQLSMALLINT length = 0;
        SQLRETURN rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                      static_cast<SQLSMALLINT>(text.size()), &length);
        // length does not count the terminating zero, so a text of 1024 units does not fit in
        // 1024. The buffer then grows to 1025 and the same record is read again.
        if (rc == SQL_SUCCESS_WITH_INFO && length >= static_cast<SQLSMALLINT>(text.size())) {
            text.resize(static_cast<std::size_t>(length) + 1);
            rc = SQLGetDiagRecW(handleType, handle, i, state, &native, text.data(),
                                static_cast<SQLSMALLINT>(text.size()), &length);
        }
        if (!SQL_SUCCEEDED(rc)) break;
        Record record{
            narrow(state, 5), native,
            narrow(text.data(), std::min<std::size_t>(static_cast<std::size_t>(length), text.size() - 1))};
        // Trimming lets raise recognize a repeated message that differs only in its line end.
        while (!record.text.empty() &&
               (record.text.back() == '\n' || record.text.back() == '\r' || record.text.back() == ' '))
            record.text.pop_back();
        out.push_back(std::move(record));
    }
    return out;
}

}  // namespace

// Throws on every path. The diagnostic records belong to the latest call on the handle, so this
// must run before the handle is used again or freed. An invalid handle cannot be asked for records
// and gets a fixed text.
void raise(SQLSMALLINT handleType, SQLHANDLE handle, SQLRETURN rc) {
    std::vector<Record> all = rc == SQL_INVALID_HANDLE ? std::vector<Record>{} : records(handleType, handle);
    // Warnings (class 01) only count when nothing else was said.
    std::vector<Record> errors;
    for (const Record& record : all)
        if (record.state.rfind("01", 0) != 0) errors.push_back(record);
    if (errors.empty()) errors = std::move(all);
    if (errors.empty()) {
        const char* text = rc == SQL_INVALID_HANDLE
                               ? "The ODBC driver manager was given an invalid handle."
                               : "The ODBC driver reported a failure without a description.";
        throw DriverFailure(numberForState("HY000"), text, "HY000");
    }
    std::string description;
    for (const Record& record : errors) {
        // Drivers may report one error in several records; a message already contained in the
        // description is not added again.
        if (description.find(record.text) != std::string::npos) continue;
        if (!description.empty()) description += "\n";
        description += record.text;
    }
    // The first error supplies number and state. Its native number is used unless it is 0, when
    // the number is derived from the state.
    const Record& first = errors.front();
    throw DriverFailure(first.native != 0 ? first.native : numberForState(first.state), description,
                        first.state);
}

SQLHENV environment() {
    // Made once, thread-safely, and never freed: objects that outlive main may still disconnect through it.
    // No driver manager pool: the layer keeps its own few connections (IdleConnections), and one that it
    // throws away (cancelled, given up, failed) is disconnected, never handed out again by a pool.
    static const SQLHENV env = [] {
        SQLHENV handle = SQL_NULL_HENV;
        // Without an environment handle there is nothing to read diagnostics from, hence the fixed
        // text and state.
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle)))
            throw DriverFailure(numberForState("HY001"), "The ODBC environment could not be allocated.",
                                "HY001");
        // The version must be set before a connection can be allocated. If this throws, the static
        // stays uninitialized and the next call of environment tries again.
        check(
            SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION,
                          reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_OV_ODBC3)), SQL_IS_UINTEGER),
            SQL_HANDLE_ENV, handle);
        return handle;
    }();
    return env;
}

namespace {

void disconnect(SQLHDBC dbc) {
    // A handle must be disconnected before it can be freed. SQLDisconnect fails while a
    // transaction is open, which is why the Connection destructor rolls back first.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
}

// Connections open and unused, newest last.
class IdleConnections {
  public:
    static IdleConnections& instance() {
        // Never destroyed: what is idle at the end stays open until the process ends.
        static IdleConnections* const idle = new IdleConnections;
        return *idle;
    }

    // The newest idle connection to `connectionString`, or none.
    SQLHDBC take(const std::string& connectionString) {
        // Expired connections are collected under the lock and closed after it, since
        // disconnecting may wait for the network and would hold up other threads.
        std::vector<SQLHDBC> stale;
        SQLHDBC found = SQL_NULL_HDBC;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            const auto now = Clock::now();
            std::erase_if(idle_, [&](const Idle& i) {
                // Age counts from the moment of give. Expiry is looked at only here, so an old
                // connection stays open until the next take or until it is pushed out as surplus.
                if (now - i.since < kIdleTime) return false;
                stale.push_back(i.dbc);
                return true;
            });
            for (auto i = idle_.rbegin(); i != idle_.rend(); ++i) {
                if (i->connectionString != connectionString) continue;
                found = i->dbc;
                // base() of a reverse iterator points one past its element, so it is advanced
                // first: for the last element, next(rbegin()).base() is end() - 1.
                idle_.erase(std::next(i).base());
                break;
            }
        }
        for (SQLHDBC dbc : stale) disconnect(dbc);
        return found;
    }

    // Takes over dbc; if this throws, the handle still belongs to the caller.
    void give(std::string connectionString, SQLHDBC dbc) {
        SQLHDBC surplus = SQL_NULL_HDBC;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            idle_.push_back({std::move(connectionString), dbc, Clock::now()});
            // A fifth connection pushes out the oldest, whatever its connection string.
            if (idle_.size() > kMostIdle) {
                surplus = idle_.front().dbc;
                idle_.erase(idle_.begin());
            }
        }
        if (surplus != SQL_NULL_HDBC) disconnect(surplus);
    }

  private:
    using Clock = std::chrono::steady_clock;
    // A command holds a connection while a query takes another: a few cover every procedure.
    static constexpr std::size_t kMostIdle = 4;
    static constexpr std::chrono::seconds kIdleTime{60};

    struct Idle {
        std::string connectionString;
        SQLHDBC dbc;
        Clock::time_point since;
    };
    std::mutex mutex_;
    std::vector<Idle> idle_;
};

}  // namespace

// When a constructor throws, the destructor does not run, so a failed login or a refused
// auto-commit releases dbc_ here.
Connection::Connection(const std::string& connectionString) : connectionString_(connectionString) {
    dbc_ = IdleConnections::instance().take(connectionString);
    if (dbc_ != SQL_NULL_HDBC) {
        // The destructor stores a connection only in auto-commit mode and not reported dead, so
        // login and mode are not set again.
        connected_ = true;
        return;
    }
    const SQLHENV env = environment();
    odbc::check(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc_), SQL_HANDLE_ENV, env);
    // The timeout must be set before connecting to have effect. Its result is not checked, so a
    // driver that does not support it can still connect.
    SQLSetConnectAttrW(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                       reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(limits().login)), SQL_IS_UINTEGER);
    WideText text = wide(connectionString);
    waitBegins(limits().login, Wait::Login);
    const SQLRETURN rc =
        SQLDriverConnectW(dbc_, nullptr, text.data(), SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        try {
            // raise reads the diagnostics from dbc_, so the handle is freed only after the
            // exception has been built.
            raise(SQL_HANDLE_DBC, dbc_, rc);
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
            throw;
        }
    }
    // Auto-commit, whatever a driver's own default or a pool below the driver manager would leave.
    const SQLRETURN on = SQLSetConnectAttrW(
        dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
        SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(on)) {
        try {
            raise(SQL_HANDLE_DBC, dbc_, on);
        } catch (...) {
            // The login has succeeded by now, so the connection must be closed as well as freed.
            disconnect(dbc_);
            throw;
        }
    }
    connected_ = true;
}

Connection::~Connection() {
    // A connection whose work was cancelled or given up may still hold what the server has not finished.
    if (givenUp()) reusable_ = false;
    if (!connected_) {
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    } else if (reusable_ && autoCommit_ && !dead()) {
        try {
            IdleConnections::instance().give(std::move(connectionString_), dbc_);
        } catch (...) {
            // An exception leaving a destructor would end the program, so a connection that cannot
            // be stored is closed instead.
            disconnect(dbc_);
        }
    } else {
        // Work left uncommitted is undone before the connection goes, rather than left to the server.
        if (!autoCommit_) {
            SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_ROLLBACK);
            SQLSetConnectAttrW(dbc_, SQL_ATTR_AUTOCOMMIT,
                               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(SQL_AUTOCOMMIT_ON)),
                               SQL_IS_UINTEGER);
        }
        disconnect(dbc_);
    }
}

// An attribute that cannot be read counts as dead, so a doubtful connection is not stored for
// reuse.
bool Connection::dead() const {
    SQLUINTEGER dead = SQL_CD_FALSE;
    return !SQL_SUCCEEDED(
               SQLGetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr)) ||
           dead == SQL_CD_TRUE;
}

bool Connection::lost(const DriverFailure& failure) const {
    // Class 08 is "connection exception" on every driver; psqlODBC says 57P01 when the server ended the
    // session, but then also marks the connection dead.
    if (failure.state().rfind("08", 0) == 0) return true;
    // Here a failed query counts as not lost, the opposite of dead(): only a clear answer from the
    // driver makes the failure a lost connection.
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(
               SQLGetConnectAttrW(dbc_, SQL_ATTR_CONNECTION_DEAD, &dead, SQL_IS_UINTEGER, nullptr)) &&
           dead == SQL_CD_TRUE;
}

namespace {

std::string infoText(SQLHDBC dbc, SQLUSMALLINT item) {
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT bytes = 0;
    odbc::check(SQLGetInfoW(dbc, item, buffer, sizeof buffer, &bytes), SQL_HANDLE_DBC, dbc);
    // The driver counts bytes and reports the full length even when it cut the text. With 2-byte
    // units, 20 bytes are 10 units, while 600 would be 300 and is limited to the 255 that fit
    // before the zero.
    const auto length = std::min<std::size_t>(static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR), 255);
    return narrow(buffer, length);
}

}  // namespace

std::string Connection::dbmsName() const { return infoText(dbc_, SQL_DBMS_NAME); }

std::string Connection::identifierQuote() const {
    std::string quote = infoText(dbc_, SQL_IDENTIFIER_QUOTE_CHAR);
    // ODBC reports a single blank when quoted identifiers are not supported; callers get an empty
    // string.
    return quote == " " ? std::string() : quote;
}

void Connection::setAutoCommit(bool on) {
    // Until auto-commit is known to be back on, the connection is not kept for another use.
    autoCommit_ = false;
    check(SQLSetConnectAttrW(
        dbc_, SQL_ATTR_AUTOCOMMIT,
        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
        SQL_IS_UINTEGER));
    // Reached only when the driver accepted the change. After setAutoCommit(false) the flag stays
    // false, and the destructor rolls back and closes the connection.
    autoCommit_ = on;
}

// Leaves the commit mode alone: in manual mode the next statement starts a new transaction, and
// the connection becomes reusable only after setAutoCommit(true).
void Connection::endTransaction(bool commit) {
    check(SQLEndTran(SQL_HANDLE_DBC, dbc_, commit ? SQL_COMMIT : SQL_ROLLBACK));
}

void Connection::reset() {
    // The statement that ends whatever transaction the session holds; it fails on a connection that is lost.
    if (dbmsName().find("SQL Server") != std::string::npos) {
        // A failure here throws before reset_ is set.
        Statement(*this).execute("IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION");
    } else {
        // A server we cannot reset is not kept for another command.
        discard();
    }
    reset_ = true;
}

// The slot is made after the handle and released before it, both here on failure and in the
// destructor, so it does not outlast the handle it was made for.
Statement::Statement(const Connection& connection) {
    connection.check(SQLAllocHandle(SQL_HANDLE_STMT, connection.handle(), &stmt_));
    slot_ = statementMade(stmt_);
    try {
        setAttribute(SQL_ATTR_QUERY_TIMEOUT, limits().statement);
    } catch (...) {
        statementFreed(slot_);
        SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
        throw;
    }
}

Statement::~Statement() {
    statementFreed(slot_);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt_);
}

void Statement::aboutToSend() const {
    odbc::aboutToSend(*slot_);
    waitBegins(limits().statement);
}

void Statement::setAttribute(SQLINTEGER attribute, SQLULEN value) const {
    // The number itself travels in the pointer argument, so this serves integer attributes only,
    // not strings.
    check(SQLSetStmtAttrW(stmt_, attribute, reinterpret_cast<SQLPOINTER>(value), 0));
}

void Statement::execute(const std::string& sql) const {
    WideText text = wide(sql);
    // The text is converted first, so that the time limit covers the driver's work and not the
    // conversion.
    aboutToSend();
    check(SQLExecDirectW(stmt_, text.data(), SQL_NTS));
}

// The driver gives -1 when it does not know the count, as it may after a SELECT.
long Statement::rowCount() const {
    SQLLEN rows = 0;
    check(SQLRowCount(stmt_, &rows));
    return static_cast<long>(rows);
}

// An error in a later statement of a batch shows only when its result is reached, so every result
// is stepped over until SQL_NO_DATA; check throws on a failure along the way.
void Statement::drainResults() const {
    for (;;) {
        const SQLRETURN rc = SQLMoreResults(stmt_);
        if (rc == SQL_NO_DATA) return;
        check(rc);
    }
}

namespace {

void setMetadataId(const Statement& statement) { statement.setAttribute(SQL_ATTR_METADATA_ID, SQL_TRUE); }

}  // namespace

// Tries the catalog call with names as identifiers and falls back to plain names where the driver
// refuses. call may therefore run twice, on different statements, and must shape its names by the
// flag it receives.
std::unique_ptr<Statement> catalogQuery(const Connection& connection,
                                        const std::function<void(const Statement&, bool identifiers)>& call) {
    auto statement = std::make_unique<Statement>(connection);
    bool identifiers = true;
    try {
        setMetadataId(*statement);
    } catch (const DriverFailure&) {
        identifiers = false;  // the driver does not take names as identifiers: plain names it is
    }
    if (identifiers) {
        try {
            call(*statement, true);
            return statement;
        } catch (const DriverFailure& failure) {
            // HY009: a null name refused in identifier form; HYC00: the form not offered for this call.
            if (failure.state() != "HY009" && failure.state() != "HYC00") throw;
        }
    }
    // The new statement carries neither the identifier attribute nor anything left by the refused
    // call.
    statement = std::make_unique<Statement>(connection);
    call(*statement, false);
    return statement;
}

// Gives the name as the server stores it: quoted names lose their quotes and keep their case,
// unquoted ones are folded as the driver reports. If the driver does not answer, the case stays as
// written.
std::string plainName(const Connection& connection, std::string_view identifier) {
    if (identifier.size() < 2 || identifier.front() != '"' || identifier.back() != '"') {
        // Unquoted, the name is kept as the server keeps unquoted names.
        SQLUSMALLINT identifierCase = SQL_IC_MIXED;
        if (!SQL_SUCCEEDED(SQLGetInfoW(connection.handle(), SQL_IDENTIFIER_CASE, &identifierCase,
                                       sizeof identifierCase, nullptr)))
            identifierCase = SQL_IC_MIXED;
        if (identifierCase == SQL_IC_LOWER) return toLowerAscii(identifier);
        if (identifierCase == SQL_IC_UPPER) {
            std::string upper(identifier);
            for (char& c : upper)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            return upper;
        }
        return std::string(identifier);
    }
    std::string out;
    // The bounds leave out the outer quotes, and a doubled quote inside counts once: "a""b" gives
    // a"b.
    for (std::size_t i = 1; i + 1 < identifier.size(); ++i) {
        out += identifier[i];
        if (identifier[i] == '"' && identifier[i + 1] == '"') ++i;
    }
    return out;
}

std::string literalPattern(const Connection& connection, std::string_view name) {
    SQLWCHAR escape[8] = {};
    SQLSMALLINT bytes = 0;
    if (!SQL_SUCCEEDED(
            SQLGetInfoW(connection.handle(), SQL_SEARCH_PATTERN_ESCAPE, escape, sizeof escape, &bytes)) ||
        bytes == 0)
        return std::string(name);
    const std::string mark = narrow(escape, static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR));
    std::string out;
    for (char c : name) {
        // The escape character is itself escaped, or it would act on the character after it.
        if (c == '_' || c == '%' || std::string(1, c) == mark) out += mark;
        out += c;
    }
    return out;
}

}  // namespace pellucid::odbc
