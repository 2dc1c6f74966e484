/*
 * Checks singleTableOf, which takes the text of a statement and returns the one table it reads, or
 * nothing. The first test compares all three parts of the result for queries over a single table;
 * the second lists statements that must give no result.
 */
#include "platform/odbc/StatementTable.h"

#include <gtest/gtest.h>

// Finding the table a query reads, for deleting its rows where the driver does not name the base table
// (SQL Server's driver); psqlODBC names it, so the tests against the stand-in do not reach this.

namespace pellucid::odbc {
namespace {

TEST(StatementTable, ASimpleQueryNamesItsTableAsWritten) {
    struct Case {
        const char* statement;
        const char* text;
        const char* schema;
        const char* table;
    };
    // The text is the name exactly as written, while schema and table are split from it and the
    // database part of a three-part name is dropped. Bracketed names come back in double quotes
    // with the doubled bracket undone, so [a]]b] gives "a]b".
    const Case cases[] = {
        {"SELECT * FROM BroadcastMessage WHERE BroadcastMessageObjectID='00000000-0000'", "BroadcastMessage",
         "", "BroadcastMessage"},
        {"select * from dbo.BroadcastMessage", "dbo.BroadcastMessage", "dbo", "BroadcastMessage"},
        {"SELECT a FROM [My Table] t ORDER BY a", "[My Table]", "", "\"My Table\""},
        {"SELECT a FROM [a]]b] AS x;", "[a]]b]", "", "\"a]b\""},
        {"SELECT a FROM \"Odd\"\"Name\";", "\"Odd\"\"Name\"", "", "\"Odd\"\"Name\""},
        {"SELECT (SELECT max(x) FROM other) AS m FROM t", "t", "", "t"},
        {"SELECT 'FROM x, y' AS s /* FROM z */ FROM t -- FROM w\n WHERE s = 'a''b'", "t", "", "t"},
        {"SELECT * FROM HalvoDb.dbo.Subscriber WHERE x IN (SELECT y FROM z GROUP BY y)",
         "HalvoDb.dbo.Subscriber", "dbo", "Subscriber"},
    };
    for (const Case& c : cases) {
        const auto found = singleTableOf(c.statement);
        ASSERT_TRUE(found.has_value()) << c.statement;
        EXPECT_EQ(found->text, c.text) << c.statement;
        EXPECT_EQ(found->schema, c.schema) << c.statement;
        EXPECT_EQ(found->table, c.table) << c.statement;
    }
}

// GROUP BY rules a query out only at the top level; inside a subquery, as in the test above, it
// does no harm. An unclosed literal or a keyword in the table's place also gives no result.
TEST(StatementTable, QueriesOverMoreThanOneTableOrNoneHaveNoTable) {
    for (const char* statement : {
             "SELECT * FROM a, b",
             "SELECT * FROM a JOIN b ON a.x = b.x",
             "SELECT * FROM a LEFT OUTER JOIN b ON a.x = b.x",
             "SELECT * FROM (SELECT 1 AS x) s",
             "SELECT x, count(*) FROM a GROUP BY x",
             "SELECT x FROM a UNION SELECT x FROM b",
             "DELETE FROM a WHERE x = 1",
             "SELECT 1",
             "SELECT * FROM a WHERE x = 'not closed",
             "SELECT * FROM WHERE",
         })
        EXPECT_FALSE(singleTableOf(statement).has_value()) << statement;
}

}  // namespace
}  // namespace pellucid::odbc
