// The stand-in's "SQL Server" driver, called through unixODBC against a running stand-in (the newer family's
// small profile): each case is a call and what the legacy driver's documentation says it gives (the pages
// are named beside the behaviour in Driver.cpp, Diagnostics.cpp and Catalog.cpp).
//
// Run as: tests/with-standin.sh qrm pellucid_standin_driver_selftest LIBRARY
// It writes an odbcinst.ini of its own that names LIBRARY "SQL Server", so that it tests the driver whatever
// the stand-in maps that name to, and its faults file beside it.

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Driver.h"

namespace {

// Runs a GoogleTest suite that makes real ODBC calls through the driver manager to the library
// named on the command line. The entry point writes a private configuration folder, stores its
// path here and in ODBCSYSINI, and only then starts the tests. That one folder is also where the
// fault helper writes and where the driver looks for faults, which is how a test steers the
// driver. The fixture opens a new connection for each test and restores the server's rows
// afterwards, so tests share the server but no handles. Expected values are compared exactly, down
// to state, native code and message text.
std::string gLibrary;
std::filesystem::path gFolder;

// One diagnostic record. The defaults also stand for "no such record", so an empty state means
// that the handle had nothing to say at that position.
struct Diag {
    std::string state;
    SQLINTEGER native = 0;
    std::string message;
};

// Reads record number `record` (from 1) without consuming it, so a test may ask for the same one
// twice. It must be called before the next ODBC call on that handle, which replaces the records.
Diag diag(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record = 1) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR message[1024] = {};
    SQLSMALLINT length = 0;
    // A message longer than 1023 characters still counts as a success here and comes back cut,
    // with its NUL.
    if (!SQL_SUCCEEDED(SQLGetDiagRec(type, handle, record, state, &native, message, sizeof message, &length)))
        return {};
    return {reinterpret_cast<char*>(state), native, reinterpret_cast<char*>(message)};
}

// Replaces the whole set of faults; nothing from an earlier call stays. Empty text removes the
// file, which the driver takes as no faults, and it is no error if there was none.
void faults(const std::string& text) {
    const auto path = gFolder / "faults";
    if (text.empty()) {
        std::filesystem::remove(path);
        return;
    }
    // The stream is a temporary, so the file is written and closed when this statement ends,
    // before the test makes its next ODBC call.
    std::ofstream(path) << text;
}

// Gives each test its own environment and connection, and owns the statements made by statement().
// A test that frees one of those itself must also take it out of statements_.
class Driver : public testing::Test {
  protected:
    void SetUp() override {
        // Before the connection is made, so that no fault left behind can touch the login.
        faults("");
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_)));
        // The version must be set before a connection handle can be allocated. Version 3 also
        // decides the states the tests compare, such as HY000 and HYC00, which ODBC 2 spells
        // differently.
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_)));
        // An array and not a literal, because SQLDriverConnect takes a pointer to non-const
        // characters.
        SQLCHAR text[] = "Driver={SQL Server};server=;database=HalvoDb";
        const SQLRETURN rc =
            SQLDriverConnect(dbc_, nullptr, text, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        ASSERT_TRUE(SQL_SUCCEEDED(rc)) << diag(SQL_HANDLE_DBC, dbc_).message;
    }
    // The order matters: faults off, statements freed, rows reset, then disconnect, and the
    // connection handle before its environment.
    void TearDown() override {
        faults("");
        // A statement with unread results keeps the connection busy, and the reset below would be
        // refused. They also have to go before SQLDisconnect, which frees the statements of a
        // connection and would leave these handles stale.
        for (SQLHSTMT s : statements_) SQLFreeHandle(SQL_HANDLE_STMT, s);
        // The small profile's rows back for the tests that follow on this stand-in.
        SQLHSTMT reset = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &reset);
        run(reset, "SELECT standin_reset()");
        SQLFreeHandle(SQL_HANDLE_STMT, reset);
        SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }

    // A failed allocation fails the test without stopping it, and the null handle is still listed
    // and returned.
    SQLHSTMT statement() {
        SQLHSTMT s = SQL_NULL_HSTMT;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s)));
        statements_.push_back(s);
        return s;
    }
    // Returns the bare code, because several tests tell SQL_SUCCESS from SQL_SUCCESS_WITH_INFO.
    // The cast only satisfies the signature of SQLExecDirect.
    SQLRETURN run(SQLHSTMT s, const std::string& sql) {
        return SQLExecDirect(s, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    }
    // For items that are character strings only; numeric items are read with SQLGetInfo directly.
    // If the call fails, the zeroed buffer gives an empty string.
    std::string info(SQLUSMALLINT item) {
        char buffer[256] = {};
        SQLSMALLINT length = 0;
        SQLGetInfo(dbc_, item, buffer, sizeof buffer, &length);
        return buffer;
    }
    // Makes a single SQLGetData call, so at most 511 characters come back. A failure is returned
    // as its state in angle brackets, "<07009>" for instance, so that a test can compare errors
    // and values alike. Each successful call moves the driver's reading position, so the order of
    // calls in a test matters.
    std::string text(SQLHSTMT s, SQLUSMALLINT column) {
        char buffer[512] = {};
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(s, column, SQL_C_CHAR, buffer, sizeof buffer, &indicator);
        if (!SQL_SUCCEEDED(rc)) return "<" + diag(SQL_HANDLE_STMT, s).state + ">";
        return indicator == SQL_NULL_DATA ? "<null>" : buffer;
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    std::vector<SQLHSTMT> statements_;
};

TEST_F(Driver, SaysWhoItIsAsTheLegacyDriverAgainstSqlServer) {
    EXPECT_EQ(info(SQL_DRIVER_NAME), "SQLSRV32.DLL");
    EXPECT_EQ(info(SQL_DBMS_NAME), "Microsoft SQL Server");
    EXPECT_EQ(info(SQL_DBMS_VER), "15.00.2000");
    SQLUINTEGER getData = 0;
    SQLGetInfo(dbc_, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr);
    // Compared for equality, not tested for a bit: the driver must not claim SQL_GD_ANY_COLUMN or
    // SQL_GD_ANY_ORDER, whose absence GetDataOnlyAboveTheBoundColumnsAndInIncreasingOrder checks
    // in practice.
    EXPECT_EQ(getData, static_cast<SQLUINTEGER>(SQL_GD_BLOCK));
    SQLUSMALLINT identifierCase = 0;
    SQLGetInfo(dbc_, SQL_IDENTIFIER_CASE, &identifierCase, sizeof identifierCase, nullptr);
    EXPECT_EQ(identifierCase, SQL_IC_MIXED);
}

// The stand-in's own information for tests: statements allocated through the driver and not yet freed, by a
// free or by the disconnect that ends them.
TEST_F(Driver, CountsTheStatementsThatTheProcessHolds) {
    // Asks through the connection, so the question itself needs no statement and does not change
    // the count.
    auto alive = [this] {
        SQLUINTEGER count = 0;
        EXPECT_EQ(SQLGetInfo(dbc_, standin::kStatementsAlive, &count, sizeof count, nullptr), SQL_SUCCESS);
        return count;
    };
    // The count covers the process, so this also depends on earlier tests having freed their
    // statements in TearDown.
    EXPECT_EQ(alive(), 0u);
    SQLHSTMT a = statement();
    statement();
    EXPECT_EQ(alive(), 2u);
    SQLFreeHandle(SQL_HANDLE_STMT, a);
    // `a` was the first one listed; left there, TearDown would free it a second time.
    statements_.erase(statements_.begin());
    EXPECT_EQ(alive(), 1u);
    SQLHDBC other = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &other);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLDriverConnect(
        other, nullptr,
        reinterpret_cast<SQLCHAR*>(const_cast<char*>("Driver={SQL Server};server=;database=HalvoDb")),
        SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT)));
    // Allocated directly, since statement() would put it on dbc_ and list it for TearDown, when
    // its connection is long gone.
    SQLHSTMT ended = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, other, &ended);
    // One left on dbc_ and one on `other`: the count asked through dbc_ includes statements of
    // other connections.
    EXPECT_EQ(alive(), 2u);
    // Ends the statement with the connection, without a SQLFreeHandle for it, and the count falls
    // from 2 to 1.
    SQLDisconnect(other);
    SQLFreeHandle(SQL_HANDLE_DBC, other);
    EXPECT_EQ(alive(), 1u);
}

TEST_F(Driver, TakesTheTSqlThatTheProgramSends) {
    SQLHSTMT s = statement();
    // Plain SQL_SUCCESS is required, so a message beside the result would fail the test too.
    EXPECT_EQ(run(s, "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION"), SQL_SUCCESS)
        << diag(SQL_HANDLE_STMT, s).message;
    // Carol Carter's two identical rows: one goes.
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "DELETE TOP (1) FROM Subscriber WHERE Alias = 'ccarter'")))
        << diag(SQL_HANDLE_STMT, s).message;
    SQLLEN rows = 0;
    SQLRowCount(s, &rows);
    EXPECT_EQ(rows, 1);
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT COUNT(*) FROM Subscriber WHERE Alias = 'ccarter'")));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
    // Two rows less the one deleted. TearDown's reset puts it back for other tests.
    EXPECT_EQ(text(s, 1), "1");
}

TEST_F(Driver, OneActiveStatementPerConnectionUntilItsResultsAreReadClosedOrCancelled) {
    SQLHSTMT a = statement();
    SQLHSTMT b = statement();
    const std::string list = "SELECT Alias FROM vw_Subscriber";
    // Read to the end, closed, cancelled: each frees the connection.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        ASSERT_TRUE(SQL_SUCCEEDED(run(a, list)));
        // One row is fetched and the others are left unread, which is what keeps the connection
        // busy.
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(a)));
        EXPECT_EQ(run(b, "SELECT 1"), SQL_ERROR);
        const Diag busy = diag(SQL_HANDLE_STMT, b);
        EXPECT_EQ(busy.state, "HY000");
        EXPECT_EQ(busy.native, 0);
        EXPECT_EQ(busy.message,
                  "[Microsoft][ODBC SQL Server Driver]Connection is busy with results for another hstmt");
        SQLHSTMT catalog = b;
        // Catalog functions need the connection as well, so they are refused in the same state.
        EXPECT_EQ(SQLTables(catalog, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0), SQL_ERROR);
        if (way == 0) {
            // The connection is free only after the fetch that returns SQL_NO_DATA, not after the
            // last row.
            while (SQL_SUCCEEDED(SQLFetch(a))) {
            }
        } else if (way == 1) {
            SQLCloseCursor(a);
        } else {
            SQLCancel(a);
        }
        EXPECT_TRUE(SQL_SUCCEEDED(run(b, "SELECT 1"))) << diag(SQL_HANDLE_STMT, b).message;
        // SQLFreeStmt with SQL_CLOSE succeeds even when no cursor is open, as SQLCloseCursor would
        // not, so it suits all three ways. Without closing `b`, its own SELECT would block `a` in
        // the next round.
        SQLFreeStmt(a, SQL_CLOSE);
        SQLFreeStmt(b, SQL_CLOSE);
    }
}

TEST_F(Driver, RowCountIsMinusOneAfterASelect) {
    SQLHSTMT s = statement();
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT Alias FROM vw_Subscriber")));
    // Starts at 0, so a call that left the variable untouched would not pass for -1.
    SQLLEN rows = 0;
    SQLRowCount(s, &rows);
    EXPECT_EQ(rows, -1);
}

TEST_F(Driver, GetDataOnlyAboveTheBoundColumnsAndInIncreasingOrder) {
    SQLHSTMT s = statement();
    ASSERT_TRUE(SQL_SUCCEEDED(
        run(s, "SELECT Alias, DisplayName, FirstName, LastName FROM vw_Subscriber ORDER BY Alias")));
    char alias[64] = {};
    SQLLEN indicator = 0;
    // Only column 2 is bound, so SQLGetData may read 3 and 4 but not 1 or 2.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindCol(s, 2, SQL_C_CHAR, alias, sizeof alias, &indicator)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
    EXPECT_EQ(std::string(alias), "Alice Archer");
    EXPECT_EQ(text(s, 1), "<07009>");  // below the bound column
    EXPECT_EQ(text(s, 2), "<07009>");  // the bound column itself
    // The two refusals above did not spoil the row: a higher column can still be read. Having read
    // 4, the driver then refuses 3.
    EXPECT_EQ(text(s, 4), "Archer");
    EXPECT_EQ(text(s, 3), "<07009>");  // back down
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
    EXPECT_EQ(text(s, 3), "Bob");  // a new row starts again
}

TEST_F(Driver, ListsAProceduresReturnValueFirstAndItsParametersByTheirAtNames) {
    for (bool identifiers : {true, false}) {
        SCOPED_TRACE(identifiers);
        SQLHSTMT s = statement();
        SQLSetStmtAttr(s, SQL_ATTR_METADATA_ID,
                       reinterpret_cast<SQLPOINTER>(identifiers ? SQL_TRUE : SQL_FALSE), 0);
        SQLCHAR schema[] = "dbo";
        // The underscore is escaped because a bare one matches any character in a pattern. The
        // capitals differ from the procedure's spelling, so matching must ignore case here too.
        SQLCHAR pattern[] = "CSP\\_ALLOCATEVOICEFILE";
        SQLCHAR any[] = "%";
        SQLCHAR name[] = "Csp_AllocateVoiceFile";
        SQLCHAR parameter[] = "@FileName";
        ASSERT_TRUE(
            SQL_SUCCEEDED(SQLProcedureColumns(s, nullptr, 0, schema, SQL_NTS, identifiers ? name : pattern,
                                              SQL_NTS, identifiers ? parameter : any, SQL_NTS)))
            << diag(SQL_HANDLE_STMT, s).message;
        // Each row becomes name, kind of parameter, SQL type and type name. "@FileName 2 12
        // varchar" is thus an input/output parameter (2) of type SQL_VARCHAR (12), and the 5 and 4
        // of @RETURN_VALUE are SQL_RETURN_VALUE and SQL_INTEGER.
        std::vector<std::string> rows;
        while (SQL_SUCCEEDED(SQLFetch(s)))
            rows.push_back(text(s, 4) + " " + text(s, 5) + " " + text(s, 6) + " " + text(s, 7));
        // As identifiers, names are no patterns: one parameter, by its name in any case.
        const std::vector<std::string> expected =
            identifiers ? std::vector<std::string>{"@FileName 2 12 varchar"}
                        : std::vector<std::string>{"@RETURN_VALUE 5 4 int", "@AuditAlias 1 12 varchar",
                                                   "@AuditComponent 1 12 varchar", "@ReserveTime 1 4 int",
                                                   "@FileName 2 12 varchar"};
        EXPECT_EQ(rows, expected);
    }
    // Identifiers: no argument may be null (HY009).
    SQLHSTMT s = statement();
    SQLSetStmtAttr(s, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0);
    SQLCHAR name[] = "csp_AllocateVoiceFile";
    // The catalog is null in the loop above as well and is accepted there; what differs here is
    // the null schema and the null parameter name.
    EXPECT_EQ(SQLProcedureColumns(s, nullptr, 0, nullptr, 0, name, SQL_NTS, nullptr, 0), SQL_ERROR);
    EXPECT_EQ(diag(SQL_HANDLE_STMT, s).state, "HY009");
}

TEST_F(Driver, OutputParametersOnlyOnceTheLastResultIsRead) {
    SQLHSTMT s = statement();
    char alias[] = "DOM\\me";
    char component[] = "selftest";
    // SQLBindParameter keeps addresses, not values. This buffer and fileLength are written as late
    // as the last SQLMoreResults, so they must outlive it. The text "unset" shows whether that has
    // happened.
    char file[128] = "unset";
    // SQL_NULL_DATA sends NULL as the input value of the third parameter.
    SQLLEN aliasLength = SQL_NTS, componentLength = SQL_NTS, fileLength = SQL_NULL_DATA;
    SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, alias, 0, &aliasLength);
    SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, component, 0, &componentLength);
    SQLBindParameter(s, 3, SQL_PARAM_INPUT_OUTPUT, SQL_C_CHAR, SQL_VARCHAR, 127, 0, file, sizeof file,
                     &fileLength);
    SQLHDESC ipd = SQL_NULL_HDESC;
    // The names go into the implementation parameter descriptor, whose records count from 1. They
    // are needed because the procedure has @ReserveTime in third place: by position, the third
    // marker would land there and not on @FileName.
    SQLGetStmtAttr(s, SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr);
    const char* names[] = {"@AuditAlias", "@AuditComponent", "@FileName"};
    for (SQLSMALLINT i = 0; i < 3; ++i)
        SQLSetDescField(ipd, static_cast<SQLSMALLINT>(i + 1), SQL_DESC_NAME, const_cast<char*>(names[i]),
                        SQL_NTS);
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "{call csp_AllocateVoiceFile(?, ?, ?)}")))
        << diag(SQL_HANDLE_STMT, s).message;
    EXPECT_EQ(std::string(file), "unset");
    EXPECT_EQ(fileLength, SQL_NULL_DATA);
    // The audit row's count, then the allocation's: the name is not there yet.
    ASSERT_EQ(SQLMoreResults(s), SQL_SUCCESS);
    EXPECT_EQ(std::string(file), "unset");
    SQLRETURN rc;
    while ((rc = SQLMoreResults(s)) != SQL_NO_DATA) ASSERT_TRUE(SQL_SUCCEEDED(rc));
    EXPECT_EQ(std::string(file).size(), 36u) << file;
    // The indicator is the length in bytes without the NUL, so it agrees with the string's size.
    EXPECT_EQ(fileLength, 36);
}

// Each INSERT, UPDATE and DELETE inside a procedure gives its row count as a result of its own, in order,
// before the procedure's result sets (it has none here) and its output parameters.
TEST_F(Driver, AProceduresRowCountsComeAsResultsOfTheirOwnInOrder) {
    // A null `setup` means none is needed. `counts` lists the row counts in the order in which
    // SQLMoreResults must present them.
    struct Case {
        const char* setup;
        const char* call;
        std::vector<SQLLEN> counts;
    };
    const Case cases[] = {
        // the audit row, the allocation
        {nullptr, "{call csp_AllocateVoiceFile('DOM\\me', 'selftest')}", {1, 1}},
        // the audit row, the stream file, the message, a recipient for each of the six subscribers, the
        // allocation marked
        {"INSERT INTO VoiceFileAllocation (FileName) VALUES ('selftest.wav')",
         "{call csp_BroadcastMessageCreate('DOM\\me', 'selftest', 'selftest.wav', "
         "'00000000-0000-0000-0000-000000000101')}",
         {1, 1, 1, 6, 1}},
        // the audit row, the recipients, the stream file, the message
        {nullptr,
         "{call csp_BroadcastMessageDelete('DOM\\me', 'selftest', '00000000-0000-0000-0000-000000000201')}",
         {1, 6, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        SQLHSTMT s = statement();
        if (c.setup) ASSERT_TRUE(SQL_SUCCEEDED(run(s, c.setup))) << diag(SQL_HANDLE_STMT, s).message;
        // Nothing to tell beside the counts: no 01000 message.
        ASSERT_EQ(run(s, c.call), SQL_SUCCESS) << diag(SQL_HANDLE_STMT, s).message;
        std::vector<SQLLEN> counts;
        for (;;) {
            // Neither start value is one the checks accept, so a call that succeeds without
            // writing its result is caught.
            SQLSMALLINT columns = -1;
            SQLLEN rows = -2;
            ASSERT_TRUE(SQL_SUCCEEDED(SQLNumResultCols(s, &columns)));
            EXPECT_EQ(columns, 0);
            ASSERT_TRUE(SQL_SUCCEEDED(SQLRowCount(s, &rows)));
            counts.push_back(rows);
            // Checked on the first result only. The failed fetch must leave that result in place,
            // since the loop then goes on with SQLMoreResults as usual.
            if (counts.size() == 1) {
                // A count has no rows to fetch, and the connection is busy until the last result.
                EXPECT_EQ(SQLFetch(s), SQL_ERROR);
                EXPECT_EQ(diag(SQL_HANDLE_STMT, s).state, "24000");
                // With a single count the last result would already be reached and the connection
                // free, hence the condition.
                if (c.counts.size() > 1) EXPECT_EQ(run(statement(), "SELECT 1"), SQL_ERROR);
            }
            const SQLRETURN rc = SQLMoreResults(s);
            // For {1, 1, 1, 6, 1} the loop runs five times: four SQLMoreResults succeed and the
            // fifth ends it.
            if (rc == SQL_NO_DATA) break;
            ASSERT_EQ(rc, SQL_SUCCESS) << diag(SQL_HANDLE_STMT, s).message;
        }
        EXPECT_EQ(counts, c.counts);
        SQLHSTMT after = statement();
        EXPECT_TRUE(SQL_SUCCEEDED(run(after, "SELECT 1")));
        // Its unread row would otherwise keep the connection busy for the next case.
        SQLCloseCursor(after);
    }
    // The counts are never messages, what else the server said still is.
    SQLHSTMT s = statement();
    // The notice alone must account for SQL_SUCCESS_WITH_INFO; the three affected rows may not add
    // a record.
    EXPECT_EQ(run(s, "DO $$BEGIN RAISE NOTICE 'before'; PERFORM standin_rows_affected(3); END$$"),
              SQL_SUCCESS_WITH_INFO);
    EXPECT_EQ(diag(SQL_HANDLE_STMT, s).message, "[Microsoft][ODBC SQL Server Driver][SQL Server]before");
    // An empty state is diag()'s answer when there is no second record.
    EXPECT_EQ(diag(SQL_HANDLE_STMT, s, 2).state, "");
}

TEST_F(Driver, DescribesTypesAsTheLegacyDriverDoes) {
    SQLHSTMT s = statement();
    ASSERT_TRUE(SQL_SUCCEEDED(
        run(s,
            "SELECT m.ObjectID, CreationDate, Alias, CAST(1 AS boolean), CAST('x' AS text), "
            "CAST('2024-01-02' AS date), CAST('y' AS tsql_text) FROM vw_BroadcastMessage m, vw_Subscriber "
            "LIMIT 1")));
    // A zero in `type` or `size` means that the value is not checked for that column; the name
    // always is.
    struct Expected {
        SQLSMALLINT type;
        SQLULEN size;
        const char* name;
    };
    const Expected expected[] = {{SQL_GUID, 0, "uniqueidentifier"},
                                 {SQL_TYPE_TIMESTAMP, 0, "datetime"},
                                 {SQL_VARCHAR, 0, "varchar"},  // tsql_text, blank-padded
                                 {SQL_BIT, 1, "bit"},
                                 {SQL_LONGVARCHAR, 2147483647, "text"},
                                 {SQL_WVARCHAR, 10, "nvarchar"},
                                 {SQL_VARCHAR, 0, "varchar"}};
    // ODBC counts columns from 1 and the array from 0. No row is fetched, because the description
    // is available after execution.
    for (SQLUSMALLINT c = 1; c <= 7; ++c) {
        SCOPED_TRACE(c);
        SQLSMALLINT type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        ASSERT_TRUE(
            SQL_SUCCEEDED(SQLDescribeCol(s, c, nullptr, 0, nullptr, &type, &size, &digits, &nullable)));
        if (expected[c - 1].type) EXPECT_EQ(type, expected[c - 1].type);
        if (expected[c - 1].size) EXPECT_EQ(size, expected[c - 1].size);
        char name[64] = {};
        SQLColAttribute(s, c, SQL_DESC_TYPE_NAME, name, sizeof name, nullptr, nullptr);
        EXPECT_STREQ(name, expected[c - 1].name);
        SQLLEN concise = 0;
        // The concise type must agree with SQLDescribeCol. SQL_DESC_TYPE would not do for a
        // timestamp, where it gives the general SQL_DATETIME.
        SQLColAttribute(s, c, SQL_DESC_CONCISE_TYPE, nullptr, 0, nullptr, &concise);
        if (expected[c - 1].type) EXPECT_EQ(concise, expected[c - 1].type);
    }
}

TEST_F(Driver, NewerDateAndTimeTypesComeAsTextInSqlServersForm) {
    SQLHSTMT s = statement();
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT CAST('2024-01-02' AS date), CAST('09:15:30.5' AS time)")));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
    EXPECT_EQ(text(s, 1), "2024-01-02");
    // The fraction is filled up to seven digits, so .5 becomes .5000000.
    EXPECT_EQ(text(s, 2), "09:15:30.5000000");
}

TEST_F(Driver, ADefaultResultSetNamesNoBaseTableOrColumn) {
    SQLHSTMT s = statement();
    ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT Alias FROM vw_Subscriber")));
    for (SQLUSMALLINT field : {SQL_DESC_BASE_TABLE_NAME, SQL_DESC_BASE_COLUMN_NAME, SQL_DESC_TABLE_NAME,
                               SQL_DESC_SCHEMA_NAME, SQL_DESC_CATALOG_NAME}) {
        // Filled beforehand, like `length`, to prove that the driver writes an empty string and
        // does not merely succeed.
        char name[64] = "unset";
        SQLSMALLINT length = -1;
        EXPECT_TRUE(SQL_SUCCEEDED(SQLColAttribute(s, 1, field, name, sizeof name, &length, nullptr)));
        EXPECT_STREQ(name, "") << field;
        EXPECT_EQ(length, 0) << field;
    }
    char label[64] = {};
    SQLColAttribute(s, 1, SQL_DESC_LABEL, label, sizeof label, nullptr, nullptr);
    // Lower case although the query says Alias: PostgreSQL folds unquoted names.
    EXPECT_STREQ(label, "alias");
}

TEST_F(Driver, ErrorsComeAsSqlServerGivesThem) {
    struct Case {
        // A null `message` leaves the wording open, and then only the prefix is compared.
        const char* sql;
        const char* state;
        SQLINTEGER native;
        const char* message;
    };
    // The duplicate key is made within one INSERT, so the case fails whatever the table holds and
    // leaves no row behind.
    const Case cases[] = {
        {"SELECT * FROM nosuch", "42S02", 208,
         "[Microsoft][ODBC SQL Server Driver][SQL Server]Invalid object name 'nosuch'."},
        {"INSERT INTO VoiceFileAllocation (FileName) VALUES ('dup.wav'), ('dup.wav')", "23000", 2627,
         nullptr},
        {"{call csp_BroadcastMessageDelete('DOM\\me', 'selftest', '00000000-0000-0000-0000-000000000999')}",
         "42000", 50000, nullptr},
        {"SELECT CAST('x' AS uuid)", "22018", 8169, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        SQLHSTMT s = statement();
        EXPECT_EQ(run(s, c.sql), SQL_ERROR);
        const Diag d = diag(SQL_HANDLE_STMT, s);
        EXPECT_EQ(d.state, c.state);
        EXPECT_EQ(d.native, c.native);
        if (c.message) EXPECT_EQ(d.message, c.message);
        // The third tag, [SQL Server], marks errors that the server raised. The driver's own
        // errors, such as a busy connection or a timeout, lack it.
        EXPECT_EQ(d.message.rfind("[Microsoft][ODBC SQL Server Driver][SQL Server]", 0), 0u) << d.message;
    }
}

TEST_F(Driver, APrintComesAsSuccessWithInformation) {
    SQLHSTMT s = statement();
    EXPECT_EQ(run(s, "DO $$BEGIN RAISE NOTICE 'hello there'; END$$"), SQL_SUCCESS_WITH_INFO);
    const Diag d = diag(SQL_HANDLE_STMT, s);
    EXPECT_EQ(d.state, "01000");
    EXPECT_EQ(d.native, 0);
    EXPECT_EQ(d.message, "[Microsoft][ODBC SQL Server Driver][SQL Server]hello there");
}

TEST_F(Driver, ALoginThatFailsSaysSoAsSqlServerDoes) {
    struct Case {
        const char* connection;
        const char* state;
        SQLINTEGER native;
        const char* message;
    };
    const Case cases[] = {
        {"Driver={SQL Server};server=;database=HalvoDb;UID=nosuchuser", "28000", 18456,
         "[Microsoft][ODBC SQL Server Driver][SQL Server]Login failed for user 'nosuchuser'."},
        {"Driver={SQL Server};server=;database=NoSuchDb", "42000", 4060,
         "[Microsoft][ODBC SQL Server Driver][SQL Server]Cannot open database \"NoSuchDb\" requested by the "
         "login. "
         "The login failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        // A separate handle for each attempt, so the fixture's connection stays open and usable by
        // TearDown.
        SQLHDBC dbc = SQL_NULL_HDBC;
        ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc)));
        EXPECT_EQ(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(const_cast<char*>(c.connection)),
                                   SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
                  SQL_ERROR);
        const Diag d = diag(SQL_HANDLE_DBC, dbc);
        EXPECT_EQ(d.state, c.state);
        EXPECT_EQ(d.native, c.native);
        EXPECT_EQ(d.message, c.message);
        // No SQLDisconnect first, since the connection was never made. The diagnostics had to be
        // copied before this, as they go with the handle.
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
}

TEST_F(Driver, AStatementOverItsTimeLimitSaysTimeoutExpired) {
    SQLHSTMT s = statement();
    // The attribute is an integer passed in the pointer argument itself: a limit of one second
    // against a sleep of five.
    SQLSetStmtAttr(s, SQL_ATTR_QUERY_TIMEOUT, reinterpret_cast<SQLPOINTER>(1), 0);
    EXPECT_EQ(run(s, "SELECT pg_sleep(5)"), SQL_ERROR);
    const Diag d = diag(SQL_HANDLE_STMT, s);
    EXPECT_EQ(d.state, "HYT00");
    EXPECT_EQ(d.message, "[Microsoft][ODBC SQL Server Driver]Timeout expired");
}

// Each block sets one fault and takes a new statement, because a statement keeps the faults in
// force when it was executed. currentFaults() notices a new file by its time or its size. The four
// texts have 21, 16, 15 and 13 bytes, so a change is seen even if the times were equal.
TEST_F(Driver, MakesTheFaultsATestAsksFor) {
    {
        faults("refuse_metadata_id=1\n");
        SQLHSTMT s = statement();
        EXPECT_EQ(SQLSetStmtAttr(s, SQL_ATTR_METADATA_ID, reinterpret_cast<SQLPOINTER>(SQL_TRUE), 0),
                  SQL_ERROR);
        EXPECT_EQ(diag(SQL_HANDLE_STMT, s).state, "HYC00");
    }
    {
        faults("dates_as_text=1\n");
        SQLHSTMT s = statement();
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT CreationDate FROM vw_BroadcastMessage")));
        SQLSMALLINT type = 0;
        SQLULEN size = 0;
        SQLDescribeCol(s, 1, nullptr, 0, nullptr, &type, &size, nullptr, nullptr);
        EXPECT_EQ(type, SQL_WVARCHAR);
        EXPECT_EQ(size, 27u);
        SQLCloseCursor(s);
        // As text in datetime2(7)'s literal form: read with SQLGetData, in pieces, and bound.
        const std::string first =
            "SELECT CreationDate FROM vw_BroadcastMessage WHERE ObjectID = "
            "'00000000-0000-0000-0000-000000000201'";
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, first)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
        EXPECT_EQ(text(s, 1), "2024-03-01 09:15:30.2500000");
        SQLCloseCursor(s);
        // Executed again because text() has already read the column to its end.
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, first)));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
        // Room for 11 characters and the NUL, so the 27 characters come as 11, 11 and 5.
        char piece[12] = {};
        SQLLEN length = 0;
        EXPECT_EQ(SQLGetData(s, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS_WITH_INFO);
        EXPECT_STREQ(piece, "2024-03-01 ");
        // The first piece reports the whole length still to be read, not the 11 characters
        // delivered.
        EXPECT_EQ(length, 27);
        EXPECT_EQ(SQLGetData(s, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS_WITH_INFO);
        EXPECT_STREQ(piece, "09:15:30.25");
        // The piece that completes the value gives SQL_SUCCESS; only a further call gives
        // SQL_NO_DATA.
        EXPECT_EQ(SQLGetData(s, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_SUCCESS);
        EXPECT_STREQ(piece, "00000");
        EXPECT_EQ(SQLGetData(s, 1, SQL_C_CHAR, piece, sizeof piece, &length), SQL_NO_DATA);
        SQLCloseCursor(s);
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, first)));
        SQLWCHAR bound[32] = {};
        SQLLEN boundLength = 0;
        SQLBindCol(s, 1, SQL_C_WCHAR, bound, sizeof bound, &boundLength);
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
        // The length is in bytes, two for each SQLWCHAR. The date, the space and the time to the
        // second fill indexes 0 to 18, so the point is at 19 and the last digit at 26.
        EXPECT_EQ(boundLength, 27 * 2);
        EXPECT_EQ(bound[19], u'.');
        EXPECT_EQ(bound[26], u'0');
        // `bound` ends with this block but the statement lives until TearDown, so the binding must
        // not stay.
        SQLFreeStmt(s, SQL_UNBIND);
        SQLCloseCursor(s);
    }
    {
        faults("short_pieces=1\n");
        SQLHSTMT s = statement();
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT 'abcdefghijklmnopqrstuvwxyz'")));
        ASSERT_TRUE(SQL_SUCCEEDED(SQLFetch(s)));
        SQLWCHAR piece[8] = {};
        SQLLEN indicator = 0;
        EXPECT_EQ(SQLGetData(s, 1, SQL_C_WCHAR, piece, sizeof piece, &indicator), SQL_SUCCESS_WITH_INFO);
        // Without the fault, 'g' would stand here and the NUL at index 7.
        EXPECT_EQ(piece[6], 0);  // six characters and the NUL, where seven would fit
        EXPECT_EQ(piece[5], u'f');
        SQLCloseCursor(s);
    }
    {
        faults("failed_row=3\n");
        SQLHSTMT s = statement();
        ASSERT_TRUE(SQL_SUCCEEDED(run(s, "SELECT Alias FROM vw_Subscriber")));
        SQLUSMALLINT statuses[4] = {};
        SQLULEN fetched = 0;
        // The row array is set after execution and before the fetch, which then brings four rows
        // in one call.
        SQLSetStmtAttr(s, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(4), 0);
        SQLSetStmtAttr(s, SQL_ATTR_ROW_STATUS_PTR, statuses, 0);
        SQLSetStmtAttr(s, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        // One bad row does not fail the fetch while others succeed: it gives information, with
        // state 01S01. The fault counts rows from 1, so row 3 is statuses[2].
        EXPECT_EQ(SQLFetch(s), SQL_SUCCESS_WITH_INFO);
        EXPECT_EQ(statuses[0], SQL_ROW_SUCCESS);
        EXPECT_EQ(statuses[2], SQL_ROW_ERROR);
        EXPECT_EQ(diag(SQL_HANDLE_STMT, s).state, "01S01");
        SQLCloseCursor(s);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Takes GoogleTest's own options out of argv first, so that argv[1] is the library.
    testing::InitGoogleTest(&argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY (with a stand-in's PG* variables set)\n", argv[0]);
        return 2;
    }
    // Made absolute so that the entry in odbcinst.ini holds whatever the working directory is.
    gLibrary = std::filesystem::absolute(argv[1]).string();
    // mkdtemp replaces the X's in place, so this must be a writable array. Each run gets its own
    // folder and cannot disturb another's faults.
    char folder[] = "/tmp/pellucid-driver-selftest-XXXXXX";
    if (!mkdtemp(folder)) return 2;
    gFolder = folder;
    // Pooling is off so that SQLDisconnect really ends the connection, on which the count of
    // living statements depends. The plain section names the library; the one in braces holds the
    // driver's options.
    std::ofstream(gFolder / "odbcinst.ini") << "[ODBC]\nPooling=No\n\n[SQL Server]\nDriver=" << gLibrary
                                            << "\n\n[{SQL Server}]\nUseDeclareFetch=1\nFetch=4096\n"
                                               "MaxVarcharSize=8000\nBoolsAsChar=0\nUseServerSidePrepare=1\n";
    // Left empty: the tests connect with Driver= and need no data source.
    std::ofstream(gFolder / "odbc.ini");
    // Must come before the first ODBC call, because the driver manager finds odbcinst.ini through
    // this variable and the driver finds `faults` through it.
    setenv("ODBCSYSINI", folder, 1);
    const int result = RUN_ALL_TESTS();
    // Only after all tests, and the result is kept aside so that the exit code is still theirs.
    std::filesystem::remove_all(gFolder);
    return result;
}
