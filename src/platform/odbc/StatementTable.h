#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pellucid::odbc {

// The one table that a simple query reads: SELECT ... FROM <name> [[AS] alias] followed by nothing, ";",
// WHERE or ORDER BY, with no second table, sub-query in FROM, GROUP BY or UNION.
struct StatementTable {
    std::string text;    // the name as the statement writes it, schema and quotes included
    std::string schema;  // the parts as catalog functions take identifiers: quoted ones in double quotes
    std::string table;
};

std::optional<StatementTable> singleTableOf(std::string_view statement);

}  // namespace pellucid::odbc
