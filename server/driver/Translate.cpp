// The T-SQL that the program sends to SQL Server, in the stand-in server's dialect (PostgreSQL). The driver
// translates the few statements whose T-SQL the stand-in's server cannot take; everything else goes as it
// is.

#include <cctype>
#include <regex>

#include "Driver.h"

namespace standin {

namespace {

std::string collapsed(std::string_view sql) {
    std::string out;
    bool space = false;
    for (char c : sql) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !out.empty();
            continue;
        }
        if (space) out += ' ';
        space = false;
        out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

}  // namespace

bool translate(std::string_view sql, Translation& out) {
    std::size_t start = 0;
    while (start < sql.size() && std::isspace(static_cast<unsigned char>(sql[start]))) ++start;
    if (start == sql.size()) return false;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(sql[start])));
    if (first == 'I') {
        // Ends whatever transaction the session holds: PostgreSQL's ROLLBACK, whose warning outside a
        // transaction ("there is no transaction in progress") SQL Server's statement does not give.
        const std::string text = collapsed(sql);
        if (text == "IF @@TRANCOUNT > 0 ROLLBACK TRANSACTION" || text == "IF @@TRANCOUNT > 0 ROLLBACK TRAN" ||
            text == "IF @@TRANCOUNT > 0 ROLLBACK") {
            out.sql = "ROLLBACK";
            out.quietWarnings = true;
            return true;
        }
        return false;
    }
    if (first == 'D') {
        // DELETE TOP (1) FROM t WHERE ...: one of the matching rows, as PostgreSQL says it (by its row
        // address). The parameter markers keep their order.
        static const std::regex top(R"(^\s*DELETE\s+TOP\s*\(\s*1\s*\)\s+FROM\s+(.+?)\s+WHERE\s+([\s\S]*)$)",
                                    std::regex::icase);
        std::match_results<std::string_view::const_iterator> m;
        if (!std::regex_match(sql.begin(), sql.end(), m, top)) return false;
        const std::string table = m[1].str();
        const std::string where = m[2].str();
        out.sql = "DELETE FROM " + table + " WHERE ctid = (SELECT ctid FROM " + table + " WHERE " + where +
                  " LIMIT 1)";
        return true;
    }
    return false;
}

bool callsProcedure(std::string_view sql) {
    std::size_t i = 0;
    while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
    if (i < sql.size() && sql[i] == '{') {
        ++i;
        while (i < sql.size() && std::isspace(static_cast<unsigned char>(sql[i]))) ++i;
        if (i < sql.size() && sql[i] == '?') return true;  // {?= call ...}
        return sql.size() - i >= 4 && std::toupper(static_cast<unsigned char>(sql[i])) == 'C' &&
               std::toupper(static_cast<unsigned char>(sql[i + 1])) == 'A';
    }
    const std::string word = collapsed(sql.substr(i, 8));
    return word.rfind("EXEC ", 0) == 0 || word.rfind("EXECUTE", 0) == 0;
}

}  // namespace standin
