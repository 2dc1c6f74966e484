#pragma once

#include <string>
#include <vector>

#include "platform/Value.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/Values.h"

namespace pellucid::odbc {

struct Column {
    std::string name;
    SQLSMALLINT sqlType = 0;
    SQLULEN size = 0;
    Kind kind = Kind::Text;
    // Where the column comes from, as the driver tells it (empty when it cannot, or was not asked).
    std::string baseSchema;
    std::string baseTable;
    std::string baseColumn;
};

// A whole result, row after row in one array.
struct Table {
    std::vector<Column> columns;
    std::vector<Value> cells;
    std::size_t rows = 0;
};

// Reads the statement's first result that has columns, whole, and moves past any further results. A statement
// without a result (a DELETE) gives a table without columns or rows. `withBaseNames` also asks the driver
// which table and column each result column comes from; that costs psqlODBC a catalog query, so only
// results that may be changed ask.
Table readResult(const Connection& connection, const Statement& statement, bool withBaseNames);

}  // namespace pellucid::odbc
