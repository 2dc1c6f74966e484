#pragma once

// The bound of the database figures: the same statements through a minimal ODBC loop of our own: execute
// (parameters bound as text), fetch every row in arrays of 256, read every column as UTF-16 text, keep
// nothing. One connection serves a whole loop: the program's own connection string unless told another.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/odbc/Odbc.h"
#include "program/Program.h"

namespace bench {

// The program's own connection string with psqlODBC in place of the "SQL Server" driver (the stand-in
// registers psqlODBC under its own name as well, with the same options).
inline constexpr const char* kPsqlOdbcDirectly = "Driver={psqlODBC};server=;database=HalvoDb";

struct RawResult {
    long rows = 0;
    std::size_t textBytes = 0;                   // UTF-8 bytes of every non-null cell's text
    std::vector<std::vector<std::string>> kept;  // the rows' texts, when asked for
};

class RawOdbc {
  public:
    explicit RawOdbc(const std::string& connectionString = pellucid::kConnectionString)
        : connection_(std::make_unique<pellucid::odbc::Connection>(connectionString)) {}

    // Runs one statement and reads its whole result; `keep` also keeps every cell's text.
    RawResult run(const std::string& sql, const std::vector<std::string>& parameters = {},
                  bool keep = false) {
        namespace odbc = pellucid::odbc;
        odbc::Statement statement(*connection_);
        std::vector<odbc::WideText> values;
        values.reserve(parameters.size());
        std::vector<SQLLEN> lengths(parameters.size(), SQL_NTS);
        for (std::size_t i = 0; i < parameters.size(); ++i) {
            values.push_back(odbc::wide(parameters[i]));
            statement.check(SQLBindParameter(statement.handle(), static_cast<SQLUSMALLINT>(i + 1),
                                             SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, values.back().size(),
                                             0, values.back().data(), 0, &lengths[i]));
        }
        statement.execute(sql);
        RawResult result;
        SQLSMALLINT columns = 0;
        statement.check(SQLNumResultCols(statement.handle(), &columns));
        if (columns <= 0) return result;
        constexpr std::size_t kRows = 256;
        constexpr std::size_t kChars = 256;
        std::vector<SQLWCHAR> text(static_cast<std::size_t>(columns) * kRows * kChars);
        std::vector<SQLLEN> indicators(static_cast<std::size_t>(columns) * kRows);
        SQLULEN fetched = 0;
        statement.setAttribute(SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN);
        statement.setAttribute(SQL_ATTR_ROW_ARRAY_SIZE, kRows);
        statement.check(SQLSetStmtAttrW(statement.handle(), SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
        for (SQLSMALLINT c = 0; c < columns; ++c)
            statement.check(SQLBindCol(statement.handle(), static_cast<SQLUSMALLINT>(c + 1), SQL_C_WCHAR,
                                       &text[static_cast<std::size_t>(c) * kRows * kChars],
                                       static_cast<SQLLEN>(kChars * sizeof(SQLWCHAR)),
                                       &indicators[static_cast<std::size_t>(c) * kRows]));
        std::string cell;
        for (;;) {
            const SQLRETURN rc = SQLFetch(statement.handle());
            if (rc == SQL_NO_DATA) break;
            statement.check(rc);
            for (std::size_t r = 0; r < fetched; ++r) {
                if (keep) result.kept.emplace_back();
                for (std::size_t c = 0; c < static_cast<std::size_t>(columns); ++c) {
                    const SQLLEN indicator = indicators[c * kRows + r];
                    cell.clear();
                    if (indicator >= 0)
                        odbc::appendNarrow(cell, &text[(c * kRows + r) * kChars],
                                           static_cast<std::size_t>(indicator) / sizeof(SQLWCHAR));
                    result.textBytes += cell.size();
                    if (keep) result.kept.back().push_back(cell);
                }
            }
            result.rows += static_cast<long>(fetched);
        }
        return result;
    }

  private:
    std::unique_ptr<pellucid::odbc::Connection> connection_;
};

}  // namespace bench
