#pragma once

// Time limits of logins and statements, and the statements that run now, each of which can be cancelled from
// the window's thread while another thread waits in it.

#ifdef _WIN32
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <string>

namespace pellucid::odbc {

// In seconds; 0: no limit.
struct Limits {
    unsigned long login = 15;
    unsigned long statement = 30;
};
Limits limits();
void setLimits(const Limits& limits);

// A statement handle from its allocation to its release: while it lives it can be cancelled.
void statementMade(SQLHSTMT statement);
void statementFreed(SQLHSTMT statement);

// Cancels what runs on the statement (SQLCancel), and marks it so that whatever it does next fails. Nothing
// happens to a statement that has been freed.
void cancel(SQLHSTMT statement);
// Cancels every statement that lives now.
void cancelAll();
bool cancelled(SQLHSTMT statement);

// The SQLSTATE of a statement's failure as every driver says it: a server that ends a statement itself
// ("57014", what psqlODBC reports both for a statement over its time limit and for one cancelled) is
// "HY008" (operation cancelled) when the program cancelled it, else "HYT00" (timeout expired), as SQL
// Server's drivers say.
std::string statementState(SQLHSTMT statement, const std::string& state);

}  // namespace pellucid::odbc
