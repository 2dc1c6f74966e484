// The entry points of the stand-in's "SQL Server" driver. Each passes the call on to psqlODBC (loaded with
// dlopen, so that its own exported names never meet these) and plays, where the program meets it, what the
// legacy "SQL Server" driver's documentation says of that call. The pages named here are Microsoft's ODBC
// reference and the SQL Server driver pages (learn.microsoft.com, "ODBC Programmer's Reference" and
// "SQL Server Native Client", whose ODBC driver keeps the legacy driver's behaviour on each point named).

#include "Driver.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>

#ifndef STANDIN_PSQLODBC
#define STANDIN_PSQLODBC "/usr/lib/x86_64-linux-gnu/odbc/psqlodbcw.so"
#endif

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace standin {
namespace {

// ---------------------------------------------------------------------------------------------------------
// psqlODBC's entry points

struct Real {
#define FORWARD(name, params, args) SQLRETURN(SQL_API* name) params = nullptr;
#define OWN FORWARD
#define CATALOG FORWARD
#include "Entries.h"
#undef FORWARD
#undef OWN
#undef CATALOG
    bool loaded = false;
};

Real loadReal() {
    Real r;
    const char* path = std::getenv("PELLUCID_PSQLODBC");
    if (!path || !*path) path = STANDIN_PSQLODBC;
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::fprintf(stderr, "stand-in SQL Server driver: cannot load psqlODBC (%s): %s\n", path, dlerror());
        return r;
    }
#define FORWARD(name, params, args) r.name = reinterpret_cast<decltype(r.name)>(dlsym(library, #name));
#define OWN FORWARD
#define CATALOG FORWARD
#include "Entries.h"
#undef FORWARD
#undef OWN
#undef CATALOG
    r.loaded = true;
    return r;
}

const Real& real() {
    static const Real r = loadReal();
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Side tables

// How a column is described where the legacy driver describes it otherwise than psqlODBC.
// The literal form in which a date or time column played as nvarchar comes as text.
enum class Literal { None, Date, Time, DateTime2, DateTimeOffset };

struct ColumnType {
    bool known = false;
    SQLSMALLINT sqlType = 0;  // 0: as psqlODBC says
    SQLULEN size = 0;
    std::string typeName;  // as SQL Server names the type
    Literal literal = Literal::None;
};

struct BoundColumn {
    SQLSMALLINT cType = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
};

struct OutputParameter {
    SQLUSMALLINT number = 0;
    SQLSMALLINT cType = 0;
    SQLPOINTER value = nullptr;
    SQLLEN bufferLength = 0;
    SQLLEN* indicator = nullptr;
    // What psqlODBC wrote at execution, handed over once the last result is read.
    std::vector<unsigned char> heldValue;
    SQLLEN heldIndicator = 0;
};

struct Statement {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool procedure = false;             // the prepared or executed text calls a procedure
    bool metadataId = false;            // SQL_ATTR_METADATA_ID
    std::vector<bool> bound;            // bound columns, by number
    std::vector<BoundColumn> bindings;  // the same, as bound
    // Bound text columns of dates played as nvarchar, once known for the result and its bindings.
    std::vector<SQLUSMALLINT> literalColumns;
    bool literalColumnsKnown = false;
    // The rest of a date played as text that SQLGetData hands out in pieces.
    SQLUSMALLINT pieceColumn = 0;
    std::u16string pieceRest;
    bool pieceDone = false;
    SQLUSMALLINT lastBound = 0;  // the highest of them
    SQLUSMALLINT lastGot = 0;    // the last column read with SQLGetData on this row
    std::size_t rowsSeen = 0;    // rows fetched from the current result
    std::vector<ColumnType> types;
    bool typesRead = false;
    std::vector<OutputParameter> outputs;
    bool outputsHeld = false;
    Faults faults;                  // in force when the statement was executed
    std::string sql;                // the last statement text, as the caller wrote it
    bool defaultResultSet = false;  // its result came as a default result set
    // A procedure's inner statements' row counts, each a result of its own before psqlODBC's result: the
    // current result is counts.front() while any are left (see commandRan). Changed through setCounts.
    std::deque<SQLLEN> counts;
    // psqlODBC's result of a procedure call is only the row of the function's output parameters or of its
    // void value, which SQL Server sends as no result: SQLMoreResults steps over it.
    bool hideOwnResult = false;
};

struct Connection {
    SQLHSTMT busyWith = SQL_NULL_HSTMT;  // the statement whose default result set is not read to the end
};

std::mutex tablesMutex;
std::unordered_map<SQLHANDLE, Statement> statements;
std::unordered_map<SQLHANDLE, Connection> connections;
std::unordered_map<SQLHANDLE, std::vector<Diagnostic>> ownDiagnostics;
std::atomic<std::size_t> ownDiagnosticHandles{0};  // entries in ownDiagnostics: none, no lock to take
// Statements whose current result is a played row count: none, and no fetch takes the lock to ask.
std::atomic<std::size_t> countingStatements{0};

// Changes a statement's row counts (under tablesMutex), keeping countingStatements right.
template <class Change>
void setCounts(Statement& s, Change&& change) {
    const bool before = !s.counts.empty();
    change(s.counts);
    const bool after = !s.counts.empty();
    if (before && !after) countingStatements.fetch_sub(1, std::memory_order_release);
    if (!before && after) countingStatements.fetch_add(1, std::memory_order_release);
}

// Each call clears the diagnostics of the handle it is made on ("Diagnostic Messages" in the ODBC reference).
void clearOwn(SQLHANDLE handle) {
    if (ownDiagnosticHandles.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<std::mutex> lock(tablesMutex);
    ownDiagnostics.erase(handle);
    ownDiagnosticHandles.store(ownDiagnostics.size(), std::memory_order_release);
}
template <class T>
void touched(T) {}
void touched(SQLHANDLE handle) { clearOwn(handle); }

SQLRETURN fail(SQLHANDLE handle, const char* state, const std::string& message, SQLINTEGER native = 0,
               SQLRETURN rc = SQL_ERROR) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    ownDiagnostics[handle].push_back({state, native, std::string(kDriverPrefix) + message});
    ownDiagnosticHandles.store(ownDiagnostics.size(), std::memory_order_release);
    return rc;
}

// The stand-in's procedures say the row count of each inner INSERT, UPDATE and DELETE with a notice of
// their own (standin_rows_affected in server/sql/standin.sql). psqlODBC gives a statement's notices as one
// message, "NOTICE: a;NOTICE: b": the counts are taken out of it, in order, and what else it said stays.
std::string withoutRowCounts(const std::string& message, std::vector<SQLLEN>& counts) {
    static constexpr std::string_view kNotice = "NOTICE:";
    if (message.find(kRowsAffectedNotice) == std::string::npos) return message;
    std::string kept;
    std::size_t at = 0;
    for (;;) {
        const std::size_t next = message.find(";NOTICE:", at);
        const std::string piece = message.substr(at, next == std::string::npos ? next : next - at);
        std::string_view said = piece;
        if (said.rfind(kNotice, 0) == 0) said.remove_prefix(kNotice.size());
        while (!said.empty() && said.front() == ' ') said.remove_prefix(1);
        if (said.rfind(kRowsAffectedNotice, 0) == 0) {
            said.remove_prefix(std::string_view(kRowsAffectedNotice).size());
            counts.push_back(static_cast<SQLLEN>(std::strtoll(std::string(said).c_str(), nullptr, 10)));
        } else {
            kept += (kept.empty() ? "" : ";") + piece;
        }
        if (next == std::string::npos) return kept;
        at = next + 1;
    }
}

// psqlODBC clears a handle's diagnostics at each call: what it said of a call that succeeded with
// information is kept, as the legacy driver says it, before the driver asks psqlODBC anything more. The
// row counts of a procedure's statements go to `counts` and are no message; false when nothing else was
// said.
bool keepDiagnostics(SQLSMALLINT type, SQLHANDLE handle, std::vector<SQLLEN>* counts = nullptr) {
    std::vector<SQLLEN> dropped;
    std::vector<Diagnostic> kept;
    for (SQLSMALLINT record = 1;; ++record) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        std::vector<SQLWCHAR> text(4096);
        SQLSMALLINT length = 0;
        if (!SQL_SUCCEEDED(real().SQLGetDiagRecW(type, handle, record, state, &native, text.data(),
                                                 static_cast<SQLSMALLINT>(text.size()), &length)))
            break;
        const auto units = std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                                 text.size() - 1);
        const std::string said = withoutRowCounts(utf8(text.data(), units), counts ? *counts : dropped);
        if (said.empty()) continue;
        kept.push_back(fromPsqlodbc(utf8(state, std::size_t{5}), native, said));
    }
    if (kept.empty()) return false;
    std::lock_guard<std::mutex> lock(tablesMutex);
    auto& own = ownDiagnostics[handle];
    own.insert(own.end(), kept.begin(), kept.end());
    ownDiagnosticHandles.store(ownDiagnostics.size(), std::memory_order_release);
    return true;
}

template <class F>
auto withStatement(SQLHSTMT stmt, F&& f) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    return f(statements[stmt]);
}

// The statement's current result is read to the end, closed or cancelled: the connection is free again.
void resultsDone(SQLHSTMT stmt) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    auto s = statements.find(stmt);
    if (s == statements.end()) return;
    setCounts(s->second, [](auto& counts) { counts.clear(); });
    s->second.hideOwnResult = false;
    auto c = connections.find(s->second.dbc);
    if (c != connections.end() && c->second.busyWith == stmt) c->second.busyWith = SQL_NULL_HSTMT;
}

// Whether the statement's current result is a row count of a procedure's statement, and that count.
bool onRowCount(SQLHSTMT stmt, SQLLEN* count = nullptr) {
    if (countingStatements.load(std::memory_order_acquire) == 0) return false;
    std::lock_guard<std::mutex> lock(tablesMutex);
    auto s = statements.find(stmt);
    if (s == statements.end() || s->second.counts.empty()) return false;
    if (count) *count = s->second.counts.front();
    return true;
}

void resultStarts(Statement& s) {
    s.faults = currentFaults();
    s.lastGot = 0;
    s.rowsSeen = 0;
    s.typesRead = false;
    s.types.clear();
    s.literalColumnsKnown = false;
    s.pieceColumn = 0;
}

// "Using SQL Server Default Result Sets" (SQL Server Native Client ODBC, cursors): with the default cursor
// attributes (forward-only, read-only, one row a fetch) the driver uses a default result set, and "if an
// ODBC application attempts a command on a connection handle before a default result set has been
// completely processed, the call generates SQL_ERROR" with HY000, native error 0, "Connection is busy with
// results for another hstmt". Commands are statements and catalog functions.
SQLRETURN refuseWhileBusy(SQLHSTMT stmt) {
    bool busy = false;
    {
        std::lock_guard<std::mutex> lock(tablesMutex);
        auto s = statements.find(stmt);
        if (s != statements.end()) {
            auto c = connections.find(s->second.dbc);
            if (c != connections.end()) {
                if (c->second.busyWith == stmt) c->second.busyWith = SQL_NULL_HSTMT;  // its own results go
                busy = c->second.busyWith != SQL_NULL_HSTMT;
            }
        }
    }
    if (!busy) return SQL_SUCCESS;
    return fail(stmt, "HY000", "Connection is busy with results for another hstmt");
}

bool defaultResultSet(SQLHSTMT stmt) {
    SQLULEN cursor = SQL_CURSOR_FORWARD_ONLY, concurrency = SQL_CONCUR_READ_ONLY, rows = 1;
    if (real().SQLGetStmtAttr) {
        real().SQLGetStmtAttr(stmt, SQL_ATTR_CURSOR_TYPE, &cursor, 0, nullptr);
        real().SQLGetStmtAttr(stmt, SQL_ATTR_CONCURRENCY, &concurrency, 0, nullptr);
        real().SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &rows, 0, nullptr);
    }
    return cursor == SQL_CURSOR_FORWARD_ONLY && concurrency == SQL_CONCUR_READ_ONLY && rows == 1;
}

// Whether the result of a procedure call that psqlODBC gives is only the row of the function's output
// parameters (named with "@", as the stand-in's procedures name their parameters) or of its void value.
bool outputRow(SQLHSTMT stmt, SQLSMALLINT columns) {
    for (SQLSMALLINT c = 1; c <= columns; ++c) {
        SQLWCHAR name[64] = {};
        SQLSMALLINT bytes = 0;
        if (!SQL_SUCCEEDED(real().SQLColAttributeW(stmt, static_cast<SQLUSMALLINT>(c), SQL_DESC_NAME, name,
                                                   sizeof name, &bytes, nullptr)))
            return false;
        if (name[0] == u'@') continue;
        if (columns > 1) return false;
        SQLWCHAR type[16] = {};
        if (!SQL_SUCCEEDED(
                real().SQLColAttributeW(stmt, 1, SQL_DESC_TYPE_NAME, type, sizeof type, &bytes, nullptr)))
            return false;
        return utf8(type, std::min<std::size_t>(static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR), 15)) ==
               "void";
    }
    return true;
}

// After a command ran on `stmt`: while a result set or a procedure's further results remain, the
// connection is busy with them. Returns the call's outcome as the caller sees it.
//
// A procedure's row counts: "Processing Results (ODBC)" (SQL Server Native Client ODBC): "Each INSERT,
// UPDATE, and DELETE statement returns a result set containing only the number of rows affected by the
// modification", and "when an application executes a batch or stored procedure containing multiple
// INSERT, UPDATE, or DELETE statements, the result set from each modification statement must be processed
// using SQLRowCount or cancelled using SQLMoreResults", unless the procedure sets NOCOUNT on ("SET NOCOUNT
// (Transact-SQL)": OFF, the default, sends a DONE_IN_PROC count for each statement in a procedure). "Multiple
// Results" (ODBC reference): the application is positioned on the first result, SQLMoreResults moves to the
// next result set or count, and output parameters come once it says SQL_NO_DATA. So the first result of a
// call is its first statement's count (no columns, SQLRowCount that count), each SQLMoreResults the next, and
// then psqlODBC's result where it is a result set of the procedure's own; a call whose procedure changed
// nothing and gives no result set has one result without columns or count (-1).
SQLRETURN commandRan(SQLHSTMT stmt, SQLRETURN rc) {
    bool procedure = false;
    withStatement(stmt, [&](Statement& s) {
        setCounts(s, [](auto& counts) { counts.clear(); });
        s.hideOwnResult = false;
        procedure = s.procedure;
        return 0;
    });
    if (!SQL_SUCCEEDED(rc)) return rc;
    std::vector<SQLLEN> counts;
    if (rc == SQL_SUCCESS_WITH_INFO && !keepDiagnostics(SQL_HANDLE_STMT, stmt, &counts)) rc = SQL_SUCCESS;
    if (!procedure) counts.clear();
    SQLSMALLINT columns = 0;
    real().SQLNumResultCols(stmt, &columns);
    const bool hide = procedure && columns > 0 && outputRow(stmt, columns);
    const bool defaults = defaultResultSet(stmt);
    std::lock_guard<std::mutex> lock(tablesMutex);
    Statement& s = statements[stmt];
    resultStarts(s);
    s.defaultResultSet = defaults;
    setCounts(s, [&](auto& played) {
        played.assign(counts.begin(), counts.end());
        if (hide && played.empty()) played.push_back(-1);
    });
    s.hideOwnResult = hide;
    if (defaults && (columns > 0 || s.procedure)) connections[s.dbc].busyWith = stmt;
    return rc;
}

std::size_t cTypeSize(SQLSMALLINT cType, SQLLEN bufferLength) {
    switch (cType) {
        case SQL_C_CHAR:
        case SQL_C_WCHAR:
        case SQL_C_BINARY:
            return bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
        case SQL_C_BIT:
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
            return 1;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
            return 2;
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
        case SQL_C_FLOAT:
            return 4;
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT:
        case SQL_C_DOUBLE:
            return 8;
        case SQL_C_TYPE_DATE:
        case SQL_C_DATE:
        case SQL_C_TYPE_TIME:
        case SQL_C_TIME:
            return 6;
        case SQL_C_TYPE_TIMESTAMP:
        case SQL_C_TIMESTAMP:
            return sizeof(SQL_TIMESTAMP_STRUCT);
        case SQL_C_GUID:
            return sizeof(SQLGUID);
        default:
            return bufferLength > 0 ? static_cast<std::size_t>(bufferLength) : 0;
    }
}

// "Running Stored Procedures: Processing Return Codes and Output Parameters" (SQL Server Native Client
// ODBC): output parameters and return codes are sent last, and "are not available to the application until
// SQLMoreResults returns SQL_NO_DATA". At execution the values that psqlODBC wrote are kept aside and the
// application's buffers get back what they held before.
struct Snapshot {
    std::vector<std::vector<unsigned char>> values;
    std::vector<SQLLEN> indicators;
};

Snapshot takeSnapshot(SQLHSTMT stmt) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    Snapshot snap;
    for (const OutputParameter& p : statements[stmt].outputs) {
        const std::size_t bytes = cTypeSize(p.cType, p.bufferLength);
        const auto* from = static_cast<const unsigned char*>(p.value);
        snap.values.emplace_back(from && bytes ? std::vector<unsigned char>(from, from + bytes)
                                               : std::vector<unsigned char>());
        snap.indicators.push_back(p.indicator ? *p.indicator : 0);
    }
    return snap;
}

void holdOutputs(SQLHSTMT stmt, const Snapshot& before, SQLRETURN rc) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    Statement& s = statements[stmt];
    if (!SQL_SUCCEEDED(rc) || s.outputs.empty() || !s.procedure) return;
    for (std::size_t i = 0; i < s.outputs.size() && i < before.values.size(); ++i) {
        OutputParameter& p = s.outputs[i];
        auto* at = static_cast<unsigned char*>(p.value);
        p.heldValue.assign(at, at + before.values[i].size());
        p.heldIndicator = p.indicator ? *p.indicator : 0;
        if (at && !before.values[i].empty())
            std::memcpy(at, before.values[i].data(), before.values[i].size());
        if (p.indicator) *p.indicator = before.indicators[i];
    }
    s.outputsHeld = true;
}

void releaseOutputs(SQLHSTMT stmt) {
    std::lock_guard<std::mutex> lock(tablesMutex);
    auto it = statements.find(stmt);
    if (it == statements.end() || !it->second.outputsHeld) return;
    for (OutputParameter& p : it->second.outputs) {
        if (p.value && !p.heldValue.empty()) std::memcpy(p.value, p.heldValue.data(), p.heldValue.size());
        if (p.indicator) *p.indicator = p.heldIndicator;
    }
    it->second.outputsHeld = false;
}

// ---------------------------------------------------------------------------------------------------------
// Statements

SQLRETURN executeText(SQLHSTMT stmt, const std::string& sql) {
    if (const SQLRETURN busy = refuseWhileBusy(stmt); busy != SQL_SUCCESS) return busy;
    Translation translation;
    const bool translated = translate(sql, translation);
    withStatement(stmt, [&](Statement& s) {
        s.procedure = callsProcedure(sql);
        s.outputsHeld = false;
        s.sql = sql;
        return 0;
    });
    const Snapshot before = takeSnapshot(stmt);
    const std::u16string text = utf16(translated ? translation.sql : sql);
    recordCall("execute", stmt, sql);
    holdIfAsked(sql);
    SQLRETURN rc = real().SQLExecDirectW(
        stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(text.c_str())), SQL_NTS);
    if (rc == SQL_SUCCESS_WITH_INFO && translation.quietWarnings) rc = SQL_SUCCESS;
    holdOutputs(stmt, before, rc);
    rc = commandRan(stmt, rc);
    recordCall("executed", stmt);
    return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Column types

// "Data Type Support for ODBC Date and Time Improvements" and "Using Date and Time Types" (SQL Server Native
// Client): a down-level driver such as the legacy "SQL Server" driver sees the newer date, time, datetime2
// and datetimeoffset types as nvarchar, of the longest literal's length (10, 16, 27, 34); datetime stays
// SQL_TYPE_TIMESTAMP. Here: PostgreSQL's date, time and timestamptz columns; and, as a fault, timestamps too.
// Long texts are text (SQL_LONGVARCHAR, 2,147,483,647 characters), as "Data Type Mapping in ODBC" and the
// catalog list SQL Server's types; uuid is uniqueidentifier (SQL_GUID), boolean is bit (SQL_BIT).
ColumnType legacyType(std::string pgType, bool datesAsText) {
    // psqlODBC names some types in full, and those it does not know (citext) "unknown".
    if (pgType == "timestamp without time zone")
        pgType = "timestamp";
    else if (pgType == "timestamp with time zone")
        pgType = "timestamptz";
    else if (pgType == "time without time zone" || pgType == "time with time zone")
        pgType = "time";
    else if (pgType == "character varying" || pgType == "unknown")
        pgType = "varchar";
    else if (pgType == "boolean")
        pgType = "bool";
    else if (pgType == "integer")
        pgType = "int4";
    else if (pgType == "smallint")
        pgType = "int2";
    else if (pgType == "bigint")
        pgType = "int8";
    else if (pgType == "double precision")
        pgType = "float8";
    ColumnType t;
    t.known = true;
    auto text = [&](SQLULEN size, Literal literal) {
        t.sqlType = SQL_WVARCHAR;
        t.size = size;
        t.typeName = "nvarchar";
        t.literal = literal;
    };
    if (pgType == "date")
        text(10, Literal::Date);
    else if (pgType == "time")
        text(16, Literal::Time);
    else if (pgType == "timestamptz")
        text(34, Literal::DateTimeOffset);
    else if (pgType == "timestamp")
        datesAsText ? text(27, Literal::DateTime2) : void(t.typeName = "datetime");
    else if (pgType == "text") {
        t.sqlType = SQL_LONGVARCHAR;
        t.size = 2147483647;
        t.typeName = "text";
    } else if (pgType == "uuid")
        t.typeName = "uniqueidentifier";
    else if (pgType == "bool")
        t.sqlType = SQL_BIT, t.size = 1, t.typeName = "bit";
    else if (pgType == "int4")
        t.typeName = "int";
    else if (pgType == "int2")
        t.typeName = "smallint";
    else if (pgType == "int8")
        t.typeName = "bigint";
    else if (pgType == "float8")
        t.typeName = "float";
    else if (pgType == "float4")
        t.typeName = "real";
    else if (pgType == "bytea")
        t.typeName = "varbinary";
    else if (pgType == "bpchar" || pgType == "char") {
        // "Data Type Mapping in ODBC" and "SQLColAttribute" (SQL Server Native Client ODBC): SQL Server's
        // varchar(n) comes as SQL_VARCHAR of n characters, its name "varchar". The stand-in's texts
        // (tsql_text, blank-padded, which psqlODBC calls char, SQL_CHAR) stand for the server's varchar
        // columns; their size is psqlODBC's (typeOf).
        t.sqlType = SQL_VARCHAR;
        t.typeName = "varchar";
    } else if (pgType == "citext" || pgType == "varchar" || pgType == "name")
        t.typeName = "varchar";
    else
        t.typeName = pgType;
    return t;
}

// A date or time as SQL Server writes its newer types as text ("Using Date and Time Types" and "Data Type
// Support for ODBC Date and Time Improvements": yyyy-mm-dd, hh:mm:ss.fffffff, yyyy-mm-dd hh:mm:ss.fffffff,
// yyyy-mm-dd hh:mm:ss.fffffff +hh:mm, seven digits of fraction), from PostgreSQL's text of the value.
std::string sqlServerLiteral(const std::string& text, Literal literal) {
    if (literal == Literal::None || literal == Literal::Date) return text;
    const std::size_t timeStart = literal == Literal::Time ? 0 : 11;
    if (text.size() < timeStart + 8) return text;
    std::size_t at = timeStart + 8;
    std::string out = text.substr(0, at);
    std::string fraction;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') fraction += text[at++];
    }
    fraction.resize(7, '0');
    out += "." + fraction;
    if (literal == Literal::DateTimeOffset) {
        // PostgreSQL: +01, +05:30 or -08 right after the time.
        std::string zone = at < text.size() ? text.substr(at) : "+00";
        if (zone.size() == 3) zone += ":00";
        out += " " + zone;
    }
    return out;
}

ColumnType typeOf(SQLHSTMT stmt, SQLUSMALLINT column) {
    {
        std::lock_guard<std::mutex> lock(tablesMutex);
        Statement& s = statements[stmt];
        if (column < s.types.size() && s.types[column].known) return s.types[column];
    }
    SQLWCHAR name[64] = {};
    SQLSMALLINT bytes = 0;
    std::string pgType;
    if (SQL_SUCCEEDED(
            real().SQLColAttributeW(stmt, column, SQL_DESC_TYPE_NAME, name, sizeof name, &bytes, nullptr)))
        pgType = utf8(name, std::min<std::size_t>(static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR), 63));
    const bool datesAsText = withStatement(stmt, [](Statement& s) { return s.faults.datesAsText; });
    ColumnType t = legacyType(pgType, datesAsText);
    if (t.sqlType == SQL_VARCHAR) {
        SQLLEN length = 0;
        real().SQLColAttributeW(stmt, column, SQL_DESC_LENGTH, nullptr, 0, nullptr, &length);
        t.size = length > 0 ? static_cast<SQLULEN>(length) : 8000;
    }
    std::lock_guard<std::mutex> lock(tablesMutex);
    Statement& s = statements[stmt];
    if (s.types.size() <= column) s.types.resize(column + 1);
    s.types[column] = t;
    return t;
}

// ---------------------------------------------------------------------------------------------------------
// Text out

template <class Char>
SQLRETURN putText(const std::string& value, Char* out, SQLLEN bufferBytes, SQLLEN* lengthBytes) {
    SQLRETURN rc = SQL_SUCCESS;
    if constexpr (sizeof(Char) == 1) {
        if (lengthBytes) *lengthBytes = static_cast<SQLLEN>(value.size());
        if (out && bufferBytes > 0) {
            const std::size_t n = std::min(value.size(), static_cast<std::size_t>(bufferBytes - 1));
            std::memcpy(out, value.data(), n);
            out[n] = 0;
            if (n < value.size()) rc = SQL_SUCCESS_WITH_INFO;
        }
    } else {
        const std::u16string wide = utf16(value);
        if (lengthBytes) *lengthBytes = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
        const auto room = static_cast<std::size_t>(bufferBytes) / sizeof(SQLWCHAR);
        if (out && room > 0) {
            const std::size_t n = std::min(wide.size(), room - 1);
            std::memcpy(out, wide.data(), n * sizeof(SQLWCHAR));
            out[n] = 0;
            if (n < wide.size()) rc = SQL_SUCCESS_WITH_INFO;
        }
    }
    return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Diagnostics

std::mutex connectMutex;  // psqlODBC's login is not safe on several threads at once

// The quoted name in `message` ('name') as `sql` spells it, when `sql` holds it in another case.
std::string asWritten(std::string message, const std::string& sql) {
    const auto open = message.find('\'');
    const auto close = open == std::string::npos ? open : message.find('\'', open + 1);
    if (close == std::string::npos || close == open + 1) return message;
    const std::string name = message.substr(open + 1, close - open - 1);
    auto lower = [](std::string t) {
        for (char& c : t)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return t;
    };
    const auto at = lower(sql).find(lower(name));
    if (at == std::string::npos) return message;
    return message.replace(open + 1, name.size(), sql.substr(at, name.size()));
}

template <class Char>
SQLRETURN diagRecord(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, Char* state,
                     SQLINTEGER* native, Char* message, SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    Diagnostic d;
    bool own = false;
    {
        std::lock_guard<std::mutex> lock(tablesMutex);
        auto it = ownDiagnostics.find(handle);
        if (it != ownDiagnostics.end() && !it->second.empty()) {
            own = true;
            if (record < 1 || static_cast<std::size_t>(record) > it->second.size()) return SQL_NO_DATA;
            d = it->second[static_cast<std::size_t>(record - 1)];
        }
    }
    if (!own) {
        SQLWCHAR realState[6] = {};
        SQLINTEGER realNative = 0;
        std::vector<SQLWCHAR> text(4096);
        SQLSMALLINT length = 0;
        const SQLRETURN rc =
            real().SQLGetDiagRecW(handleType, handle, record, realState, &realNative, text.data(),
                                  static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(rc)) return rc;
        d = fromPsqlodbc(utf8(realState, std::size_t{5}), realNative,
                         utf8(text.data(), std::min<std::size_t>(
                                               static_cast<std::size_t>(std::max<SQLSMALLINT>(length, 0)),
                                               text.size() - 1)));
        // SQL Server names an object as the statement wrote it; the stand-in's server, in lower case.
        if (handleType == SQL_HANDLE_STMT && (d.native == 208 || d.native == 207)) {
            const std::string sql = withStatement(handle, [](Statement& s) { return s.sql; });
            d.message = asWritten(d.message, sql);
        }
    }
    if (state) {
        for (std::size_t i = 0; i < 5; ++i)
            state[i] = static_cast<Char>(i < d.state.size() ? d.state[i] : '0');
        state[5] = 0;
    }
    if (native) *native = d.native;
    SQLLEN length = 0;
    const SQLRETURN rc = putText(
        d.message, message, static_cast<SQLLEN>(bufferLength) * static_cast<SQLLEN>(sizeof(Char)), &length);
    if (textLength) *textLength = static_cast<SQLSMALLINT>(length / static_cast<SQLLEN>(sizeof(Char)));
    return rc;
}

template <class Char>
SQLRETURN diagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record, SQLSMALLINT field,
                    SQLPOINTER info, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, bool wide) {
    if (record == 0 && field == SQL_DIAG_NUMBER) {
        std::lock_guard<std::mutex> lock(tablesMutex);
        auto it = ownDiagnostics.find(handle);
        if (it != ownDiagnostics.end() && !it->second.empty()) {
            if (info) *static_cast<SQLINTEGER*>(info) = static_cast<SQLINTEGER>(it->second.size());
            return SQL_SUCCESS;
        }
    }
    if (record > 0 &&
        (field == SQL_DIAG_SQLSTATE || field == SQL_DIAG_NATIVE || field == SQL_DIAG_MESSAGE_TEXT)) {
        Char state[6] = {};
        SQLINTEGER native = 0;
        std::vector<Char> text(4096);
        SQLSMALLINT length = 0;
        const SQLRETURN rc = diagRecord<Char>(handleType, handle, record, state, &native, text.data(),
                                              static_cast<SQLSMALLINT>(text.size()), &length);
        if (!SQL_SUCCEEDED(rc)) return rc;
        if (field == SQL_DIAG_NATIVE) {
            if (info) *static_cast<SQLINTEGER*>(info) = native;
            return SQL_SUCCESS;
        }
        const Char* from = field == SQL_DIAG_SQLSTATE ? state : text.data();
        const std::size_t units = field == SQL_DIAG_SQLSTATE ? 5 : static_cast<std::size_t>(length);
        const std::size_t room =
            static_cast<std::size_t>(std::max<SQLSMALLINT>(bufferLength, 0)) / sizeof(Char);
        if (stringLength) *stringLength = static_cast<SQLSMALLINT>(units * sizeof(Char));
        if (info && room > 0) {
            const std::size_t n = std::min(units, room - 1);
            std::memcpy(info, from, n * sizeof(Char));
            static_cast<Char*>(info)[n] = 0;
            if (n < units) return SQL_SUCCESS_WITH_INFO;
        }
        return SQL_SUCCESS;
    }
    if (wide)
        return real().SQLGetDiagFieldW(handleType, handle, record, field, info, bufferLength, stringLength);
    return real().SQLGetDiagField(handleType, handle, record, field, info, bufferLength, stringLength);
}

// ---------------------------------------------------------------------------------------------------------
// Information

// "SQLGetInfo Function" (ODBC reference) for the items, with the values that the legacy driver gives against
// SQL Server: the driver's file name SQLSRV32.DLL and its version as Windows ships it, the server's product
// name and version (SQL Server 2019 here), ODBC 3.52. SQL_GETDATA_EXTENSIONS: "SQLGetData" (SQL Server
// Native Client ODBC API) says that unbound columns read with SQLGetData must lie above the bound columns and
// be read from the lowest to the highest, so neither SQL_GD_ANY_COLUMN, SQL_GD_ANY_ORDER nor SQL_GD_BOUND
// is reported; SQL_GD_BLOCK is (block cursors are server cursors there). Identifiers are kept as written
// (SQL_IC_MIXED), and the default collation ignores case.
bool infoText(SQLUSMALLINT item, std::string& out) {
    switch (item) {
        case SQL_DRIVER_NAME:
            out = "SQLSRV32.DLL";
            return true;
        case SQL_DRIVER_VER:
            out = "10.00.19041";
            return true;
        case SQL_DBMS_NAME:
            out = "Microsoft SQL Server";
            return true;
        case SQL_DBMS_VER:
            out = "15.00.2000";
            return true;
        case SQL_DRIVER_ODBC_VER:
            out = "03.52";
            return true;
        case SQL_SERVER_NAME:
            out = "STANDIN";
            return true;
        case SQL_CATALOG_TERM:
            out = "database";
            return true;
        case SQL_SCHEMA_TERM:
            out = "owner";
            return true;
        case SQL_PROCEDURE_TERM:
            out = "stored procedure";
            return true;
        default:
            return false;
    }
}

bool infoNumber(SQLUSMALLINT item, SQLUINTEGER& value, bool& small) {
    small = false;
    switch (item) {
        case SQL_GETDATA_EXTENSIONS:
            value = SQL_GD_BLOCK;
            return true;
        case SQL_IDENTIFIER_CASE:
            value = SQL_IC_MIXED;
            small = true;
            return true;
        case SQL_QUOTED_IDENTIFIER_CASE:
            value = SQL_IC_MIXED;
            small = true;
            return true;
        case SQL_ACTIVE_STATEMENTS:
            value = 1;  // default result sets: one active statement per connection
            small = true;
            return true;
        case kStatementsAlive: {
            // The stand-in's own, for tests: statements that the process has allocated through the driver
            // and not yet freed (work that the program gave up on has ended once none is left).
            std::lock_guard<std::mutex> lock(tablesMutex);
            value = static_cast<SQLUINTEGER>(std::count_if(
                statements.begin(), statements.end(), [](const auto& s) { return s.second.dbc != nullptr; }));
            return true;
        }
        default:
            return false;
    }
}

template <class Char>
SQLRETURN getInfo(SQLHDBC dbc, SQLUSMALLINT item, SQLPOINTER value, SQLSMALLINT bufferLength,
                  SQLSMALLINT* stringLength, bool wide) {
    clearOwn(dbc);
    std::string text;
    if (infoText(item, text)) {
        SQLLEN length = 0;
        const SQLRETURN rc = putText(text, static_cast<Char*>(value), bufferLength, &length);
        if (stringLength) *stringLength = static_cast<SQLSMALLINT>(length);
        return rc;
    }
    SQLUINTEGER number = 0;
    bool small = false;
    if (infoNumber(item, number, small)) {
        if (value) {
            if (small)
                *static_cast<SQLUSMALLINT*>(value) = static_cast<SQLUSMALLINT>(number);
            else
                *static_cast<SQLUINTEGER*>(value) = number;
        }
        if (stringLength) *stringLength = small ? sizeof(SQLUSMALLINT) : sizeof(SQLUINTEGER);
        return SQL_SUCCESS;
    }
    return wide ? real().SQLGetInfoW(dbc, item, value, bufferLength, stringLength)
                : real().SQLGetInfo(dbc, item, value, bufferLength, stringLength);
}

// ---------------------------------------------------------------------------------------------------------
// Fetching

// A fetch or SQLGetData on a row count played as a result: "SQLFetch Function" and "SQLGetData Function"
// (ODBC reference), 24000 "Invalid cursor state" where the statement has no result set.
SQLRETURN noCursor(SQLHSTMT stmt) { return fail(stmt, "24000", "Invalid cursor state"); }

// A fetch moved on: SQLGetData starts again on the new row; a result read to the end frees the connection
// (for a procedure call, only SQLMoreResults does); a row that a test asked to fail is marked so.
SQLRETURN fetched(SQLHSTMT stmt, SQLRETURN rc) {
    bool procedure = false;
    std::size_t first = 0;
    std::size_t failedRow = 0;
    withStatement(stmt, [&](Statement& s) {
        s.lastGot = 0;
        s.pieceColumn = 0;
        procedure = s.procedure;
        first = s.rowsSeen;
        failedRow = s.faults.failedRow;
        return 0;
    });
    if (rc == SQL_NO_DATA) {
        if (!procedure) resultsDone(stmt);
        return rc;
    }
    if (!SQL_SUCCEEDED(rc) || failedRow == 0) return rc;
    if (rc == SQL_SUCCESS_WITH_INFO) keepDiagnostics(SQL_HANDLE_STMT, stmt);
    SQLULEN arraySize = 1;
    SQLULEN* fetchedPtr = nullptr;
    SQLUSMALLINT* statuses = nullptr;
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &arraySize, 0, nullptr);
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetchedPtr, 0, nullptr);
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROW_STATUS_PTR, &statuses, 0, nullptr);
    const std::size_t count = fetchedPtr ? *fetchedPtr : 1;
    withStatement(stmt, [&](Statement& s) {
        s.rowsSeen += count;
        return 0;
    });
    // A fault: the row of each result, counted from 1, that the driver marks as failed. "SQLFetch Function"
    // (ODBC reference): an error in one row of several gives SQL_ROW_ERROR in the row status array and
    // SQL_SUCCESS_WITH_INFO with 01S01 "Error in row"; a single-row fetch fails with the row's error.
    if (failedRow > first && failedRow <= first + count) {
        const std::size_t index = failedRow - first - 1;
        if (statuses) statuses[index] = SQL_ROW_ERROR;
        if (arraySize <= 1) return fail(stmt, "22018", "Invalid character value for conversion");
        fail(stmt, "01S01", "Error in row", 0, SQL_SUCCESS_WITH_INFO);
        return fail(stmt, "22018", "Invalid character value for conversion", 0, SQL_SUCCESS_WITH_INFO);
    }
    return rc;
}

// A catalog function's arguments, as SQL_ATTR_METADATA_ID says ("Arguments in Catalog Functions", ODBC
// reference): with it true, a null argument is refused (HY009), and a name is an identifier.
bool nullWithIdentifiers(SQLHSTMT stmt, std::initializer_list<const void*> arguments) {
    const bool ids = withStatement(stmt, [](Statement& s) { return s.metadataId; });
    if (!ids) return false;
    return std::any_of(arguments.begin(), arguments.end(), [](const void* p) { return p == nullptr; });
}

}  // namespace
}  // namespace standin

using namespace standin;

// ---------------------------------------------------------------------------------------------------------
// Entry points that pass straight through

#define FORWARD(name, params, args)         \
    EXPORT SQLRETURN SQL_API name params {  \
        if (!real().name) return SQL_ERROR; \
        auto first = std::make_tuple args;  \
        touched(std::get<0>(first));        \
        return real().name args;            \
    }
#define OWN(name, params, args)
#define CATALOG(name, params, args)                                                         \
    EXPORT SQLRETURN SQL_API name params {                                                  \
        if (!real().name) return SQL_ERROR;                                                 \
        auto first = std::make_tuple args;                                                  \
        SQLHSTMT stmt = std::get<0>(first);                                                 \
        clearOwn(stmt);                                                                     \
        if (const SQLRETURN busy = refuseWhileBusy(stmt); busy != SQL_SUCCESS) return busy; \
        withStatement(stmt, [](Statement& s) {                                              \
            s.procedure = false;                                                            \
            return 0;                                                                       \
        });                                                                                 \
        return commandRan(stmt, real().name args);                                          \
    }
#include "Entries.h"
#undef FORWARD
#undef OWN
#undef CATALOG

// ---------------------------------------------------------------------------------------------------------
// Handles

EXPORT SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!real().SQLAllocHandle) return SQL_ERROR;
    if (input) clearOwn(input);
    const SQLRETURN rc = real().SQLAllocHandle(type, input, output);
    if (SQL_SUCCEEDED(rc) && output) {
        std::lock_guard<std::mutex> lock(tablesMutex);
        // A handle's address may be one that psqlODBC handed out before: its entry starts afresh.
        if (type == SQL_HANDLE_STMT) {
            setCounts(statements[*output], [](auto& counts) { counts.clear(); });
            statements[*output] = Statement{};
            statements[*output].dbc = input;
        } else if (type == SQL_HANDLE_DBC) {
            connections[*output] = Connection{};
        }
    }
    return rc;
}

EXPORT SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (type == SQL_HANDLE_STMT) resultsDone(handle);
    const SQLRETURN rc = real().SQLFreeHandle(type, handle);
    if (SQL_SUCCEEDED(rc) && type == SQL_HANDLE_STMT) recordCall("free", handle);
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard<std::mutex> lock(tablesMutex);
        statements.erase(handle);
        connections.erase(handle);
        ownDiagnostics.erase(handle);
        ownDiagnosticHandles.store(ownDiagnostics.size(), std::memory_order_release);
    }
    return rc;
}

EXPORT SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT stmt, SQLUSMALLINT option) {
    clearOwn(stmt);
    if (option == SQL_CLOSE || option == SQL_DROP) resultsDone(stmt);
    const SQLRETURN rc = real().SQLFreeStmt(stmt, option);
    if (option == SQL_DROP && SQL_SUCCEEDED(rc)) recordCall("free", stmt);
    std::lock_guard<std::mutex> lock(tablesMutex);
    if (option == SQL_DROP && SQL_SUCCEEDED(rc)) {
        statements.erase(stmt);
        ownDiagnostics.erase(stmt);
        ownDiagnosticHandles.store(ownDiagnostics.size(), std::memory_order_release);
    } else if (option == SQL_UNBIND) {
        statements[stmt].bound.clear();
        statements[stmt].bindings.clear();
        statements[stmt].lastBound = 0;
    } else if (option == SQL_RESET_PARAMS) {
        statements[stmt].outputs.clear();
    }
    return rc;
}

// ---------------------------------------------------------------------------------------------------------
// Connecting: one login at a time. psqlODBC sets and reads the process's locale name during a login
// (ThreadSanitizer shows the race), so logins on several threads at once could crash.

EXPORT SQLRETURN SQL_API SQLDriverConnectW(SQLHDBC dbc, SQLHWND window, SQLWCHAR* in, SQLSMALLINT inLength,
                                           SQLWCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                           SQLUSMALLINT completion) {
    clearOwn(dbc);
    std::lock_guard<std::mutex> lock(connectMutex);
    return real().SQLDriverConnectW(dbc, window, in, inLength, out, outMax, outLength, completion);
}

EXPORT SQLRETURN SQL_API SQLDriverConnect(SQLHDBC dbc, SQLHWND window, SQLCHAR* in, SQLSMALLINT inLength,
                                          SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                          SQLUSMALLINT completion) {
    clearOwn(dbc);
    std::lock_guard<std::mutex> lock(connectMutex);
    return real().SQLDriverConnect(dbc, window, in, inLength, out, outMax, outLength, completion);
}

EXPORT SQLRETURN SQL_API SQLConnectW(SQLHDBC dbc, SQLWCHAR* dsn, SQLSMALLINT dsnLength, SQLWCHAR* user,
                                     SQLSMALLINT userLength, SQLWCHAR* password, SQLSMALLINT passwordLength) {
    clearOwn(dbc);
    std::lock_guard<std::mutex> lock(connectMutex);
    return real().SQLConnectW(dbc, dsn, dsnLength, user, userLength, password, passwordLength);
}

EXPORT SQLRETURN SQL_API SQLConnect(SQLHDBC dbc, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user,
                                    SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength) {
    clearOwn(dbc);
    std::lock_guard<std::mutex> lock(connectMutex);
    return real().SQLConnect(dbc, dsn, dsnLength, user, userLength, password, passwordLength);
}

// A disconnect ends the connection's statements with it.
EXPORT SQLRETURN SQL_API SQLDisconnect(SQLHDBC dbc) {
    clearOwn(dbc);
    const SQLRETURN rc = real().SQLDisconnect(dbc);
    if (SQL_SUCCEEDED(rc)) {
        std::lock_guard<std::mutex> lock(tablesMutex);
        for (auto it = statements.begin(); it != statements.end();) {
            if (it->second.dbc != dbc) {
                ++it;
                continue;
            }
            setCounts(it->second, [](auto& counts) { counts.clear(); });
            it = statements.erase(it);
        }
        connections[dbc] = Connection{};
    }
    return rc;
}

// "Using SQL Server Default Result Sets": a transaction cannot end while a default result set is pending on
// the connection.
EXPORT SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    clearOwn(handle);
    if (type == SQL_HANDLE_DBC) {
        bool busy = false;
        {
            std::lock_guard<std::mutex> lock(tablesMutex);
            auto c = connections.find(handle);
            busy = c != connections.end() && c->second.busyWith != SQL_NULL_HSTMT;
        }
        if (busy) return fail(handle, "HY000", "Connection is busy with results for another hstmt");
    }
    return real().SQLEndTran(type, handle, completion);
}

EXPORT SQLRETURN SQL_API SQLGetInfoW(SQLHDBC dbc, SQLUSMALLINT item, SQLPOINTER value,
                                     SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
    return getInfo<SQLWCHAR>(dbc, item, value, bufferLength, stringLength, true);
}

EXPORT SQLRETURN SQL_API SQLGetInfo(SQLHDBC dbc, SQLUSMALLINT item, SQLPOINTER value,
                                    SQLSMALLINT bufferLength, SQLSMALLINT* stringLength) {
    return getInfo<SQLCHAR>(dbc, item, value, bufferLength, stringLength, false);
}

// ---------------------------------------------------------------------------------------------------------
// Executing

EXPORT SQLRETURN SQL_API SQLExecDirectW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
    clearOwn(stmt);
    return executeText(stmt, utf8(text, length));
}

EXPORT SQLRETURN SQL_API SQLExecDirect(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
    clearOwn(stmt);
    return executeText(stmt, narrowArg(text, length));
}

EXPORT SQLRETURN SQL_API SQLPrepareW(SQLHSTMT stmt, SQLWCHAR* text, SQLINTEGER length) {
    clearOwn(stmt);
    const std::string sql = utf8(text, length);
    Translation translation;
    const std::string prepared = translate(sql, translation) ? translation.sql : sql;
    withStatement(stmt, [&](Statement& s) {
        s.procedure = callsProcedure(sql);
        s.sql = sql;
        return 0;
    });
    const std::u16string wide = utf16(prepared);
    return real().SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wide.c_str())),
                              SQL_NTS);
}

EXPORT SQLRETURN SQL_API SQLPrepare(SQLHSTMT stmt, SQLCHAR* text, SQLINTEGER length) {
    const std::u16string wide = utf16(narrowArg(text, length));
    return SQLPrepareW(stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wide.c_str())), SQL_NTS);
}

EXPORT SQLRETURN SQL_API SQLExecute(SQLHSTMT stmt) {
    clearOwn(stmt);
    if (const SQLRETURN busy = refuseWhileBusy(stmt); busy != SQL_SUCCESS) return busy;
    const Snapshot before = takeSnapshot(stmt);
    const std::string sql = withStatement(stmt, [](Statement& s) { return s.sql; });
    recordCall("execute", stmt, sql);
    holdIfAsked(sql);
    SQLRETURN rc = real().SQLExecute(stmt);
    holdOutputs(stmt, before, rc);
    rc = commandRan(stmt, rc);
    recordCall("executed", stmt);
    return rc;
}

// Named parameters pass on to psqlODBC, which takes them: "Binding Parameters by Name (Named Parameters)"
// (ODBC reference) shows them on a SQL Server procedure, and "Calling a Stored Procedure" (SQL Server Native
// Client ODBC) says that their names must begin with "@", a restriction that driver "enforces more strictly
// than the Microsoft Data Access Components (MDAC)", whose driver is the legacy one: so it takes them too.
EXPORT SQLRETURN SQL_API SQLBindParameter(SQLHSTMT stmt, SQLUSMALLINT number, SQLSMALLINT direction,
                                          SQLSMALLINT cType, SQLSMALLINT sqlType, SQLULEN size,
                                          SQLSMALLINT digits, SQLPOINTER value, SQLLEN bufferLength,
                                          SQLLEN* indicator) {
    clearOwn(stmt);
    const SQLRETURN rc = real().SQLBindParameter(stmt, number, direction, cType, sqlType, size, digits, value,
                                                 bufferLength, indicator);
    if (SQL_SUCCEEDED(rc)) {
        withStatement(stmt, [&](Statement& s) {
            std::erase_if(s.outputs, [&](const OutputParameter& p) { return p.number == number; });
            if (direction == SQL_PARAM_OUTPUT || direction == SQL_PARAM_INPUT_OUTPUT)
                s.outputs.push_back({number, cType, value, bufferLength, indicator, {}, 0});
            return 0;
        });
    }
    return rc;
}

// "SQLMoreResults" and "Processing Return Codes and Output Parameters": once it says SQL_NO_DATA, every
// result is read, the connection is free and the output parameters hold their values. A procedure's row
// counts (commandRan) come first, one result each.
EXPORT SQLRETURN SQL_API SQLMoreResults(SQLHSTMT stmt) {
    clearOwn(stmt);
    const bool played = withStatement(stmt, [](Statement& s) {
        if (s.counts.empty()) return false;
        setCounts(s, [](auto& counts) { counts.pop_front(); });
        if (s.counts.empty() && s.hideOwnResult) {
            s.hideOwnResult = false;  // psqlODBC's SQLMoreResults steps over it
            return false;
        }
        resultStarts(s);
        return true;
    });
    if (played) return SQL_SUCCESS;
    const SQLRETURN rc = real().SQLMoreResults(stmt);
    if (rc == SQL_NO_DATA) {
        resultsDone(stmt);
        releaseOutputs(stmt);
    } else if (SQL_SUCCEEDED(rc)) {
        withStatement(stmt, [](Statement& s) {
            resultStarts(s);
            return 0;
        });
    }
    return rc;
}

EXPORT SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT stmt) {
    clearOwn(stmt);
    resultsDone(stmt);
    return real().SQLCloseCursor(stmt);
}

EXPORT SQLRETURN SQL_API SQLCancel(SQLHSTMT stmt) {
    // Sent from another thread while the statement runs: no diagnostics of the running call are touched.
    recordCall("cancel", stmt);
    const SQLRETURN rc = real().SQLCancel(stmt);
    if (SQL_SUCCEEDED(rc)) resultsDone(stmt);
    return rc;
}

// A row count played as a result: no columns ("SQLNumResultCols": 0 when the statement gives no result set).
EXPORT SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT stmt, SQLSMALLINT* columns) {
    clearOwn(stmt);
    if (onRowCount(stmt)) {
        if (columns) *columns = 0;
        return SQL_SUCCESS;
    }
    return real().SQLNumResultCols(stmt, columns);
}

// "SQLRowCount Function" (ODBC reference): for other statements than UPDATE, INSERT and DELETE the count is
// driver-defined; SQL Server's driver gives -1 after a SELECT ("Determining the Number of Affected Rows",
// SQL Server Native Client: the count of a result set is known only once its rows are read).
EXPORT SQLRETURN SQL_API SQLRowCount(SQLHSTMT stmt, SQLLEN* count) {
    clearOwn(stmt);
    if (SQLLEN played = 0; onRowCount(stmt, &played)) {
        if (count) *count = played;
        return SQL_SUCCESS;
    }
    SQLSMALLINT columns = 0;
    if (SQL_SUCCEEDED(real().SQLNumResultCols(stmt, &columns)) && columns > 0) {
        if (count) *count = -1;
        return SQL_SUCCESS;
    }
    return real().SQLRowCount(stmt, count);
}

// ---------------------------------------------------------------------------------------------------------
// Fetching and reading

namespace {

// The bound text columns of the current result that hold dates played as nvarchar.
std::vector<SQLUSMALLINT> literalColumnsOf(SQLHSTMT stmt) {
    std::vector<SQLUSMALLINT> candidates;
    {
        std::lock_guard<std::mutex> lock(tablesMutex);
        Statement& s = statements[stmt];
        if (s.literalColumnsKnown) return s.literalColumns;
        for (std::size_t c = 1; c < s.bindings.size(); ++c)
            if (s.bound[c] && (s.bindings[c].cType == SQL_C_WCHAR || s.bindings[c].cType == SQL_C_CHAR))
                candidates.push_back(static_cast<SQLUSMALLINT>(c));
    }
    std::vector<SQLUSMALLINT> found;
    for (SQLUSMALLINT c : candidates)
        if (typeOf(stmt, c).literal != Literal::None) found.push_back(c);
    std::lock_guard<std::mutex> lock(tablesMutex);
    Statement& s = statements[stmt];
    s.literalColumns = found;
    s.literalColumnsKnown = true;
    return found;
}

std::string textOfCell(const BoundColumn& b, const unsigned char* at, SQLLEN bytes) {
    if (b.cType == SQL_C_CHAR)
        return std::string(reinterpret_cast<const char*>(at), static_cast<std::size_t>(bytes));
    return utf8(reinterpret_cast<const SQLWCHAR*>(at), static_cast<std::size_t>(bytes) / sizeof(SQLWCHAR));
}

// Writes `text` into a bound cell, as the driver writes a value: terminated, the indicator its length.
void writeCell(const BoundColumn& b, unsigned char* at, SQLLEN* indicator, const std::string& text) {
    if (b.cType == SQL_C_CHAR) {
        if (static_cast<SQLLEN>(text.size()) >= b.bufferLength) return;
        std::memcpy(at, text.c_str(), text.size() + 1);
        if (indicator) *indicator = static_cast<SQLLEN>(text.size());
        return;
    }
    const std::u16string wide = utf16(text);
    if (static_cast<SQLLEN>((wide.size() + 1) * sizeof(SQLWCHAR)) > b.bufferLength) return;
    std::memcpy(at, wide.c_str(), (wide.size() + 1) * sizeof(SQLWCHAR));
    if (indicator) *indicator = static_cast<SQLLEN>(wide.size() * sizeof(SQLWCHAR));
}

// Bound cells of dates played as nvarchar get SQL Server's literal form (column-wise binding).
SQLRETURN literalsWritten(SQLHSTMT stmt, SQLRETURN rc) {
    if (!SQL_SUCCEEDED(rc)) return rc;
    const std::vector<SQLUSMALLINT> columns = literalColumnsOf(stmt);
    if (columns.empty()) return rc;
    if (rc == SQL_SUCCESS_WITH_INFO) keepDiagnostics(SQL_HANDLE_STMT, stmt);
    SQLULEN bindType = SQL_BIND_BY_COLUMN;
    SQLULEN* fetchedPtr = nullptr;
    SQLULEN arraySize = 1;
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, &bindType, 0, nullptr);
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetchedPtr, 0, nullptr);
    real().SQLGetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, &arraySize, 0, nullptr);
    if (bindType != SQL_BIND_BY_COLUMN) return rc;
    const std::size_t rows = fetchedPtr ? *fetchedPtr : 1;
    for (SQLUSMALLINT c : columns) {
        const BoundColumn b = withStatement(stmt, [&](Statement& s) { return s.bindings[c]; });
        const Literal literal = typeOf(stmt, c).literal;
        for (std::size_t r = 0; r < rows && r < arraySize; ++r) {
            SQLLEN* indicator = b.indicator ? b.indicator + r : nullptr;
            if (!b.value || !indicator || *indicator < 0 || *indicator >= b.bufferLength) continue;
            auto* at = static_cast<unsigned char*>(b.value) + r * static_cast<std::size_t>(b.bufferLength);
            writeCell(b, at, indicator, sqlServerLiteral(textOfCell(b, at, *indicator), literal));
        }
    }
    return rc;
}

// SQLGetData of a date played as nvarchar, as text in SQL Server's literal form, in pieces as "Getting Long
// Data" (ODBC reference) says: each piece truncated with 01004 and the length left, then SQL_NO_DATA.
SQLRETURN literalData(SQLHSTMT stmt, SQLUSMALLINT column, Literal literal, SQLSMALLINT cType,
                      SQLPOINTER value, SQLLEN bufferLength, SQLLEN* indicator) {
    std::u16string rest;
    const bool going = withStatement(stmt, [&](Statement& s) {
        if (s.pieceColumn != column) return false;
        if (s.pieceDone) return true;
        rest = s.pieceRest;
        return true;
    });
    if (going && rest.empty()) return SQL_NO_DATA;
    if (!going) {
        SQLWCHAR raw[128] = {};
        SQLLEN length = 0;
        const SQLRETURN rc = real().SQLGetData(stmt, column, SQL_C_WCHAR, raw, sizeof raw, &length);
        if (!SQL_SUCCEEDED(rc) || length == SQL_NULL_DATA) {
            if (indicator && SQL_SUCCEEDED(rc)) *indicator = length;
            return rc;
        }
        const auto units =
            std::min<std::size_t>(static_cast<std::size_t>(std::max<SQLLEN>(length, 0)) / 2, 127);
        rest = utf16(sqlServerLiteral(utf8(raw, units), literal));
    }
    const std::size_t unit = cType == SQL_C_CHAR ? 1 : sizeof(SQLWCHAR);
    const std::size_t room = bufferLength > 0 ? static_cast<std::size_t>(bufferLength) / unit : 0;
    const std::size_t n = room == 0 ? 0 : std::min(rest.size(), room - 1);
    if (value && room > 0) {
        if (cType == SQL_C_CHAR) {
            auto* out = static_cast<char*>(value);
            for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(rest[i]);
            out[n] = 0;
        } else {
            std::memcpy(value, rest.data(), n * sizeof(SQLWCHAR));
            static_cast<SQLWCHAR*>(value)[n] = 0;
        }
    }
    if (indicator) *indicator = static_cast<SQLLEN>(rest.size() * unit);
    const std::u16string left = rest.substr(n);
    withStatement(stmt, [&](Statement& s) {
        s.pieceColumn = column;
        s.pieceRest = left;
        s.pieceDone = left.empty();
        return 0;
    });
    if (!left.empty()) return fail(stmt, "01004", "String data, right truncation", 0, SQL_SUCCESS_WITH_INFO);
    return SQL_SUCCESS;
}

}  // namespace

EXPORT SQLRETURN SQL_API SQLFetch(SQLHSTMT stmt) {
    clearOwn(stmt);
    if (onRowCount(stmt)) return noCursor(stmt);
    const SQLRETURN rc = literalsWritten(stmt, real().SQLFetch(stmt));
    return fetched(stmt, rc);
}

EXPORT SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT stmt, SQLSMALLINT orientation, SQLLEN offset) {
    clearOwn(stmt);
    if (onRowCount(stmt)) return noCursor(stmt);
    const SQLRETURN rc = literalsWritten(stmt, real().SQLFetchScroll(stmt, orientation, offset));
    return fetched(stmt, rc);
}

EXPORT SQLRETURN SQL_API SQLExtendedFetch(SQLHSTMT stmt, SQLUSMALLINT orientation, SQLLEN offset,
                                          SQLULEN* rows, SQLUSMALLINT* statuses) {
    clearOwn(stmt);
    if (onRowCount(stmt)) return noCursor(stmt);
    const SQLRETURN rc = real().SQLExtendedFetch(stmt, orientation, offset, rows, statuses);
    withStatement(stmt, [](Statement& s) {
        s.lastGot = 0;
        return 0;
    });
    if (rc == SQL_NO_DATA) resultsDone(stmt);
    return rc;
}

EXPORT SQLRETURN SQL_API SQLSetPos(SQLHSTMT stmt, SQLSETPOSIROW row, SQLUSMALLINT operation,
                                   SQLUSMALLINT lock) {
    clearOwn(stmt);
    const SQLRETURN rc = real().SQLSetPos(stmt, row, operation, lock);
    withStatement(stmt, [](Statement& s) {
        s.lastGot = 0;
        s.pieceColumn = 0;
        return 0;
    });
    return rc;
}

EXPORT SQLRETURN SQL_API SQLBindCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                                    SQLLEN bufferLength, SQLLEN* indicator) {
    clearOwn(stmt);
    const SQLRETURN rc = real().SQLBindCol(stmt, column, cType, value, bufferLength, indicator);
    if (SQL_SUCCEEDED(rc)) {
        withStatement(stmt, [&](Statement& s) {
            if (s.bound.size() <= column) s.bound.resize(column + 1u, false);
            s.bound[column] = value != nullptr || indicator != nullptr;
            if (s.bindings.size() <= column) s.bindings.resize(column + 1u);
            s.bindings[column] = {cType, value, bufferLength, indicator};
            s.literalColumnsKnown = false;
            s.lastBound = 0;
            for (std::size_t c = 0; c < s.bound.size(); ++c)
                if (s.bound[c]) s.lastBound = static_cast<SQLUSMALLINT>(c);
            return 0;
        });
    }
    return rc;
}

// "SQLGetData" (SQL Server Native Client ODBC API): "All unbound columns processed with SQLGetData must have
// higher column ordinals than the bound columns in the result set. The application must process data from
// the lowest unbound ordinal column value to the highest. Attempting to retrieve data from a lower ordinally
// numbered column results in an error": 07009, as "SQLGetData Function" (ODBC reference) lists for a column
// the driver cannot read with SQLGetData. The same column again goes on with its next piece.
EXPORT SQLRETURN SQL_API SQLGetData(SQLHSTMT stmt, SQLUSMALLINT column, SQLSMALLINT cType, SQLPOINTER value,
                                    SQLLEN bufferLength, SQLLEN* indicator) {
    clearOwn(stmt);
    bool shortPieces = false;
    // The column's type, when already known, comes under the same lock: a result read row by row calls
    // this for every cell.
    bool typeKnown = false;
    Literal literal = Literal::None;
    bool counted = false;
    const bool allowed = withStatement(stmt, [&](Statement& s) {
        shortPieces = s.faults.shortPieces;
        counted = !s.counts.empty();
        if (column == 0 || counted) return true;
        if (column <= s.lastBound || column < s.lastGot) return false;
        s.lastGot = column;
        if (column < s.types.size() && s.types[column].known) {
            typeKnown = true;
            literal = s.types[column].literal;
        }
        return true;
    });
    if (counted) return noCursor(stmt);
    if (!allowed) return fail(stmt, "07009", "Invalid Descriptor Index");
    // A fault: each piece of a long text comes one character short of the room offered, as from a driver
    // that keeps a surrogate pair whole rather than cut it at the buffer's end ("Getting Long Data", ODBC
    // reference: the piece is truncated, SQL_SUCCESS_WITH_INFO and 01004, the indicator the length left).
    if (column > 0 && (cType == SQL_C_WCHAR || cType == SQL_C_CHAR)) {
        if (!typeKnown) literal = typeOf(stmt, column).literal;
        if (literal != Literal::None)
            return literalData(stmt, column, literal, cType, value, bufferLength, indicator);
    }
    if (cType == SQL_C_WCHAR && bufferLength >= static_cast<SQLLEN>(3 * sizeof(SQLWCHAR)) && shortPieces)
        bufferLength -= sizeof(SQLWCHAR);
    return real().SQLGetData(stmt, column, cType, value, bufferLength, indicator);
}

// ---------------------------------------------------------------------------------------------------------
// Describing results

namespace {

// A column as psqlODBC described it (`rc`), its type and size then as the played driver gives them.
SQLRETURN describedAsPlayed(SQLHSTMT stmt, SQLUSMALLINT column, SQLRETURN rc, SQLSMALLINT* sqlType,
                            SQLULEN* size, SQLSMALLINT* digits) {
    if (!SQL_SUCCEEDED(rc)) return rc;
    if (rc == SQL_SUCCESS_WITH_INFO) keepDiagnostics(SQL_HANDLE_STMT, stmt);
    const ColumnType t = typeOf(stmt, column);
    if (t.sqlType != 0) {
        if (sqlType) *sqlType = t.sqlType;
        if (size) *size = t.size;
        if (digits) *digits = 0;
    }
    return rc;
}

}  // namespace

EXPORT SQLRETURN SQL_API SQLDescribeColW(SQLHSTMT stmt, SQLUSMALLINT column, SQLWCHAR* name,
                                         SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                         SQLSMALLINT* sqlType, SQLULEN* size, SQLSMALLINT* digits,
                                         SQLSMALLINT* nullable) {
    clearOwn(stmt);
    return describedAsPlayed(
        stmt, column,
        real().SQLDescribeColW(stmt, column, name, bufferLength, nameLength, sqlType, size, digits, nullable),
        sqlType, size, digits);
}

EXPORT SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, SQLCHAR* name,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                        SQLSMALLINT* sqlType, SQLULEN* size, SQLSMALLINT* digits,
                                        SQLSMALLINT* nullable) {
    clearOwn(stmt);
    return describedAsPlayed(
        stmt, column,
        real().SQLDescribeCol(stmt, column, name, bufferLength, nameLength, sqlType, size, digits, nullable),
        sqlType, size, digits);
}

namespace {

template <class Char>
SQLRETURN columnAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, SQLPOINTER text,
                          SQLSMALLINT bufferLength, SQLSMALLINT* stringLength, SQLLEN* number, bool wide) {
    clearOwn(stmt);
    auto pass = [&] {
        return wide ? real().SQLColAttributeW(stmt, column, field, text, bufferLength, stringLength, number)
                    : real().SQLColAttribute(stmt, column, field, text, bufferLength, stringLength, number);
    };
    if (column == 0) return pass();
    switch (field) {
        // "SQLColAttribute" (SQL Server Native Client ODBC API): the base table and column, the table, the
        // database and the owner of a column are "available on result sets retrieved from statements that
        // generate server cursors or on executed SELECT statements containing a FOR BROWSE clause"; a
        // default result set gives empty texts.
        case SQL_DESC_BASE_TABLE_NAME:
        case SQL_DESC_BASE_COLUMN_NAME:
        case SQL_DESC_TABLE_NAME:
        case SQL_DESC_CATALOG_NAME:
        case SQL_DESC_SCHEMA_NAME: {
            const bool hidden = withStatement(stmt, [](Statement& s) { return s.defaultResultSet; });
            if (!hidden) return pass();
            SQLLEN length = 0;
            const SQLRETURN rc = putText(std::string(), static_cast<Char*>(text), bufferLength, &length);
            if (stringLength) *stringLength = static_cast<SQLSMALLINT>(length);
            return rc;
        }
        case SQL_DESC_TYPE_NAME:
        case SQL_DESC_LOCAL_TYPE_NAME: {
            const ColumnType t = typeOf(stmt, column);
            if (t.typeName.empty()) return pass();
            SQLLEN length = 0;
            const SQLRETURN rc = putText(t.typeName, static_cast<Char*>(text), bufferLength, &length);
            if (stringLength) *stringLength = static_cast<SQLSMALLINT>(length);
            return rc;
        }
        case SQL_DESC_TYPE:
        case SQL_DESC_CONCISE_TYPE:
        case SQL_DESC_LENGTH:
        case SQL_COLUMN_LENGTH:
        case SQL_DESC_OCTET_LENGTH:
        case SQL_DESC_DISPLAY_SIZE:
        case SQL_DESC_PRECISION:
        case SQL_COLUMN_PRECISION: {
            const ColumnType t = typeOf(stmt, column);
            if (t.sqlType == 0) return pass();
            SQLLEN v = 0;
            switch (field) {
                case SQL_DESC_TYPE:
                case SQL_DESC_CONCISE_TYPE:
                    v = t.sqlType;
                    break;
                case SQL_DESC_OCTET_LENGTH:
                    v = static_cast<SQLLEN>(t.size) * (t.sqlType == SQL_WVARCHAR ? 2 : 1);
                    break;
                default:
                    v = static_cast<SQLLEN>(t.size);
                    break;
            }
            if (number) *number = v;
            return SQL_SUCCESS;
        }
        default:
            return pass();
    }
}

}  // namespace

EXPORT SQLRETURN SQL_API SQLColAttributeW(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                          SQLPOINTER text, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* stringLength, SQLLEN* number) {
    return columnAttribute<SQLWCHAR>(stmt, column, field, text, bufferLength, stringLength, number, true);
}

EXPORT SQLRETURN SQL_API SQLColAttribute(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field,
                                         SQLPOINTER text, SQLSMALLINT bufferLength, SQLSMALLINT* stringLength,
                                         SQLLEN* number) {
    return columnAttribute<SQLCHAR>(stmt, column, field, text, bufferLength, stringLength, number, false);
}

// ---------------------------------------------------------------------------------------------------------
// Statement attributes

namespace {

SQLRETURN setStatementAttribute(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER length,
                                bool wide) {
    clearOwn(stmt);
    if (attribute == SQL_ATTR_METADATA_ID) {
        // A fault: the attribute refused, as "SQLSetStmtAttr Function" lists HYC00 for an attribute the
        // driver does not offer.
        if (currentFaults().refuseMetadataId) return fail(stmt, "HYC00", "Optional feature not implemented");
        withStatement(stmt, [&](Statement& s) {
            s.metadataId = reinterpret_cast<SQLULEN>(value) == SQL_TRUE;
            return 0;
        });
    }
    return wide ? real().SQLSetStmtAttrW(stmt, attribute, value, length)
                : real().SQLSetStmtAttr(stmt, attribute, value, length);
}

}  // namespace

EXPORT SQLRETURN SQL_API SQLSetStmtAttrW(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                         SQLINTEGER length) {
    return setStatementAttribute(stmt, attribute, value, length, true);
}

EXPORT SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT stmt, SQLINTEGER attribute, SQLPOINTER value,
                                        SQLINTEGER length) {
    return setStatementAttribute(stmt, attribute, value, length, false);
}

// ---------------------------------------------------------------------------------------------------------
// The catalog

namespace {

SQLRETURN procedureColumns(SQLHSTMT stmt, const std::string* schema, const std::string* procedure,
                           const std::string* column) {
    clearOwn(stmt);
    if (const SQLRETURN busy = refuseWhileBusy(stmt); busy != SQL_SUCCESS) return busy;
    const bool ids = withStatement(stmt, [](Statement& s) {
        s.procedure = false;
        return s.metadataId;
    });
    if (ids && (!schema || !procedure || !column)) return fail(stmt, "HY009", "Invalid use of null pointer");
    const std::string sql =
        procedureColumnsQuery(schema ? *schema : std::string(), procedure ? *procedure : std::string("%"),
                              column ? *column : std::string("%"), ids);
    const std::u16string wide = utf16(sql);
    // The catalog query goes as a statement of its own: no attribute of the caller's changes its meaning.
    const SQLRETURN rc = real().SQLExecDirectW(
        stmt, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wide.c_str())), SQL_NTS);
    commandRan(stmt, rc);
    return rc;
}

std::optional<std::string> argument(const SQLWCHAR* text, SQLSMALLINT length) {
    if (!text) return std::nullopt;
    return utf8(text, static_cast<SQLINTEGER>(length));
}

std::optional<std::string> argument(const SQLCHAR* text, SQLSMALLINT length) {
    if (!text) return std::nullopt;
    return narrowArg(text, length);
}

const std::string* orNull(const std::optional<std::string>& value) { return value ? &*value : nullptr; }

}  // namespace

// "SQLProcedureColumns Function" (ODBC reference) for the result's columns; SQL Server's driver lists the
// return value first, as "@RETURN_VALUE" with COLUMN_TYPE SQL_RETURN_VALUE and type int, then the parameters
// by their "@" names in declaration order, output parameters as SQL_PARAM_INPUT_OUTPUT (SQL Server has no
// output-only parameter), COLUMN_DEF NULL; names match whatever their case (the default collation).
EXPORT SQLRETURN SQL_API SQLProcedureColumnsW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                              SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* procedure,
                                              SQLSMALLINT procedureLength, SQLWCHAR* column,
                                              SQLSMALLINT columnLength) {
    (void)catalog;
    (void)catalogLength;
    const auto s = argument(schema, schemaLength), p = argument(procedure, procedureLength),
               c = argument(column, columnLength);
    return procedureColumns(stmt, orNull(s), orNull(p), orNull(c));
}

EXPORT SQLRETURN SQL_API SQLProcedureColumns(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                             SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* procedure,
                                             SQLSMALLINT procedureLength, SQLCHAR* column,
                                             SQLSMALLINT columnLength) {
    (void)catalog;
    (void)catalogLength;
    const auto s = argument(schema, schemaLength), p = argument(procedure, procedureLength),
               c = argument(column, columnLength);
    return procedureColumns(stmt, orNull(s), orNull(p), orNull(c));
}

// ---------------------------------------------------------------------------------------------------------
// Diagnostics

EXPORT SQLRETURN SQL_API SQLGetDiagRecW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                        SQLWCHAR* state, SQLINTEGER* native, SQLWCHAR* message,
                                        SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    return diagRecord<SQLWCHAR>(handleType, handle, record, state, native, message, bufferLength, textLength);
}

EXPORT SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                       SQLCHAR* state, SQLINTEGER* native, SQLCHAR* message,
                                       SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    return diagRecord<SQLCHAR>(handleType, handle, record, state, native, message, bufferLength, textLength);
}

EXPORT SQLRETURN SQL_API SQLGetDiagFieldW(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                          SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT bufferLength,
                                          SQLSMALLINT* stringLength) {
    return diagField<SQLWCHAR>(handleType, handle, record, field, info, bufferLength, stringLength, true);
}

EXPORT SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT handleType, SQLHANDLE handle, SQLSMALLINT record,
                                         SQLSMALLINT field, SQLPOINTER info, SQLSMALLINT bufferLength,
                                         SQLSMALLINT* stringLength) {
    return diagField<SQLCHAR>(handleType, handle, record, field, info, bufferLength, stringLength, false);
}

// ---------------------------------------------------------------------------------------------------------
// Primary keys: SQL Server's default collation ignores case, in the catalog too, so a table is found by its
// name in any case; the stand-in's server keeps the names it was given unquoted in lower case.

namespace {

std::string foldedName(std::string name) {
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

SQLRETURN primaryKeys(SQLHSTMT stmt, const std::optional<std::string>& catalog,
                      const std::optional<std::string>& schema, const std::optional<std::string>& table) {
    clearOwn(stmt);
    if (const SQLRETURN busy = refuseWhileBusy(stmt); busy != SQL_SUCCESS) return busy;
    const bool ids = withStatement(stmt, [](Statement& s) {
        s.procedure = false;
        return s.metadataId;
    });
    if (ids && (!schema || !table)) return fail(stmt, "HY009", "Invalid use of null pointer");
    (void)catalog;
    // "dbo", SQL Server's owner of everything here, is the stand-in's "public".
    std::optional<std::string> owner = schema;
    if (owner) owner = foldedName(*owner) == "dbo" ? std::string("public") : foldedName(*owner);
    const std::u16string wideSchema = owner ? utf16(*owner) : std::u16string();
    const std::u16string wideTable = utf16(table ? foldedName(*table) : std::string());
    const SQLRETURN rc = real().SQLPrimaryKeysW(
        stmt, nullptr, 0,
        owner ? reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wideSchema.c_str())) : nullptr,
        owner ? SQL_NTS : 0, reinterpret_cast<SQLWCHAR*>(const_cast<char16_t*>(wideTable.c_str())), SQL_NTS);
    commandRan(stmt, rc);
    return rc;
}

}  // namespace

EXPORT SQLRETURN SQL_API SQLPrimaryKeysW(SQLHSTMT stmt, SQLWCHAR* catalog, SQLSMALLINT catalogLength,
                                         SQLWCHAR* schema, SQLSMALLINT schemaLength, SQLWCHAR* table,
                                         SQLSMALLINT tableLength) {
    return primaryKeys(stmt, argument(catalog, catalogLength), argument(schema, schemaLength),
                       argument(table, tableLength));
}

EXPORT SQLRETURN SQL_API SQLPrimaryKeys(SQLHSTMT stmt, SQLCHAR* catalog, SQLSMALLINT catalogLength,
                                        SQLCHAR* schema, SQLSMALLINT schemaLength, SQLCHAR* table,
                                        SQLSMALLINT tableLength) {
    return primaryKeys(stmt, argument(catalog, catalogLength), argument(schema, schemaLength),
                       argument(table, tableLength));
}
