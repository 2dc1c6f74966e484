/*
 * Runs SQL statements and stored procedures over ODBC and keeps what they return in memory. A
 * Recordset's Open fills a table, and moving, counting and reading fields then use that table
 * alone; Delete goes back to the server with a statement built from the current row's values. A
 * Command first reads the procedure's parameters from the server, then takes values for them and
 * calls it. Work on the server goes through aside, which serves the caller's window meanwhile, so
 * each piece of work owns copies of what it needs and its results are taken over after the wait.
 */
#include "platform/Database.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "core/Failure.h"
#include "core/Text.h"
#include "platform/EventPacer.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/ResultReader.h"
#include "platform/odbc/Running.h"
#include "platform/odbc/StatementTable.h"
#include "platform/odbc/Values.h"

namespace pellucid {

namespace {

// Failures the layer raises itself carry the numbers and texts that the program's error reports have
// always shown for them.
[[noreturn]] void closedFailure() {
    throw Failure(3704, "Operation is not allowed when the object is closed.");
}
[[noreturn]] void openFailure() { throw Failure(3705, "Operation is not allowed when the object is open."); }
[[noreturn]] void noCurrentRecord() {
    throw Failure(
        3021,
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires "
        "a current record.");
}
[[noreturn]] void itemNotFound() {
    throw Failure(3265,
                  "Item cannot be found in the collection corresponding to the requested name or ordinal.");
}
[[noreturn]] void readOnlyFailure() {
    throw Failure(
        3251,
        "Current Recordset does not support updating. This may be a limitation of the provider, or of the "
        "selected locktype.");
}
[[noreturn]] void rowNotLocated() {
    throw Failure(
        -2147217864,
        "Row cannot be located for updating. Some values may have been changed since it was last read.");
}
[[noreturn]] void noBaseTable() {
    throw Failure(-2147467259, "Insufficient base table information for updating or refreshing.");
}
[[noreturn]] void keyInsufficient() {
    throw Failure(
        -2147467259,
        "Key column information is insufficient or incorrect. Too many rows were affected by update.");
}

// Wraps a name in the driver's quote mark and doubles such a mark inside it, so that the name
// cannot end early: with " as the mark, a"b becomes "a""b". An empty mark gives the name back
// unchanged.
std::string quoted(const std::string& name, const std::string& quote) {
    if (quote.empty()) return name;
    std::string out = quote;
    for (char c : name) {
        out += c;
        if (std::string(1, c) == quote) out += c;
    }
    return out + quote;
}

// How one row is found again for deleting it.
struct DeleteTarget {
    // How one row of several that match is deleted alone: SQL Server's DELETE TOP (1), or, on a server
    // without such a form, a transaction undone when more than one went.
    enum class Dialect { SqlServer, Other };
    std::string table;                 // as it goes into the statement
    std::vector<std::size_t> key;      // result columns of the primary key, when the result holds all of them
    std::vector<std::size_t> compare;  // otherwise every result column of the table that can be compared
    // The quoted name of each result column, in the order of the result, so the positions in key
    // and compare index it directly.
    std::vector<std::string> columnSql;
    Dialect dialect = Dialect::Other;
};

// The columns of a table's primary key, in key order. `identifiers`: the names are written as in a statement
// (unquoted ones match whatever their case), else they are the exact names.
std::vector<std::string> primaryKey(const odbc::Connection& connection, const std::string& schema,
                                    const std::string& table, bool identifiers) {
    auto run = [&](const odbc::Statement& statement, bool asIdentifiers) {
        // Names taken from a statement go as written when the catalog call reads them as
        // identifiers, and are turned into plain names when it does not. Exact names go unchanged
        // either way.
        auto plain = [&](const std::string& name) {
            return asIdentifiers || !identifiers ? name : odbc::plainName(connection, name);
        };
        odbc::WideText schemaText = odbc::wide(plain(schema));
        odbc::WideText tableText = odbc::wide(plain(table));
        statement.aboutToSend();
        // A missing schema goes as a null pointer and not as empty text, which ODBC reads as a
        // request for tables that have no schema.
        statement.check(SQLPrimaryKeysW(statement.handle(), nullptr, 0,
                                        schema.empty() ? nullptr : schemaText.data(),
                                        schema.empty() ? 0 : SQL_NTS, tableText.data(), SQL_NTS));
    };
    std::unique_ptr<odbc::Statement> owned;
    if (identifiers) {
        owned = odbc::catalogQuery(connection, run);
    } else {
        owned = std::make_unique<odbc::Statement>(connection);
        run(*owned, false);
    }
    const odbc::Statement& statement = *owned;
    std::vector<std::pair<SQLSMALLINT, std::string>> columns;
    for (;;) {
        const SQLRETURN rc = SQLFetch(statement.handle());
        if (rc == SQL_NO_DATA) break;
        statement.check(rc);
        SQLWCHAR name[256] = {};
        SQLLEN length = 0;
        SQLSMALLINT sequence = 0;
        SQLLEN ignored = 0;
        // Column 4 of this catalog result is the key column's name and column 5 its place in the
        // key. They are read in rising order because some drivers allow SQLGetData no other.
        statement.check(SQLGetData(statement.handle(), 4, SQL_C_WCHAR, name, sizeof name, &length));
        statement.check(SQLGetData(statement.handle(), 5, SQL_C_SSHORT, &sequence, 0, &ignored));
        // The length is in bytes and tells the full length even when the name was cut, so it is
        // divided by the character size and capped at 255, the buffer less its terminator. With
        // two-byte characters, 20 bytes give 10 characters. A null name has a negative length and
        // is skipped.
        if (length > 0)
            columns.emplace_back(
                sequence, odbc::narrow(name, std::min<std::size_t>(
                                                 static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255)));
    }
    // The pairs sort by place in the key first, so B at place 2 and A at place 1 come out as A, B.
    std::sort(columns.begin(), columns.end());
    std::vector<std::string> out;
    for (auto& column : columns) out.push_back(std::move(column.second));
    return out;
}

// Works out which table a row is deleted from and which columns find it again. The primary key is
// preferred; without a usable one, the table's comparable columns stand in for it. Throws when the
// columns come from several tables, when neither the driver nor the statement names a single
// table, or when no column is left to compare.
DeleteTarget resolveTarget(const odbc::Connection& connection, const std::vector<odbc::Column>& columns,
                           const std::string& statement) {
    DeleteTarget target;
    const std::string quote = connection.identifierQuote();
    const std::string dbms = connection.dbmsName();
    target.dialect = dbms.find("SQL Server") != std::string::npos ? DeleteTarget::Dialect::SqlServer
                                                                  : DeleteTarget::Dialect::Other;

    // The table: as the driver names it when every column that it places comes from the same one, else as
    // the statement names it.
    std::string baseSchema;
    std::string baseTable;
    bool oneTable = true;
    for (const odbc::Column& column : columns) {
        // A column that the driver does not place, such as an expression, says nothing about the
        // table and does not count against oneTable.
        if (column.baseTable.empty()) continue;
        if (baseTable.empty()) {
            baseTable = column.baseTable;
            baseSchema = column.baseSchema;
        } else if (column.baseTable != baseTable || column.baseSchema != baseSchema) {
            oneTable = false;
        }
    }
    std::vector<std::string> key;
    if (!baseTable.empty() && oneTable) {
        target.table = (baseSchema.empty() ? "" : quoted(baseSchema, quote) + ".") + quoted(baseTable, quote);
        key = primaryKey(connection, baseSchema, baseTable, false);
    } else if (baseTable.empty()) {
        const auto named = odbc::singleTableOf(statement);
        if (!named) noBaseTable();
        target.table = named->text;
        key = primaryKey(connection, named->schema, named->table, true);
    } else {
        // The driver named more than one table, so there is no single one to delete from.
        noBaseTable();
    }

    const bool placed = !baseTable.empty();
    // When the driver places no column, all of them count as the table's own. When it does, a
    // column must name both this table and a base column, which keeps expressions out of the WHERE
    // clause.
    auto belongs = [&](const odbc::Column& column) {
        return !placed || (column.baseTable == baseTable && !column.baseColumn.empty());
    };
    // The WHERE clause needs the table's name for a column, not the result's: for SELECT Id AS
    // Number the driver's base name Id is used when it gives one.
    auto nameOf = [&](const odbc::Column& column) {
        return column.baseColumn.empty() ? column.name : column.baseColumn;
    };
    for (const odbc::Column& column : columns) target.columnSql.push_back(quoted(nameOf(column), quote));

    // Each part of the key takes the first result column that stands for it, so a column selected
    // twice is compared once.
    for (const std::string& part : key) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (belongs(columns[c]) && equalsIgnoringCase(nameOf(columns[c]), part)) {
                target.key.push_back(c);
                break;
            }
        }
    }
    // Part of a key may match several rows, so the key is used whole or not at all. With a key of
    // A and B and a result that holds only A, the key list is emptied and the row is found by its
    // comparable columns instead.
    if (key.empty() || target.key.size() != key.size()) {
        target.key.clear();
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const SQLSMALLINT type = columns[c].sqlType;
            const bool binary = type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
            if (belongs(columns[c]) && !binary) target.compare.push_back(c);
        }
        // A result with nothing but binary columns ends here: a DELETE without a condition must
        // not be built.
        if (target.compare.empty()) noBaseTable();
    }
    return target;
}

// Who serves the window while work on the server runs aside, and on which thread.
struct WindowWaiter {
    // Guards the two fields below, which one thread may set while another reads them.
    std::mutex mutex;
    Person* person = nullptr;
    std::thread::id thread;
};

WindowWaiter& windowWaiter() {
    static WindowWaiter waiter;
    return waiter;
}

// What the calling thread does while it waits on the server: the pacer's events when one is given, else the
// window's events when it is the window's thread, else nothing.
std::function<void()> meanwhileFor(EventPacer* pacer) {
    if (pacer) return [pacer] { pacer->now(); };
    WindowWaiter& waiter = windowWaiter();
    // The lock covers only the reading of the two fields. The function returned below runs without
    // it, because an event that called letEventsRunWhileWaiting would otherwise lock the same
    // mutex twice on one thread. The person must therefore stay alive until the wait is over.
    std::lock_guard<std::mutex> lock(waiter.mutex);
    if (!waiter.person || waiter.thread != std::this_thread::get_id()) return {};
    Person* person = waiter.person;
    return [person] { person->letEventsRun(); };
}

// Runs work on the server aside (see odbc::runAside) while the caller's window is served; `change` says
// what the work changes on the server, empty when it only reads.
void aside(std::function<void()> work, EventPacer* pacer = nullptr,
           std::shared_ptr<odbc::Errand>* running = nullptr, std::string change = {}) {
    // Through `running`, when it is given, the caller can reach the work while it is under way;
    // Recordset::Cancel depends on that.
    odbc::runAside(std::move(work), meanwhileFor(pacer), EventPacer::kInterval, running, std::move(change));
}

// A value as the run log names it.
std::string loggedValue(const Value& value) {
    // Text is put in quotes so that '5' can be told from the number 5; a date and time goes as its
    // seconds since 1970.
    if (isNull(value)) return "Null";
    if (const auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
    if (const auto* number = std::get_if<std::int64_t>(&value)) return std::to_string(*number);
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "True" : "False";
    if (const auto* stamp = std::get_if<DateTime>(&value)) return std::to_string(stamp->secondsSince1970());
    if (const auto* real = std::get_if<double>(&value)) return std::to_string(*real);
    return "?";
}

// A statement with its values, as the run log names a change.
std::string changeOf(const std::string& statement, const std::vector<Value>& values) {
    // Values follow the statement in marker order: "DELETE FROM T WHERE A = ? AND B = ?" with 7
    // and x becomes the same text followed by " with 7, 'x'". Without values the statement stands
    // alone.
    std::string out = statement;
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i == 0 ? " with " : ", ") + loggedValue(values[i]);
    return out;
}

// Whether a statement only reads.
bool onlyReads(const std::string& statement) {
    // Leading blanks and opening brackets are skipped, so "(select 1)" counts as a read. A
    // statement that begins with another word, WITH for example, is named as a change even if it
    // only reads. For blank text the search gives npos, which has to be tested before substr,
    // since substr would throw on it.
    std::size_t start = statement.find_first_not_of(" \t\r\n(");
    return start != std::string::npos && equalsIgnoringCase(statement.substr(start, 6), "SELECT");
}

}  // namespace

struct Recordset::Impl {
    bool open = false;
    odbc::Table table;
    // Runs from 0 to table.rows(); the value table.rows() itself means past the last row, so an
    // empty result starts there.
    std::size_t position = 0;
    LockType lock = LockType::ReadOnly;
    std::string statement;
    std::string connectionString;
    // Found by the first Delete and kept for later ones on the same result. It holds column
    // positions of that result, so Open and Close discard it.
    std::optional<DeleteTarget> target;
    // Borrowed, not owned: it has to outlive the Open and Delete calls that use it.
    EventPacer* pacer = nullptr;
    std::shared_ptr<odbc::Errand> running;  // the work on the server that Open or Delete waits for now

    void requireOpen() const {
        if (!open) closedFailure();
    }
    void requireCurrent() const {
        // Asked first so that a closed recordset reports 3704 and not a missing current record.
        requireOpen();
        if (position >= table.rows()) noCurrentRecord();
    }
    // Names asked for before, as they were written, with their columns: a walk asks for the same few names
    // on every row.
    mutable std::vector<std::pair<std::string, std::size_t>> asked;

    // Looks for the exact spelling among the names asked before, then searches the columns without
    // regard to case; when two columns share a name, the first one wins. The remembered positions
    // belong to one result, which is why Open and Close clear them.
    std::size_t columnOf(const std::string& name) const {
        for (const auto& [text, column] : asked)
            if (text == name) return column;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (equalsIgnoringCase(table.columns[c].name, name)) {
                asked.emplace_back(name, c);
                return c;
            }
        }
        itemNotFound();
    }
    const Value& cell(std::size_t row, std::size_t column) const { return table.at(row, column); }
};

namespace {

// Tells whether the WHERE clause still finds a row after a delete whose count was not 1. One fetch
// settles it, so the rest of the result is not read.
bool anyRowMatches(const odbc::Connection& connection, const std::string& table, const std::string& where,
                   const std::vector<Value>& values) {
    odbc::Statement look(connection);
    odbc::ParameterSet parameters;
    for (std::size_t i = 0; i < values.size(); ++i)
        parameters.bind(look, static_cast<SQLUSMALLINT>(i + 1), values[i]);
    look.execute("SELECT 1 FROM " + table + " WHERE " + where);
    const SQLRETURN rc = SQLFetch(look.handle());
    if (rc == SQL_NO_DATA) return false;
    look.check(rc);
    return true;
}

// Deletes one row of a result from its table, found as DeleteTarget says; returns how many rows the server
// deleted. `row` holds the row's values, one a column.
long deleteRow(odbc::Connection& connection, const std::vector<odbc::Column>& columns,
               const std::vector<Value>& row, const std::string& statement,
               std::optional<DeleteTarget>& target) {
    // The first delete on a result pays for the catalog lookup; a target that is already filled in
    // is used as it is.
    if (!target) target = resolveTarget(connection, columns, statement);
    const bool byKey = !target->key.empty();
    const std::vector<std::size_t>& compared = byKey ? target->key : target->compare;

    // Condition and values grow together and must stay in the same order, since markers are
    // matched by position. Columns A and B holding 7 and null give "A = ? AND B IS NULL" with 7 as
    // the only value.
    std::string where;
    std::vector<Value> values;
    for (std::size_t c : compared) {
        const Value& value = row[c];
        const std::string& name = target->columnSql[c];
        if (!where.empty()) where += " AND ";
        // In SQL a comparison with null is not true even for null, so a null needs IS NULL; it
        // takes no marker and adds no value.
        if (isNull(value)) {
            where += name + " IS NULL";
        } else if (const auto* stamp = std::get_if<DateTime>(&value); stamp && !byKey) {
            // The value was read without its fraction of a second.
            where += name + " >= ? AND " + name + " < ?";
            // A value read as 12:00:05 becomes the range from 12:00:05 up to but not including
            // 12:00:06, so a stored 12:00:05.437 is still found.
            values.emplace_back(*stamp);
            values.emplace_back(DateTime::fromSecondsSince1970(stamp->secondsSince1970() + 1));
        } else {
            where += name + " = ?";
            values.push_back(value);
        }
    }

    std::string sql;
    // A whole key matches at most one row, so the plain DELETE is enough there. Without a key,
    // duplicate rows may match together and the statement itself has to be limited where the
    // server can do that.
    const bool oneRowForm = !byKey && target->dialect == DeleteTarget::Dialect::SqlServer;
    if (oneRowForm)
        sql = "DELETE TOP (1) FROM " + target->table + " WHERE " + where;
    else
        sql = "DELETE FROM " + target->table + " WHERE " + where;

    // Without a key, and with no way to say "one row" to this server, a transaction undoes a delete that
    // would take more than the current row.
    const bool guarded = !byKey && !oneRowForm;
    if (guarded) connection.setAutoCommit(false);
    // Undoes the delete and turns automatic commit back on when something below throws before the
    // commit has gone through. Failures in here are swallowed, because an exception that left the
    // destructor during unwinding would end the program.
    struct Restore {
        odbc::Connection& connection;
        bool active;
        ~Restore() {
            if (!active) return;
            try {
                connection.endTransaction(false);
                connection.setAutoCommit(true);
            } catch (...) {
            }
        }
    } restore{connection, guarded};

    // Declared after restore, so the statement is destroyed before a rollback runs.
    odbc::Statement run(connection);
    odbc::ParameterSet parameters;
    for (std::size_t i = 0; i < values.size(); ++i)
        parameters.bind(run, static_cast<SQLUSMALLINT>(i + 1), values[i]);
    run.execute(sql);
    long affected = run.rowCount();
    if (guarded) {
        // Two identical rows in a table without a key give 2 here: the throw leaves restore
        // active, the transaction is rolled back and both rows stay.
        if (affected > 1) keyInsufficient();
        // The guard is switched off only after the commit has succeeded, so a commit that fails is
        // still followed by a rollback. Once it has succeeded there is nothing left to undo.
        connection.endTransaction(true);
        restore.active = false;
        connection.setAutoCommit(true);
    }
    // A trigger that deletes the row its own way, or counts its own statements, makes the count say
    // otherwise than what happened: the row is gone when nothing matches it any more.
    if (affected != 1) affected = anyRowMatches(connection, target->table, where, values) ? 0 : 1;
    // By now this is 1 or 0, and Delete turns the 0 into a failure.
    return affected;
}

}  // namespace

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;
// A recordset that was moved from has no Impl any more: it may be destroyed or assigned to, but
// its other methods must not be called.
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

// Runs the statement and takes its result into memory, which is why the cursor type is not used.
// The recordset's own fields are replaced only after the wait has ended without a failure, so an
// Open that throws leaves it closed. The caller must close an earlier result first.
void Recordset::Open(const std::string& statement, const std::string& connectionString, CursorType,
                     LockType lock, const std::vector<Value>& parameters) {
    if (impl_->open) openFailure();
    // Everything the work touches is its own: the caller may stop waiting for it (cancelled, or the server
    // over its limit) while it still runs.
    struct Work {
        std::string statement;
        std::string connectionString;
        std::vector<Value> parameters;
        // True for a lock other than ReadOnly. The base names serve to find the table for Delete,
        // which refuses a read-only recordset before it would need them.
        bool withBaseNames;
        odbc::Table table;
    };
    auto work =
        std::make_shared<Work>(Work{statement, connectionString, parameters, lock != LockType::ReadOnly, {}});
    aside(
        [work] {
            std::unique_ptr<odbc::Connection> connection;
            work->table = odbc::use(connection, work->connectionString, [&](odbc::Connection& c) {
                odbc::Statement run(c);
                odbc::ParameterSet bound;
                for (std::size_t i = 0; i < work->parameters.size(); ++i)
                    bound.bind(run, static_cast<SQLUSMALLINT>(i + 1), work->parameters[i]);
                run.execute(work->statement);
                return odbc::readResult(c, run, work->withBaseNames, [] { odbc::rowRead(); });
            });
        },
        impl_->pacer, &impl_->running,
        onlyReads(statement) ? std::string() : changeOf(statement, parameters));
    impl_->table = std::move(work->table);
    impl_->asked.clear();
    impl_->position = 0;
    impl_->lock = lock;
    impl_->statement = statement;
    impl_->connectionString = connectionString;
    impl_->target.reset();
    // A statement that yields no result (a DELETE) leaves the recordset closed, ready to open the next one.
    impl_->open = !impl_->table.columns.empty();
}

// Null goes back to the window's own events, as meanwhileFor chooses them.
void Recordset::letEventsRunWith(EventPacer* pacer) { impl_->pacer = pacer; }

bool Recordset::IsOpen() const { return impl_->open; }

// Open and Delete do not return while they wait, so this call comes from an event served during
// the wait or from another thread.
void Recordset::Cancel() { odbc::cancel(impl_->running); }

void setDatabaseLimits(const DatabaseLimits& limits) {
    // Filled by position: the login limit first, then the statement limit, both in seconds.
    odbc::setLimits({limits.loginSeconds, limits.statementSeconds});
}

DatabaseLimits databaseLimits() {
    const odbc::Limits limits = odbc::limits();
    return {limits.login, limits.statement};
}

void cancelRunningStatements(std::chrono::steady_clock::time_point waitUntil) {
    odbc::cancelAll();
    // The cancels go from threads of their own; the program that ends gives them a moment to reach the
    // server, and does not wait for a server that does not answer.
    const auto left = waitUntil - std::chrono::steady_clock::now();
    // When the moment has already passed, the cancels have still been asked for and only the wait
    // is left out. The cast drops fractions, so 2.9 milliseconds left become a wait of 2.
    if (left > std::chrono::steady_clock::duration::zero())
        odbc::cancelsSent(std::chrono::duration_cast<std::chrono::milliseconds>(left));
}

void whenGivenUpChangesComplete(std::function<void()> wake) {
    odbc::whenGivenUpChangesComplete(std::move(wake));
}

std::vector<std::string> givenUpChangesCompleted() { return odbc::givenUpChangesCompleted(); }

// Names the person whose events are served while the calling thread waits on the server, and
// returns the one named before so that the caller can put it back. It has to be called on the
// window's own thread, because that thread is remembered and waits on other threads do not serve
// the window. Null switches the serving off.
Person* letEventsRunWhileWaiting(Person* person) {
    WindowWaiter& waiter = windowWaiter();
    std::lock_guard<std::mutex> lock(waiter.mutex);
    Person* previous = waiter.person;
    waiter.person = person;
    waiter.thread = std::this_thread::get_id();
    return previous;
}

// Counts the rows held in memory and asks the server nothing, so rows added there since Open do
// not show.
long Recordset::RecordCount() const {
    impl_->requireOpen();
    return static_cast<long>(impl_->table.rows());
}

bool Recordset::Eof() const {
    impl_->requireOpen();
    return impl_->position >= impl_->table.rows();
}

// Throws 3021 on an empty result, so a caller that may have one asks RecordCount or Eof first.
void Recordset::MoveFirst() {
    impl_->requireOpen();
    if (impl_->table.rows() == 0) noCurrentRecord();
    impl_->position = 0;
}

// May step once past the last row, which is what makes Eof true; another step from there throws
// 3021. With two rows the position goes 0, 1, 2.
void Recordset::MoveNext() {
    impl_->requireCurrent();
    ++impl_->position;
}

// FieldValue hands over a copy, so its text can be moved out without touching the table. Null
// comes back as empty text and is not passed to textOf.
std::string Recordset::FieldText(const std::string& name, const RegionalSettings& regional) const {
    Value value = FieldValue(name);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return isNull(value) ? std::string() : textOf(value, regional);
}

Value Recordset::FieldValue(const std::string& name) const {
    impl_->requireOpen();
    // The name is looked up before the row is checked, so a wrong name reports 3265 even past the
    // last row.
    const std::size_t column = impl_->columnOf(name);
    impl_->requireCurrent();
    return impl_->table.copyAt(impl_->position, column);
}

// Returns a reference into the table, which saves the copy that FieldValue makes. It must not be
// kept across Delete, Close or the next Open, since they change or replace the table.
const Value& Recordset::Field(const std::string& name) const {
    impl_->requireOpen();
    const std::size_t column = impl_->columnOf(name);
    impl_->requireCurrent();
    return impl_->cell(impl_->position, column);
}

// Deletes the current row on the server first and in memory only when that succeeded. The position
// itself does not move, so once the row is erased the one after it is current: a loop that deletes
// every row must not call MoveNext as well.
void Recordset::Delete() {
    impl_->requireOpen();
    if (impl_->lock == LockType::ReadOnly) readOnlyFailure();
    impl_->requireCurrent();
    struct Work {
        std::string connectionString;
        std::string statement;
        std::vector<odbc::Column> columns;
        std::vector<Value> row;
        std::optional<DeleteTarget> target;
        long affected = 0;
    };
    auto work = std::make_shared<Work>();
    work->connectionString = impl_->connectionString;
    work->statement = impl_->statement;
    work->columns = impl_->table.columns;
    for (std::size_t c = 0; c < work->columns.size(); ++c)
        work->row.push_back(impl_->table.copyAt(impl_->position, c));
    // Goes in as a copy, like the rest, because the work may outlast this call; it is empty before
    // the first Delete on a result.
    work->target = impl_->target;
    aside(
        [work] {
            std::unique_ptr<odbc::Connection> connection;
            work->affected = odbc::use(connection, work->connectionString, [&](odbc::Connection& c) {
                return deleteRow(c, work->columns, work->row, work->statement, work->target);
            });
        },
        impl_->pacer, &impl_->running, "the deletion of a row of " + changeOf(work->statement, work->row));
    // Taken back before the check below, so the table and key found now serve the next Delete even
    // when this one throws.
    impl_->target = work->target;
    // The throw comes before eraseRow, so a row that the server did not delete stays in memory.
    if (work->affected == 0) rowNotLocated();
    impl_->table.eraseRow(impl_->position);
}

// Throws 3704 when nothing is open, so code that cannot know the state has to catch that. The
// lock, statement and connection string stay behind until the next Open overwrites them.
void Recordset::Close() {
    impl_->requireOpen();
    impl_->open = false;
    impl_->table = {};
    impl_->asked.clear();
    impl_->target.reset();
}

std::size_t Recordset::FieldCount() const {
    impl_->requireOpen();
    return impl_->table.columns.size();
}

// Columns count from 0. The reference points into the table and ends with it at Close.
const std::string& Recordset::FieldName(std::size_t column) const {
    impl_->requireOpen();
    if (column >= impl_->table.columns.size()) itemNotFound();
    return impl_->table.columns[column].name;
}

// Reads a row by its number, counted from 0, without moving the current one. The column is checked
// before the row, so when both are out of range the failure is 3265.
const Value& Recordset::ValueAt(std::size_t row, std::size_t column) const {
    impl_->requireOpen();
    if (column >= impl_->table.columns.size()) itemNotFound();
    if (row >= impl_->table.rows()) noCurrentRecord();
    return impl_->cell(row, column);
}

std::string Recordset::TextAt(std::size_t row, std::size_t column, const RegionalSettings& regional) const {
    impl_->requireOpen();
    if (column >= impl_->table.columns.size()) itemNotFound();
    if (row >= impl_->table.rows()) noCurrentRecord();
    // This copy belongs to the call, so the text can be moved out of it while the table keeps its
    // own.
    Value value = impl_->table.copyAt(row, column);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return isNull(value) ? std::string() : textOf(value, regional);
}

// Holds the procedure's parameters between the calls of a Command. The list is empty until
// ensureDescribed has filled it from the server; SetParameter then marks entries as given, and
// Execute replaces the list with one that carries the output values.
struct Command::Impl {
    struct Parameter {
        std::string name;
        SQLSMALLINT direction = SQL_PARAM_INPUT;
        SQLSMALLINT dataType = 0;
        SQLULEN size = 0;
        // Set by SetParameter. An input parameter that was not given is left out of the call.
        bool given = false;
        // Counts only when the parameter was given; otherwise dataType, as the server reported it,
        // decides.
        ParameterType type = ParameterType::VarChar;
        Value value;
    };

    std::string connectionString;
    std::string procedure;
    bool described = false;
    std::vector<Parameter> parameters;

    // Ignores case but wants the name as the server reports it, including a leading @ where the
    // server has one.
    Parameter& find(const std::string& name) {
        for (Parameter& parameter : parameters)
            if (equalsIgnoringCase(parameter.name, name)) return parameter;
        itemNotFound();
    }

    // Reads the procedure's parameters from the server: name, direction and type, without the return value
    // and result columns.
    static std::vector<Parameter> describe(const odbc::Connection& c, const std::string& procedure) {
        std::string schema;
        std::string name = procedure;
        // The last dot divides the text: dbo.GetList gives the schema dbo and the name GetList.
        // Without a dot the schema stays empty and is passed as null below.
        if (const auto dot = name.rfind('.'); dot != std::string::npos) {
            schema = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        // As a pattern, the name must match only itself.
        auto run = [&](const odbc::Statement& statement, bool identifiers) {
            // Identifiers go as written, while patterns are escaped: an underscore left as it is
            // would match any single character there.
            odbc::WideText schemaText =
                odbc::wide(identifiers ? schema : odbc::literalPattern(c, odbc::plainName(c, schema)));
            odbc::WideText nameText =
                odbc::wide(identifiers ? name : odbc::literalPattern(c, odbc::plainName(c, name)));
            statement.aboutToSend();
            statement.check(SQLProcedureColumnsW(
                statement.handle(), nullptr, 0, schema.empty() ? nullptr : schemaText.data(),
                schema.empty() ? 0 : SQL_NTS, nameText.data(), SQL_NTS, nullptr, 0));
        };
        const std::unique_ptr<odbc::Statement> statement = odbc::catalogQuery(c, run);
        std::vector<Parameter> list;
        for (;;) {
            const SQLRETURN rc = SQLFetch(statement->handle());
            if (rc == SQL_NO_DATA) break;
            statement->check(rc);
            SQLWCHAR text[256] = {};
            SQLLEN length = 0;
            SQLSMALLINT columnType = 0;
            SQLSMALLINT dataType = 0;
            SQLINTEGER size = 0;
            SQLLEN indicator = 0;
            // Columns 4, 5, 6 and 8 are the parameter's name, kind, data type and size, again read
            // in rising order.
            statement->check(SQLGetData(statement->handle(), 4, SQL_C_WCHAR, text, sizeof text, &length));
            statement->check(SQLGetData(statement->handle(), 5, SQL_C_SSHORT, &columnType, 0, &indicator));
            statement->check(SQLGetData(statement->handle(), 6, SQL_C_SSHORT, &dataType, 0, &indicator));
            statement->check(SQLGetData(statement->handle(), 8, SQL_C_SLONG, &size, 0, &indicator));
            // A null size becomes 0, which call takes as not known.
            if (indicator == SQL_NULL_DATA) size = 0;
            // The call text has no marker for a return value, and result columns are not
            // parameters at all, so neither may enter the list.
            if (columnType == SQL_RETURN_VALUE || columnType == SQL_RESULT_COL || length <= 0) continue;
            Parameter parameter;
            parameter.name = odbc::narrow(
                text, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255));
            // A parameter whose kind the driver does not know is treated as input.
            parameter.direction = columnType == SQL_PARAM_TYPE_UNKNOWN ? SQL_PARAM_INPUT : columnType;
            parameter.dataType = dataType;
            parameter.size = size > 0 ? static_cast<SQLULEN>(size) : 0;
            // Without a schema, procedures of the same name in two schemas can both answer; the
            // first entry for a name is kept, so that each name gets one marker.
            const bool seen = std::any_of(list.begin(), list.end(), [&](const Parameter& p) {
                return equalsIgnoringCase(p.name, parameter.name);
            });
            if (!seen) list.push_back(std::move(parameter));
        }
        return list;
    }

    // Asks the server once for each Command. The flag is set only after the list has arrived, so a
    // read that failed is tried again at the next call.
    void ensureDescribed() {
        if (described) return;
        struct Work {
            std::string connectionString;
            std::string procedure;
            std::vector<Parameter> parameters;
        };
        auto work = std::make_shared<Work>(Work{connectionString, procedure, {}});
        aside([work] {
            std::unique_ptr<odbc::Connection> connection;
            work->parameters = odbc::use(connection, work->connectionString,
                                         [&](odbc::Connection& c) { return describe(c, work->procedure); });
        });
        parameters = std::move(work->parameters);
        described = true;
    }

    // A given value goes by the type its caller named, and a parameter that was not given, such as
    // an output, by the type the server reported.
    static SQLSMALLINT sqlTypeOf(const Parameter& parameter) {
        if (!parameter.given) return parameter.dataType;
        switch (parameter.type) {
            case ParameterType::Integer:
                return SQL_INTEGER;
            case ParameterType::Date:
                return SQL_TYPE_TIMESTAMP;
            case ParameterType::Guid:  // an identifier goes as its text; both servers convert it
            case ParameterType::VarChar:
                break;
        }
        return SQL_WVARCHAR;
    }

    static void call(odbc::Connection& c, const std::string& procedure, std::vector<Parameter>& parameters) {
        // The parameters that get a marker: those given, and all that can return something, even
        // when no value was set. The pointers lead into the caller's list, which must not grow or
        // shrink until the outputs are written back.
        std::vector<Parameter*> marked;
        for (Parameter& parameter : parameters)
            if (parameter.given || parameter.direction != SQL_PARAM_INPUT) marked.push_back(&parameter);
        // Two marked parameters give "{call P(?,?)}" and none gives "{call P}", without brackets.
        std::string sql = "{call " + procedure;
        for (std::size_t i = 0; i < marked.size(); ++i) sql += i == 0 ? "(?" : ",?";
        sql += marked.empty() ? "}" : ")}";

        odbc::Statement statement(c);
        odbc::ParameterSet bound;
        SQLHDESC ipd = SQL_NULL_HDESC;
        // The implementation parameter descriptor is where ODBC keeps the names of parameters, set
        // further down.
        statement.check(SQLGetStmtAttrW(statement.handle(), SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr));
        for (std::size_t i = 0; i < marked.size(); ++i) {
            const Parameter& parameter = *marked[i];
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            constexpr std::size_t kOutputChars = 8000;
            // The size the server reported is used when it is known and below 8000: 50 gives 50,
            // while 0 and 10000 both give 8000.
            const std::size_t room =
                parameter.size > 0 && parameter.size < kOutputChars ? parameter.size : kOutputChars;
            bound.bind(statement, number, parameter.given ? parameter.value : Value{}, sqlTypeOf(parameter),
                       parameter.direction, odbc::kindOf(parameter.dataType), room);
            // Named markers: the server matches values to parameters by name, so left-out parameters keep
            // the procedure's defaults. Setting the name also marks the marker as named.
            odbc::WideText name = odbc::wide(parameter.name);
            // The descriptor's own handle is passed because the details of a failure here are
            // recorded on it and not on the statement.
            odbc::check(
                SQLSetDescFieldW(ipd, static_cast<SQLSMALLINT>(number), SQL_DESC_NAME, name.data(), SQL_NTS),
                SQL_HANDLE_DESC, ipd);
        }
        statement.execute(sql);
        // SQL Server fills output parameters only once every result has been read.
        statement.drainResults();
        // Marker i + 1 belongs to marked[i], the same numbering as at binding. Pure inputs keep
        // the value they were sent with.
        for (std::size_t i = 0; i < marked.size(); ++i)
            if (marked[i]->direction != SQL_PARAM_INPUT)
                marked[i]->value = bound.valueOf(static_cast<SQLUSMALLINT>(i + 1));
    }
};

// Only remembers its arguments. The server is first asked by SetParameter or Execute, so a
// connection that cannot be made fails there.
Command::Command(const std::string& connectionString, const std::string& procedureName)
    : impl_(std::make_unique<Impl>()) {
    impl_->connectionString = connectionString;
    impl_->procedure = procedureName;
}

Command::~Command() = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(Command&&) noexcept = default;

// The first call reads the parameter list from the server and so may wait or fail. Setting a
// parameter again replaces its value, and a name the procedure does not have throws 3265.
void Command::SetParameter(const std::string& serverName, ParameterType type, const Value& value) {
    impl_->ensureDescribed();
    Impl::Parameter& parameter = impl_->find(serverName);
    parameter.given = true;
    parameter.type = type;
    parameter.value = value;
}

void Command::Execute() {
    impl_->ensureDescribed();
    struct Work {
        std::string connectionString;
        std::string procedure;
        std::vector<Impl::Parameter> parameters;
    };
    auto work = std::make_shared<Work>(Work{impl_->connectionString, impl_->procedure, impl_->parameters});
    // Names the change with the given values only: procedure P with A set to 1 and B set to x
    // becomes "P A=1, B='x'".
    std::string change = impl_->procedure;
    bool first = true;
    for (const Impl::Parameter& parameter : impl_->parameters) {
        if (!parameter.given) continue;
        change += (first ? " " : ", ") + parameter.name + "=" + loggedValue(parameter.value);
        first = false;
    }
    aside(
        [work] {
            std::unique_ptr<odbc::Connection> connection;
            odbc::use(connection, work->connectionString,
                      [&](odbc::Connection& c) { Impl::call(c, work->procedure, work->parameters); });
        },
        nullptr, nullptr, std::move(change));
    // Brings the output values back for Parameter to read. The given marks come along, so another
    // Execute sends those parameters again unless they are set anew.
    impl_->parameters = std::move(work->parameters);
}

// Before SetParameter or Execute the list is empty and every name throws 3265. The reference leads
// into the list, which Execute replaces, so it must not be kept across that call.
const Value& Command::Parameter(const std::string& serverName) const { return impl_->find(serverName).value; }

}  // namespace pellucid
