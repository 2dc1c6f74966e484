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
    enum class Dialect { PostgreSql, SqlServer, Other };
    std::string table;                 // as it goes into the statement
    std::vector<std::size_t> key;      // result columns of the primary key, when the result holds all of them
    std::vector<std::size_t> compare;  // otherwise every result column of the table that can be compared
    std::vector<std::string> columnSql;
    Dialect dialect = Dialect::Other;
};

// The columns of a table's primary key, in key order. `identifiers`: the names are written as in a statement
// (unquoted ones match whatever their case), else they are the exact names.
std::vector<std::string> primaryKey(const odbc::Connection& connection, const std::string& schema,
                                    const std::string& table, bool identifiers) {
    auto run = [&](const odbc::Statement& statement, bool asIdentifiers) {
        auto plain = [&](const std::string& name) {
            return asIdentifiers || !identifiers ? name : odbc::plainName(connection, name);
        };
        odbc::WideText schemaText = odbc::wide(plain(schema));
        odbc::WideText tableText = odbc::wide(plain(table));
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
        statement.check(SQLGetData(statement.handle(), 4, SQL_C_WCHAR, name, sizeof name, &length));
        statement.check(SQLGetData(statement.handle(), 5, SQL_C_SSHORT, &sequence, 0, &ignored));
        if (length > 0)
            columns.emplace_back(
                sequence, odbc::narrow(name, std::min<std::size_t>(
                                                 static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255)));
    }
    std::sort(columns.begin(), columns.end());
    std::vector<std::string> out;
    for (auto& column : columns) out.push_back(std::move(column.second));
    return out;
}

DeleteTarget resolveTarget(const odbc::Connection& connection, const odbc::Table& table,
                           const std::string& statement) {
    DeleteTarget target;
    const std::string quote = connection.identifierQuote();
    const std::string dbms = connection.dbmsName();
    target.dialect = dbms == "PostgreSQL"                           ? DeleteTarget::Dialect::PostgreSql
                     : dbms.find("SQL Server") != std::string::npos ? DeleteTarget::Dialect::SqlServer
                                                                    : DeleteTarget::Dialect::Other;

    // The table: as the driver names it when every column that it places comes from the same one, else as
    // the statement names it.
    std::string baseSchema;
    std::string baseTable;
    bool oneTable = true;
    for (const odbc::Column& column : table.columns) {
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
        noBaseTable();
    }

    const bool placed = !baseTable.empty();
    auto belongs = [&](const odbc::Column& column) {
        return !placed || (column.baseTable == baseTable && !column.baseColumn.empty());
    };
    auto nameOf = [&](const odbc::Column& column) {
        return column.baseColumn.empty() ? column.name : column.baseColumn;
    };
    for (const odbc::Column& column : table.columns)
        target.columnSql.push_back(quoted(nameOf(column), quote));

    for (const std::string& part : key) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            if (belongs(table.columns[c]) && equalsIgnoringCase(nameOf(table.columns[c]), part)) {
                target.key.push_back(c);
                break;
            }
        }
    }
    if (key.empty() || target.key.size() != key.size()) {
        target.key.clear();
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const SQLSMALLINT type = table.columns[c].sqlType;
            const bool binary = type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY;
            if (belongs(table.columns[c]) && !binary) target.compare.push_back(c);
        }
        if (target.compare.empty()) noBaseTable();
    }
    return target;
}

// One thread, kept for the life of the process, on which statements run while the window's thread lets its
// events run: a thread of its own per statement would cost more than a short statement (and a fresh heap
// arena for every result the driver reads).
class StatementThread {
  public:
    static StatementThread& instance() {
        // Never destroyed: the thread waits for work until the process ends.
        static StatementThread* const thread = new StatementThread;
        return *thread;
    }

    // Runs `work` on the thread; until it is done the caller's `meanwhile` runs every `interval`.
    void run(const std::function<void()>& work, const std::function<void()>& meanwhile,
             std::chrono::milliseconds interval) {
        // A statement asked for while the thread serves another (one that a command the gate lets through
        // runs while the window's events run) runs where it was asked.
        if (busy_.exchange(true)) return work();
        struct Free {
            std::atomic<bool>& busy;
            ~Free() { busy = false; }
        } free{busy_};
        std::unique_lock<std::mutex> lock(mutex_);
        work_ = &work;
        failure_ = nullptr;
        done_ = false;
        wake_.notify_one();
        // The work uses the caller's objects: whatever happens meanwhile, the caller waits for its end.
        std::exception_ptr interrupted;
        while (!finished_.wait_for(lock, interval, [this] { return done_; })) {
            lock.unlock();
            try {
                meanwhile();
            } catch (...) {
                if (!interrupted) interrupted = std::current_exception();
            }
            lock.lock();
        }
        if (failure_) std::rethrow_exception(failure_);
        if (interrupted) std::rethrow_exception(interrupted);
    }

  private:
    StatementThread() {
        std::thread([this] {
            std::unique_lock<std::mutex> lock(mutex_);
            for (;;) {
                wake_.wait(lock, [this] { return work_ != nullptr; });
                const std::function<void()>* work = work_;
                work_ = nullptr;
                lock.unlock();
                std::exception_ptr failure;
                try {
                    (*work)();
                } catch (...) {
                    failure = std::current_exception();
                }
                lock.lock();
                failure_ = failure;
                done_ = true;
                finished_.notify_one();
            }
        }).detach();
    }

    std::atomic<bool> busy_{false};  // serving a statement
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable finished_;
    const std::function<void()>* work_ = nullptr;
    std::exception_ptr failure_;
    bool done_ = true;
};

}  // namespace

struct Recordset::Impl {
    bool open = false;
    odbc::Table table;
    std::size_t position = 0;
    LockType lock = LockType::ReadOnly;
    std::string statement;
    std::string connectionString;
    std::optional<DeleteTarget> target;
    EventPacer* pacer = nullptr;
    bool aside = true;                  // statements run on the statement thread
    SQLHSTMT running = SQL_NULL_HSTMT;  // the statement that Open runs now

    void requireOpen() const {
        if (!open) closedFailure();
    }
    void requireCurrent() const {
        requireOpen();
        if (position >= table.rows()) noCurrentRecord();
    }
    // Names asked for before, as they were written, with their columns: a walk asks for the same few names
    // on every row.
    mutable std::vector<std::pair<std::string, std::size_t>> asked;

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

    // Deletes the current row from its table; returns how many rows the server deleted.
    long deleteCurrent(odbc::Connection& connection) {
        if (!target) target = resolveTarget(connection, table, statement);
        const bool byKey = !target->key.empty();
        const std::vector<std::size_t>& columns = byKey ? target->key : target->compare;

        std::string where;
        std::vector<Value> values;
        for (std::size_t c : columns) {
            const Value& value = cell(position, c);
            const std::string& name = target->columnSql[c];
            if (!where.empty()) where += " AND ";
            if (isNull(value)) {
                where += name + " IS NULL";
            } else if (const auto* stamp = std::get_if<DateTime>(&value); stamp && !byKey) {
                // The value was read without its fraction of a second.
                where += name + " >= ? AND " + name + " < ?";
                values.emplace_back(*stamp);
                values.emplace_back(DateTime::fromSecondsSince1970(stamp->secondsSince1970() + 1));
            } else {
                where += name + " = ?";
                values.push_back(value);
            }
        }

        std::string sql;
        const bool oneRowForm = !byKey && target->dialect != DeleteTarget::Dialect::Other;
        if (byKey || target->dialect == DeleteTarget::Dialect::Other)
            sql = "DELETE FROM " + target->table + " WHERE " + where;
        else if (target->dialect == DeleteTarget::Dialect::PostgreSql)
            sql = "DELETE FROM " + target->table + " WHERE ctid = (SELECT ctid FROM " + target->table +
                  " WHERE " + where + " LIMIT 1)";
        else
            sql = "DELETE TOP (1) FROM " + target->table + " WHERE " + where;

        // Without a key, and with no way to say "one row" to this server, a transaction undoes a delete that
        // would take more than the current row.
        const bool guarded = !byKey && !oneRowForm;
        if (guarded) connection.setAutoCommit(false);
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

        odbc::Statement run(connection);
        odbc::ParameterSet parameters;
        for (std::size_t i = 0; i < values.size(); ++i)
            parameters.bind(run, static_cast<SQLUSMALLINT>(i + 1), values[i]);
        run.execute(sql);
        long affected = run.rowCount();
        if (guarded) {
            if (affected > 1) keyInsufficient();
            connection.endTransaction(true);
            restore.active = false;
            connection.setAutoCommit(true);
        }
        // A trigger that deletes the row its own way, or counts its own statements, makes the count say
        // otherwise than what happened: the row is gone when nothing matches it any more.
        if (affected != 1) affected = anyRowMatches(connection, where, values) ? 0 : 1;
        return affected;
    }

    bool anyRowMatches(const odbc::Connection& connection, const std::string& where,
                       const std::vector<Value>& values) const {
        odbc::Statement look(connection);
        odbc::ParameterSet parameters;
        for (std::size_t i = 0; i < values.size(); ++i)
            parameters.bind(look, static_cast<SQLUSMALLINT>(i + 1), values[i]);
        look.execute("SELECT 1 FROM " + target->table + " WHERE " + where);
        const SQLRETURN rc = SQLFetch(look.handle());
        if (rc == SQL_NO_DATA) return false;
        look.check(rc);
        return true;
    }
};

Recordset::Recordset() : impl_(std::make_unique<Impl>()) {}
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;

void Recordset::Open(const std::string& statement, const std::string& connectionString, CursorType,
                     LockType lock, const std::vector<Value>& parameters) {
    if (impl_->open) openFailure();
    std::unique_ptr<odbc::Connection> connection;
    odbc::Table table = odbc::use(connection, connectionString, [&](odbc::Connection& c) {
        odbc::Statement run(c);
        // Cancel reaches the statement while it runs, and ends the reading of its rows.
        struct Running {
            SQLHSTMT& running;
            ~Running() { running = SQL_NULL_HSTMT; }
        } running{impl_->running = run.handle()};
        const auto stopWhenCancelled = [&] {
            if (odbc::cancelled(run.handle()))
                throw odbc::DriverFailure(odbc::numberForState("HY008"), "Operation canceled", "HY008");
        };
        odbc::ParameterSet bound;
        for (std::size_t i = 0; i < parameters.size(); ++i)
            bound.bind(run, static_cast<SQLUSMALLINT>(i + 1), parameters[i]);
        if (!impl_->pacer) {
            run.execute(statement);
            return odbc::readResult(c, run, lock != LockType::ReadOnly);
        }
        EventPacer& pacer = *impl_->pacer;
        if (impl_->aside) {
            // The window's events run while the server works: the statement waits on a thread of its own.
            // A cancel that came before the server had the statement is made again until the statement ends.
            StatementThread::instance().run(
                [&] {
                    stopWhenCancelled();
                    run.execute(statement);
                },
                [&] {
                    pacer.now();
                    if (odbc::cancelled(run.handle())) odbc::cancel(run.handle());
                },
                EventPacer::kInterval);
            stopWhenCancelled();
        } else {
            // A statement that kept the window waiting longer than this sends the following ones aside.
            constexpr std::chrono::milliseconds kSlowStatement{50};
            const auto start = std::chrono::steady_clock::now();
            run.execute(statement);
            if (std::chrono::steady_clock::now() - start > kSlowStatement) impl_->aside = true;
        }
        return odbc::readResult(c, run, lock != LockType::ReadOnly, [&] {
            pacer.tick();
            stopWhenCancelled();
        });
    });
    impl_->table = std::move(table);
    impl_->asked.clear();
    impl_->position = 0;
    impl_->lock = lock;
    impl_->statement = statement;
    impl_->connectionString = connectionString;
    impl_->target.reset();
    // A statement that yields no result (a DELETE) leaves the recordset closed, ready to open the next one.
    impl_->open = !impl_->table.columns.empty();
}

void Recordset::letEventsRunWith(EventPacer* pacer, Aside aside) {
    impl_->pacer = pacer;
    impl_->aside = aside == Aside::Always;
}

bool Recordset::IsOpen() const { return impl_->open; }

void Recordset::Cancel() { odbc::cancel(impl_->running); }

void setDatabaseLimits(const DatabaseLimits& limits) {
    odbc::setLimits({limits.loginSeconds, limits.statementSeconds});
}

DatabaseLimits databaseLimits() {
    const odbc::Limits limits = odbc::limits();
    return {limits.login, limits.statement};
}

void cancelRunningStatements() { odbc::cancelAll(); }

long Recordset::RecordCount() const {
    impl_->requireOpen();
    return static_cast<long>(impl_->table.rows());
}

bool Recordset::Eof() const {
    impl_->requireOpen();
    return impl_->position >= impl_->table.rows();
}

void Recordset::MoveFirst() {
    impl_->requireOpen();
    if (impl_->table.rows() == 0) noCurrentRecord();
    impl_->position = 0;
}

void Recordset::MoveNext() {
    impl_->requireCurrent();
    ++impl_->position;
}

std::string Recordset::FieldText(const std::string& name, const RegionalSettings& regional) const {
    Value value = FieldValue(name);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return isNull(value) ? std::string() : textOf(value, regional);
}

Value Recordset::FieldValue(const std::string& name) const {
    impl_->requireOpen();
    const std::size_t column = impl_->columnOf(name);
    impl_->requireCurrent();
    return impl_->table.copyAt(impl_->position, column);
}

const Value& Recordset::Field(const std::string& name) const {
    impl_->requireOpen();
    const std::size_t column = impl_->columnOf(name);
    impl_->requireCurrent();
    return impl_->cell(impl_->position, column);
}

void Recordset::Delete() {
    impl_->requireOpen();
    if (impl_->lock == LockType::ReadOnly) readOnlyFailure();
    impl_->requireCurrent();
    std::unique_ptr<odbc::Connection> connection;
    const long affected = odbc::use(connection, impl_->connectionString,
                                    [&](odbc::Connection& c) { return impl_->deleteCurrent(c); });
    if (affected == 0) rowNotLocated();
    impl_->table.eraseRow(impl_->position);
}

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

const std::string& Recordset::FieldName(std::size_t column) const {
    impl_->requireOpen();
    if (column >= impl_->table.columns.size()) itemNotFound();
    return impl_->table.columns[column].name;
}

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
    Value value = impl_->table.copyAt(row, column);
    if (auto* text = std::get_if<std::string>(&value)) return std::move(*text);
    return isNull(value) ? std::string() : textOf(value, regional);
}

struct Command::Impl {
    struct Parameter {
        std::string name;
        SQLSMALLINT direction = SQL_PARAM_INPUT;
        SQLSMALLINT dataType = 0;
        SQLULEN size = 0;
        bool given = false;
        ParameterType type = ParameterType::VarChar;
        Value value;
    };

    std::string connectionString;
    std::string procedure;
    bool described = false;
    std::vector<Parameter> parameters;
    std::unique_ptr<odbc::Connection> connection;

    Parameter& find(const std::string& name) {
        for (Parameter& parameter : parameters)
            if (equalsIgnoringCase(parameter.name, name)) return parameter;
        itemNotFound();
    }

    // Reads the procedure's parameters from the server: name, direction and type, without the return value
    // and result columns.
    void describe(const odbc::Connection& c) {
        std::string schema;
        std::string name = procedure;
        if (const auto dot = name.rfind('.'); dot != std::string::npos) {
            schema = name.substr(0, dot);
            name = name.substr(dot + 1);
        }
        // As a pattern, the name must match only itself.
        auto run = [&](const odbc::Statement& statement, bool identifiers) {
            odbc::WideText schemaText =
                odbc::wide(identifiers ? schema : odbc::literalPattern(c, odbc::plainName(c, schema)));
            odbc::WideText nameText =
                odbc::wide(identifiers ? name : odbc::literalPattern(c, odbc::plainName(c, name)));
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
            statement->check(SQLGetData(statement->handle(), 4, SQL_C_WCHAR, text, sizeof text, &length));
            statement->check(SQLGetData(statement->handle(), 5, SQL_C_SSHORT, &columnType, 0, &indicator));
            statement->check(SQLGetData(statement->handle(), 6, SQL_C_SSHORT, &dataType, 0, &indicator));
            statement->check(SQLGetData(statement->handle(), 8, SQL_C_SLONG, &size, 0, &indicator));
            if (indicator == SQL_NULL_DATA) size = 0;
            if (columnType == SQL_RETURN_VALUE || columnType == SQL_RESULT_COL || length <= 0) continue;
            Parameter parameter;
            parameter.name = odbc::narrow(
                text, std::min<std::size_t>(static_cast<std::size_t>(length) / sizeof(SQLWCHAR), 255));
            parameter.direction = columnType == SQL_PARAM_TYPE_UNKNOWN ? SQL_PARAM_INPUT : columnType;
            parameter.dataType = dataType;
            parameter.size = size > 0 ? static_cast<SQLULEN>(size) : 0;
            const bool seen = std::any_of(list.begin(), list.end(), [&](const Parameter& p) {
                return equalsIgnoringCase(p.name, parameter.name);
            });
            if (!seen) list.push_back(std::move(parameter));
        }
        parameters = std::move(list);
        described = true;
    }

    void ensureDescribed() {
        if (!described) odbc::use(connection, connectionString, [&](odbc::Connection& c) { describe(c); });
    }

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

    void call(odbc::Connection& c) {
        std::vector<Parameter*> marked;
        for (Parameter& parameter : parameters)
            if (parameter.given || parameter.direction != SQL_PARAM_INPUT) marked.push_back(&parameter);
        std::string sql = "{call " + procedure;
        for (std::size_t i = 0; i < marked.size(); ++i) sql += i == 0 ? "(?" : ",?";
        sql += marked.empty() ? "}" : ")}";

        odbc::Statement statement(c);
        odbc::ParameterSet bound;
        SQLHDESC ipd = SQL_NULL_HDESC;
        statement.check(SQLGetStmtAttrW(statement.handle(), SQL_ATTR_IMP_PARAM_DESC, &ipd, 0, nullptr));
        for (std::size_t i = 0; i < marked.size(); ++i) {
            const Parameter& parameter = *marked[i];
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            constexpr std::size_t kOutputChars = 8000;
            const std::size_t room =
                parameter.size > 0 && parameter.size < kOutputChars ? parameter.size : kOutputChars;
            bound.bind(statement, number, parameter.given ? parameter.value : Value{}, sqlTypeOf(parameter),
                       parameter.direction, odbc::kindOf(parameter.dataType), room);
            // Named markers: the server matches values to parameters by name, so left-out parameters keep
            // the procedure's defaults. Setting the name also marks the marker as named.
            odbc::WideText name = odbc::wide(parameter.name);
            odbc::check(
                SQLSetDescFieldW(ipd, static_cast<SQLSMALLINT>(number), SQL_DESC_NAME, name.data(), SQL_NTS),
                SQL_HANDLE_DESC, ipd);
        }
        statement.execute(sql);
        // SQL Server fills output parameters only once every result has been read.
        statement.drainResults();
        for (std::size_t i = 0; i < marked.size(); ++i)
            if (marked[i]->direction != SQL_PARAM_INPUT)
                marked[i]->value = bound.valueOf(static_cast<SQLUSMALLINT>(i + 1));
    }
};

Command::Command(const std::string& connectionString, const std::string& procedureName)
    : impl_(std::make_unique<Impl>()) {
    impl_->connectionString = connectionString;
    impl_->procedure = procedureName;
}

Command::~Command() = default;
Command::Command(Command&&) noexcept = default;
Command& Command::operator=(Command&&) noexcept = default;

void Command::SetParameter(const std::string& serverName, ParameterType type, const Value& value) {
    impl_->ensureDescribed();
    Impl::Parameter& parameter = impl_->find(serverName);
    parameter.given = true;
    parameter.type = type;
    parameter.value = value;
}

void Command::Execute() {
    struct Release {
        std::unique_ptr<odbc::Connection>& connection;
        ~Release() { connection.reset(); }
    } release{impl_->connection};
    impl_->ensureDescribed();
    odbc::use(impl_->connection, impl_->connectionString, [&](odbc::Connection& c) { impl_->call(c); });
}

const Value& Command::Parameter(const std::string& serverName) const { return impl_->find(serverName).value; }

}  // namespace pellucid
