/*
 * Reads just enough of a query's text to name the one table behind its rows. tokens() cuts the
 * statement into views that carry their parenthesis depth, and singleTableOf() walks that list: it
 * refuses set operations, grouping and joins, finds the outer FROM, collects the dotted name and
 * checks what follows it. The views point into the caller's text, which must stay in place during
 * the call; the result holds copies. A statement that does not fit gives nullopt.
 */
#include "platform/odbc/StatementTable.h"

#include <cctype>
#include <vector>

#include "core/Text.h"

namespace pellucid::odbc {

namespace {

enum class TokenKind { Word, Quoted, Bracketed, Literal, Symbol };

struct Token {
    TokenKind kind;
    std::string_view text;
    // A parenthesis carries the depth outside it: "(a)" gives 0, 1, 0.
    int depth;  // parentheses around it
};

bool isWordChar(char c) {
    // The casts matter because isalnum is undefined for negative chars. Bytes from 0x80 up count
    // as word characters, so a UTF-8 name stays in one token.
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '@' || c == '#' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// Splits a statement into words, quoted names, literals and symbols; nullopt when a quote is not closed.
std::optional<std::vector<Token>> tokens(std::string_view s) {
    std::vector<Token> out;
    int depth = 0;
    std::size_t i = 0;
    // Finds the end of the quoted run that opens at i. A doubled closing quote stands for itself
    // and is stepped over: in "[a]]b]" the result is index 5, not 2.
    auto closing = [&](char quote) -> std::optional<std::size_t> {
        for (std::size_t j = i + 1; j < s.size(); ++j) {
            if (s[j] != quote) continue;
            if (j + 1 < s.size() && s[j + 1] == quote) {
                ++j;
                continue;
            }
            return j;
        }
        return std::nullopt;
    };
    while (i < s.size()) {
        const char c = s[i];
        if (std::isspace(static_cast<unsigned char>(c)) != 0) {
            ++i;
        } else if (s.substr(i, 2) == "--") {
            const std::size_t end = s.find('\n', i);
            i = end == std::string_view::npos ? s.size() : end;
        } else if (s.substr(i, 2) == "/*") {
            const std::size_t end = s.find("*/", i + 2);
            if (end == std::string_view::npos) return std::nullopt;
            i = end + 2;
        } else if (c == '"' || c == '\'' || c == '[') {
            const auto end = closing(c == '[' ? ']' : c);
            if (!end) return std::nullopt;
            const TokenKind kind = c == '"'   ? TokenKind::Quoted
                                   : c == '[' ? TokenKind::Bracketed
                                              : TokenKind::Literal;
            // The text keeps its quotes; identifier() relies on that when it strips one character
            // from each end.
            out.push_back({kind, s.substr(i, *end + 1 - i), depth});
            i = *end + 1;
        } else if (isWordChar(c)) {
            std::size_t j = i;
            while (j < s.size() && isWordChar(s[j])) ++j;
            out.push_back({TokenKind::Word, s.substr(i, j - i), depth});
            i = j;
        } else {
            if (c == ')') --depth;
            out.push_back({TokenKind::Symbol, s.substr(i, 1), depth});
            if (c == '(') ++depth;
            ++i;
        }
    }
    return out;
}

// Only unquoted words match, so a column named [FROM] is not taken for the keyword.
bool isWord(const Token& token, std::string_view word) {
    return token.kind == TokenKind::Word && equalsIgnoringCase(token.text, word);
}

// A name part as catalog functions take identifiers: unquoted as written, quoted ones in double quotes.
std::string identifier(const Token& token) {
    if (token.kind == TokenKind::Word) return std::string(token.text);
    std::string inner(token.text.substr(1, token.text.size() - 2));
    const char quote = token.kind == TokenKind::Bracketed ? ']' : '"';
    std::string out = "\"";
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Undoubles the source's own quote, then the next line doubles any double quote for the
        // output: [a]]b] becomes "a]b", and [a"b] becomes "a""b".
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
        if (inner[i] == '"') out += '"';
        out += inner[i];
    }
    return out + "\"";
}

bool isNamePart(const Token& token) {
    return token.kind == TokenKind::Word || token.kind == TokenKind::Quoted ||
           token.kind == TokenKind::Bracketed;
}

}  // namespace

std::optional<StatementTable> singleTableOf(std::string_view statement) {
    const auto list = tokens(statement);
    if (!list || list->empty() || !isWord(list->front(), "SELECT")) return std::nullopt;
    const std::vector<Token>& t = *list;
    // This scan covers the whole statement because the final check stops at WHERE or ORDER and
    // would miss a later UNION. Deeper tokens are ignored, so a sub-query in WHERE may use these
    // words.
    for (const Token& token : t)
        if (token.depth == 0 &&
            (isWord(token, "UNION") || isWord(token, "EXCEPT") || isWord(token, "INTERSECT") ||
             isWord(token, "GROUP") || isWord(token, "JOIN")))
            return std::nullopt;

    std::size_t i = 0;
    while (i < t.size() && !(t[i].depth == 0 && isWord(t[i], "FROM"))) ++i;
    // Steps past FROM; without a FROM, i is already at the end and this returns too.
    if (++i >= t.size()) return std::nullopt;

    // schema.table, or table alone (a leading database part is kept in the text only).
    std::vector<const Token*> parts;
    const std::size_t first = i;
    while (i < t.size() && isNamePart(t[i])) {
        parts.push_back(&t[i++]);
        if (i < t.size() && t[i].kind == TokenKind::Symbol && t[i].text == ".") {
            ++i;
            continue;
        }
        break;
    }
    if (parts.empty() || parts.size() > 3 || isWord(*parts.back(), "WHERE")) return std::nullopt;
    const Token& last = t[i - 1];
    StatementTable result;
    // Pointer differences work because each token views the statement itself. The slice keeps the
    // spacing and quotes between the first and last token.
    result.text = std::string(statement.substr(
        static_cast<std::size_t>(t[first].text.data() - statement.data()),
        static_cast<std::size_t>(last.text.data() + last.text.size() - t[first].text.data())));
    result.table = identifier(*parts.back());
    // For db.dbo.Orders the schema is dbo and the table Orders, while db stays in the text alone.
    if (parts.size() >= 2) result.schema = identifier(*parts[parts.size() - 2]);

    // An optional alias, then the end of the statement.
    if (i < t.size() && isWord(t[i], "AS")) ++i;
    // WHERE and ORDER must not be skipped as an alias, or the check below would miss them. For
    // "FROM a, b" the comma stops here and the query is refused.
    if (i < t.size() && t[i].kind == TokenKind::Word && !isWord(t[i], "WHERE") && !isWord(t[i], "ORDER")) ++i;
    if (i == t.size() || isWord(t[i], "WHERE") || isWord(t[i], "ORDER") ||
        (t[i].kind == TokenKind::Symbol && t[i].text == ";"))
        return result;
    return std::nullopt;
}

}  // namespace pellucid::odbc
