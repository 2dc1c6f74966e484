#pragma once

// The stand-in's "SQL Server" ODBC driver: a driver library that unixODBC loads (also for Wine's odbc32),
// which wraps psqlODBC and behaves, at each call that Pellucid makes, as the documentation of the legacy
// "SQL Server" driver (SQLSRV32) says that driver behaves against SQL Server. Handles are psqlODBC's own; the
// state this driver keeps for them lives in side tables keyed by handle.

#include <sql.h>
#include <sqlext.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// UTF-16 text as the W entry points take it, and back.
std::u16string utf16(std::string_view utf8);
std::string utf8(const SQLWCHAR* text, std::size_t units);
// Text passed with a length that may be SQL_NTS.
std::string utf8(const SQLWCHAR* text, SQLINTEGER length);
std::string narrowArg(const SQLCHAR* text, SQLINTEGER length);

// A diagnostic record as the legacy driver gives it.
struct Diagnostic {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// What psqlODBC said, as SQL Server and the legacy driver say it (Diagnostics.cpp).
Diagnostic fromPsqlodbc(const std::string& state, SQLINTEGER native, const std::string& message);

// The prefix of messages that the driver itself raises, and of those that come from the server.
inline constexpr const char* kDriverPrefix = "[Microsoft][ODBC SQL Server Driver]";
inline constexpr const char* kServerPrefix = "[Microsoft][ODBC SQL Server Driver][SQL Server]";
// SQLGetInfo of the stand-in's own (server/README.md): the statements that the process has allocated through
// the driver and not yet freed, as a SQLUINTEGER.
inline constexpr SQLUSMALLINT kStatementsAlive = 30001;

// The notice with which the stand-in's procedures say an inner statement's row count (server/sql/standin.sql:
// standin_rows_affected), followed by the count.
inline constexpr const char* kRowsAffectedNotice = "standin:rows affected ";

// T-SQL that the program sends, in the stand-in server's dialect; empty when the text needs no change
// (Translate.cpp).
struct Translation {
    std::string sql;
    bool quietWarnings = false;  // a warning that the translation adds is not the caller's
};
bool translate(std::string_view sql, Translation& out);
// Whether a statement calls a procedure ({call ...} or EXEC[UTE]).
bool callsProcedure(std::string_view sql);

// The statement that lists a procedure's parameters as the legacy driver's SQLProcedureColumns does
// (Catalog.cpp); `identifiers` as SQL_ATTR_METADATA_ID says.
std::string procedureColumnsQuery(const std::string& schema, const std::string& procedure,
                                  const std::string& column, bool identifiers);

// Faults that a test asks the driver to make, read from the control file `faults` beside the stand-in's
// odbcinst.ini (Faults.cpp).
struct Faults {
    bool shortPieces = false;       // short_pieces=1
    std::size_t failedRow = 0;      // failed_row=N
    bool refuseMetadataId = false;  // refuse_metadata_id=1
    bool datesAsText = false;       // dates_as_text=1
    bool recordCalls = false;       // record_calls=1
    std::string holdStatement;      // hold_statement=TEXT
};
Faults currentFaults();

// With hold_statement=TEXT, a statement whose text begins with TEXT waits here, before it goes to the
// server, until the file `go` appears beside `faults` (the driver then removes it), for at most a minute.
void holdIfAsked(const std::string& sql);

// With record_calls=1, puts one line at the end of the file `calls` beside `faults`: what a test observes
// of the calls that its program makes (Faults.cpp lists the lines). `handle` names the statement.
void recordCall(const char* what, const void* handle, const std::string& text = {});

}  // namespace standin
