// psqlODBC's diagnostics as SQL Server and its legacy driver give them: the driver's message prefixes
// ("Diagnostic Messages" and "Message Text", ODBC reference: "[vendor][ODBC component][data source]"; the
// legacy driver says "[Microsoft][ODBC SQL Server Driver]" and adds "[SQL Server]" to what the server
// says), SQL Server's native error numbers and the SQLSTATEs that the driver maps them to ("Appendix A: ODBC
// Error Codes"; SQL Server's "Database Engine Events and Errors" for the numbers and texts).

#include <cstring>
#include <regex>

#include "Driver.h"

namespace standin {

namespace {

// The server's message without psqlODBC's additions ("ERROR:  ...;\nError while executing the query").
std::string serverText(std::string message) {
    for (const char* level : {"ERROR:", "FATAL:", "WARNING:", "NOTICE:", "INFO:"}) {
        if (message.rfind(level, 0) == 0) {
            message.erase(0, std::strlen(level));
            break;
        }
    }
    while (!message.empty() && message.front() == ' ') message.erase(0, 1);
    for (const char* tail : {";\nError while executing the query", ";\nError while preparing parameters",
                             ";\nError while reading"}) {
        if (const auto at = message.find(tail); at != std::string::npos) message.erase(at);
    }
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

std::string quoted(const std::string& message, const char* pattern) {
    std::smatch m;
    if (std::regex_search(message, m, std::regex(pattern)) && m.size() > 1) return m[1].str();
    return {};
}

bool contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

}  // namespace

Diagnostic fromPsqlodbc(const std::string& state, SQLINTEGER native, const std::string& message) {
    (void)native;
    const std::string text = serverText(message);
    auto server = [&](const char* sqlState, SQLINTEGER number, const std::string& said) {
        return Diagnostic{sqlState, number, std::string(kServerPrefix) + said};
    };
    auto driver = [&](const char* sqlState, const std::string& said) {
        return Diagnostic{sqlState, 0, std::string(kDriverPrefix) + said};
    };

    const bool fromServer = message.rfind("ERROR:", 0) == 0 || message.rfind("FATAL:", 0) == 0;
    // The link to the server: "Communication link failure" (08S01) when the driver finds it gone; what the
    // network layer said goes where the legacy driver's own network library speaks ("[DBNETLIB]").
    if (state.rfind("08", 0) == 0 && state != "08001" && fromServer)
        return driver("08S01", "[DBNETLIB]" + text);
    if (state == "08S01" || state == "08006" || state == "57P01" || state == "57P02" || state == "57P03" ||
        contains(text, "server closed the connection") || contains(text, "could not send data") ||
        contains(text, "could not receive data") || contains(text, "no connection to the server") ||
        contains(text, "connection is not open") || contains(text, "terminating connection"))
        return driver("08S01", "Communication link failure");
    if (state == "28P01" || state == "28000" || contains(text, "password authentication failed") ||
        (contains(text, "role \"") && contains(text, "does not exist"))) {
        const std::string user = quoted(text, "(?:user|role) \"([^\"]*)\"");
        return server("28000", 18456, "Login failed for user '" + user + "'.");
    }
    if (contains(text, "database \"") && contains(text, "does not exist"))
        return server("42000", 4060,
                      "Cannot open database \"" + quoted(text, "database \"([^\"]*)\"") +
                          "\" requested by the login. The login failed.");
    if (state == "08001" || contains(text, "could not connect to server") ||
        contains(text, "connection to server"))
        return Diagnostic{"08001", 17,
                          std::string(kDriverPrefix) +
                              "[DBNETLIB]SQL Server does not exist or access denied. "
                              "ConnectionOpen (Connect()): " +
                              text};
    if (state == "57014") {
        if (contains(text, "user request")) return driver("HY008", "Operation canceled");
        return driver("HYT00", "Timeout expired");
    }
    if (state == "42P01") {
        return server("42S02", 208, "Invalid object name '" + quoted(text, "relation \"([^\"]*)\"") + "'.");
    }
    if (state == "42703")
        return server("42S22", 207, "Invalid column name '" + quoted(text, "column \"?([^\" ]*)\"?") + "'.");
    if (state == "42702")
        return server("42000", 209,
                      "Ambiguous column name '" + quoted(text, "reference \"([^\"]*)\"") + "'.");
    if (state == "42883" && contains(text, "function"))
        return server("42000", 2812,
                      "Could not find stored procedure '" + quoted(text, "function ([A-Za-z0-9_.]*)") + "'.");
    // Errors that a procedure raises with a text of its own are RAISERROR's: error 50000, class 42000 (at
    // severity 11 to 16), the text as raised. PostgreSQL's own constraint errors have texts of their own.
    if (state == "23505" && contains(text, "duplicate key value"))
        return server("23000", 2627,
                      "Violation of UNIQUE KEY constraint '" + quoted(text, "constraint \"([^\"]*)\"") +
                          "'. Cannot insert duplicate key. " + text);
    if (state == "23503" && contains(text, "violates foreign key constraint"))
        return server("23000", 547,
                      "The statement conflicted with the REFERENCE constraint \"" +
                          quoted(text, "constraint \"([^\"]*)\"") + "\". " + text);
    if (state == "23502" && contains(text, "violates not-null constraint"))
        return server("23000", 515,
                      "Cannot insert the value NULL into column '" + quoted(text, "column \"([^\"]*)\"") +
                          "'; column does not allow nulls. " + text);
    if (state == "42501") {
        const bool routine = contains(text, "function") || contains(text, "procedure");
        const std::string object =
            quoted(text, "(?:table|view|function|procedure|relation) ([A-Za-z0-9_.\"]*)");
        return server("42000", 229,
                      std::string("The ") + (routine ? "EXECUTE" : "SELECT") +
                          " permission was denied on the object '" + object +
                          "', database 'HalvoDb', schema 'dbo'.");
    }
    if (fromServer && (state == "P0001" || state == "P0002" || state.rfind("23", 0) == 0))
        return server("42000", 50000, text);
    if (state == "40P01" || state == "40001")
        return server(
            "40001", 1205,
            "Transaction (Process ID 53) was deadlocked on lock resources with another process and has "
            "been chosen as the deadlock victim. Rerun the transaction.");
    if (state == "22P02" && contains(text, "uuid"))
        return server("22018", 8169,
                      "Conversion failed when converting from a character string to uniqueidentifier.");
    if (state == "22P02" || state == "22007" || state == "22008")
        return server("22018", 245, "Conversion failed: " + text);
    if (state == "22001") return server("22001", 8152, "String or binary data would be truncated.");
    if (state == "22012") return server("22012", 8134, "Divide by zero error encountered.");
    if (state == "42601") return server("42000", 102, "Incorrect syntax: " + text);
    // PRINT and messages of severity 10 or less: 01000, native 0.
    if (state.rfind("01", 0) == 0 || state == "00000") return server("01000", 0, text);
    // What psqlODBC says of itself (ODBC's own states) comes from the driver; other server errors keep
    // their class.
    if (fromServer) return server("42000", 50000, text);
    return Diagnostic{state, 0, std::string(kDriverPrefix) + text};
}

}  // namespace standin
