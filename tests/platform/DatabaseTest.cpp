/*
 * Drives Recordset, Command and odbc::Connection against a live server and compares what comes
 * back with values worked out in the test. Most statements pass through query, which opens a
 * Recordset on the first row, and countOf then asks the server whether a change really took place.
 * Expected failures are caught by failureOf and told apart by number, such as 3704 for a closed
 * result and 3021 for a missing current row. Tests that change rows use a ScratchTable or the
 * sample tables, whose fixed counts hold only if each test starts from the same sample data.
 * Helpers further down end server sessions, count trigger firings or simulate driver behaviour, to
 * show when a kept connection is used again and how often a deletion is sent.
 */
#include "platform/Database.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <random>

#include "core/Failure.h"
#include "platform/odbc/Odbc.h"
#include "platform/odbc/Values.h"
#include "program/Program.h"
#include "support/DriverFaults.h"
#include "support/StandIn.h"

// The database layer against the stand-in server: PostgreSQL through psqlODBC, reached with the program's
// fixed connection string. Suites with "QRM" in their name run against the newer family's stand-in.

namespace pellucid {
namespace {

using testing::resetStandIn;
using testing::runOnStandIn;
using testing::standInId;

// Returns a copy of the Failure that the action raises, so that number and text can be checked
// after the stack has unwound. Exceptions of other types pass through and fail the test by
// themselves. When nothing is raised the test is marked as failed but goes on, and the number 0
// returned also fails the callers' comparisons.
template <class Action>
Failure failureOf(Action&& action) {
    try {
        action();
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no failure was raised";
    return Failure(0, "");
}

// Parameters fill the question marks from left to right. The default lock is read-only, under
// which Delete fails with 3251, so a test that deletes must pass LockType::Pessimistic. The result
// comes back open and on its first row, if there is one, so callers read fields without calling
// MoveFirst.
Recordset query(const std::string& statement, const std::vector<Value>& parameters = {},
                LockType lock = LockType::ReadOnly) {
    Recordset result;
    result.Open(statement, kConnectionString, CursorType::Keyset, lock, parameters);
    return result;
}

// The statement must name its column n and give an integer: std::get throws on any other kind of
// value, and Field raises 3021 when there is no row. An SQL integer will do as well as a bigint,
// since both are read as std::int64_t.
std::int64_t countOf(const std::string& statement, const std::vector<Value>& parameters = {}) {
    return std::get<std::int64_t>(query(statement, parameters).Field("n"));
}

// A table of the test's own, under a name no other test uses, dropped at the end.
class ScratchTable {
  public:
    // The columns are pasted into the statement as SQL text, constraints included.
    explicit ScratchTable(const std::string& columns) {
        std::random_device random;
        // Lower-case letters, digits and an underscore, as in scratch_123456789, need no quoting,
        // so tests can join the name straight into their statements.
        name_ = "scratch_" + std::to_string(random() % 1000000000u);
        runOnStandIn("CREATE TABLE " + name_ + " (" + columns + ")");
    }
    // A destructor must not throw: during the unwinding of another exception that would end the
    // whole test program. A failed drop is therefore ignored and leaves the table behind. Objects
    // declared after the table are destroyed before it, which lets CountedDeletes remove its
    // trigger while the table still exists.
    ~ScratchTable() {
        try {
            runOnStandIn("DROP TABLE IF EXISTS " + name_);
        } catch (const Failure&) {
        }
    }
    // A copy would drop the same table a second time, or while the other object still uses it.
    ScratchTable(const ScratchTable&) = delete;
    ScratchTable& operator=(const ScratchTable&) = delete;
    const std::string& name() const { return name_; }

  private:
    std::string name_;
};

// Adds nothing to its base. It gives the suite its name and is the base of DatabaseCreate4x, which
// so shares the same set-up.
class Database : public testing::On4x {
  protected:
};

TEST_F(Database, RecordCountIsExactAndTheWalkVisitsEveryRow) {
    Recordset subscribers = query("SELECT * FROM vw_Subscriber ORDER BY Alias");
    // The count is known before any row is visited. The walk below then has to agree with it, so a
    // row skipped or visited twice would show.
    ASSERT_EQ(subscribers.RecordCount(), 7);
    long walked = 0;
    for (subscribers.MoveFirst(); !subscribers.Eof(); subscribers.MoveNext()) ++walked;
    EXPECT_EQ(walked, 7);

    // Column names come back lower-case from PostgreSQL; fields are found whatever the case.
    subscribers.MoveFirst();
    EXPECT_EQ(subscribers.FieldName(0), "subscriberobjectid");
    EXPECT_EQ(std::get<std::string>(subscribers.Field("DisplayName")), "Alice Archer");
    EXPECT_EQ(std::get<std::string>(subscribers.Field("DISPLAYNAME")), "Alice Archer");
    // Row and column both count from zero, so this is the fourth column of the seventh row.
    // ValueAt does not need that row to be the current one.
    EXPECT_EQ(std::get<std::string>(subscribers.ValueAt(6, 3)), "Zoë O'Brien");
    // Identifiers read as text, upper-case as the driver gives them.
    EXPECT_EQ(std::get<std::string>(subscribers.Field("SubscriberObjectID")), standInId(101));
}

TEST_F(Database, AQueryThatMatchesNothingIsAtItsEndAtOnce) {
    Recordset none = query("SELECT * FROM vw_BroadcastMessage WHERE Owner = ?", {standInId(999)});
    EXPECT_TRUE(none.IsOpen());
    EXPECT_EQ(none.RecordCount(), 0);
    EXPECT_TRUE(none.Eof());
    // The columns are known even when no row came back.
    EXPECT_EQ(none.FieldCount(), 7u);
    // MoveFirst fails on an empty result instead of doing nothing, so code that may have emptied a
    // result must look at RecordCount first.
    EXPECT_EQ(failureOf([&] { none.MoveFirst(); }).number(), 3021);
    EXPECT_EQ(failureOf([&] { none.Field("Owner"); }).number(), 3021);
}

TEST_F(Database, EachSqlTypeReadsAsItsValueKind) {
    // Past 255 characters a value no longer fits the bound buffer and is read again in full.
    Recordset row = query(
        "SELECT NULL::integer AS nothing, 42::integer AS i, 1099511627776::bigint AS big, 7::smallint AS "
        "small, "
        "1.5::numeric(5,2) AS num, 2.25::float8 AS dbl, true AS yes, false AS no, "
        "'2024-03-01 09:15:30.75'::timestamp AS stamp, '2024-03-01'::date AS day, '13:14:15'::time AS clock, "
        "'0b5e1e8e-aaaa-4a4a-9999-00000000abcd'::uuid AS id, 'Zoë'::citext AS ci, 'plain'::text AS txt, "
        "repeat('ab', 200) AS long400, repeat('é', 9000) AS long9000, ''::text AS empty");
    ASSERT_EQ(row.RecordCount(), 1);
    // Comparing whole Values checks the kind as well as the content: an integer 42 would not equal
    // a double 42.0. The integer widths all become std::int64_t and numeric becomes double. A
    // timestamp loses its fraction, so 09:15:30.75 reads as 09:15:30, and a time without a date
    // falls on 30 December 1899.
    const std::vector<std::pair<std::string, Value>> expected = {
        {"nothing", Null{}},
        {"i", std::int64_t{42}},
        {"big", std::int64_t{1099511627776}},
        {"small", std::int64_t{7}},
        {"num", 1.5},
        {"dbl", 2.25},
        {"yes", true},
        {"no", false},
        {"stamp", DateTime{2024, 3, 1, 9, 15, 30}},
        {"day", DateTime{2024, 3, 1, 0, 0, 0}},
        {"clock", DateTime{1899, 12, 30, 13, 14, 15}},
        {"id", std::string("0B5E1E8E-AAAA-4A4A-9999-00000000ABCD")},
        {"ci", std::string("Zoë")},
        {"txt", std::string("plain")},
        {"empty", std::string()},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(row.Field(field), value) << field;
    // 200 times "ab" makes 400 characters, past the 255 that fit the buffer. The second text has
    // 9,000 characters but 18,000 bytes in UTF-8, so a mix-up of characters and bytes would show
    // in its length.
    std::string long400;
    for (int i = 0; i < 200; ++i) long400 += "ab";
    std::string long9000;
    for (int i = 0; i < 9000; ++i) long9000 += "é";
    EXPECT_EQ(row.Field("long400"), Value(long400));
    EXPECT_EQ(row.Field("long9000"), Value(long9000));
}

TEST_F(Database, LongTextsInManyRowsComeBackWhole) {
    // Several row arrays, with long values scattered among short ones.
    Recordset rows = query(
        "SELECT g AS n, CASE WHEN g % 97 = 0 THEN repeat('x', 300 + g) ELSE g::text END AS t "
        "FROM generate_series(1, 1000) g ORDER BY g");
    ASSERT_EQ(rows.RecordCount(), 1000);
    for (std::size_t r = 0; r < 1000; ++r) {
        const auto n = std::get<std::int64_t>(rows.ValueAt(r, 0));
        const auto& t = std::get<std::string>(rows.ValueAt(r, 1));
        // Rows count from zero and the series from one. Checking the number first shows a shifted
        // or repeated row before its text is compared.
        ASSERT_EQ(n, static_cast<std::int64_t>(r + 1));
        if (n % 97 == 0)
            ASSERT_EQ(t, std::string(static_cast<std::size_t>(300 + n), 'x')) << n;
        else
            ASSERT_EQ(t, std::to_string(n));
    }
}

TEST_F(Database, MixedCellsReadBackAcrossManyBlocks) {
    // Nulls, empty texts, plain and accented texts (these kept as UTF-16, at odd places too) and texts of
    // up to 600 characters: some 1.5 MB of rows over many blocks.
    Recordset rows = query(
        "SELECT g AS n, CASE WHEN g % 7 = 0 THEN NULL ELSE repeat('a', g % 3) END AS a, "
        "CASE WHEN g % 5 = 0 THEN 'é' || g ELSE 'x' || g END AS b, repeat('w', g % 600) AS c "
        "FROM generate_series(1, 5000) g ORDER BY g");
    ASSERT_EQ(rows.RecordCount(), 5000);
    for (std::size_t r = 0; r < 5000; ++r) {
        const auto n = static_cast<std::int64_t>(r + 1);
        ASSERT_EQ(rows.ValueAt(r, 0), Value(n));
        // Null and the empty text are different Values: n = 7 expects Null, while n = 3 expects a
        // text of no characters.
        const Value a = n % 7 == 0 ? Value(Null{}) : Value(std::string(static_cast<std::size_t>(n % 3), 'a'));
        ASSERT_EQ(rows.ValueAt(r, 1), a) << n;
        ASSERT_EQ(rows.ValueAt(r, 2), Value((n % 5 == 0 ? "é" : "x") + std::to_string(n))) << n;
        ASSERT_EQ(rows.ValueAt(r, 3), Value(std::string(static_cast<std::size_t>(n % 600), 'w'))) << n;
    }
}

TEST_F(Database, ValuesReadStayPutWhileTheResultMovesAndShrinks) {
    // Enough rows and text for the result to take many blocks of memory, with values too long to share one.
    ScratchTable table("id integer PRIMARY KEY, name text, stamp timestamp");
    runOnStandIn(
        "INSERT INTO " + table.name() +
        " SELECT g, CASE WHEN g % 1000 = 0 THEN repeat('é', 5000) ELSE 'row ' || g || repeat('-', g % 50) "
        "END, CASE WHEN g % 7 = 0 THEN NULL ELSE timestamp '2024-01-01' + g * interval '1 minute' END "
        "FROM generate_series(1, 6000) g");
    // Builds the same text as the INSERT above, and the two must change together. Id 1 gives "row
    // 1-", id 50 gives "row 50" without a dash, and id 1000 gives 5,000 accented letters.
    auto nameOf = [](std::int64_t id) {
        if (id % 1000 == 0) {
            std::string text;
            for (int i = 0; i < 5000; ++i) text += "é";
            return Value(text);
        }
        return Value("row " + std::to_string(id) + std::string(static_cast<std::size_t>(id % 50), '-'));
    };
    // Mirrors the third column of the INSERT: id 2 is two minutes after midnight, 2024-01-01
    // 00:02:00, and id 7 is null.
    auto stampOf = [](std::int64_t id) {
        if (id % 7 == 0) return Value(Null{});
        return Value(
            DateTime::fromSecondsSince1970(DateTime{2024, 1, 1, 0, 0, 0}.secondsSince1970() + id * 60));
    };

    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    ASSERT_EQ(rows.RecordCount(), 6000);
    // These are references into the result, not copies. The checks after the deletions pass only
    // if moving and deleting leave the referenced values where they are, even when their row's
    // number changes.
    const Value& firstName = rows.Field("name");
    const Value& lastId = rows.ValueAt(5999, 0);
    const Value& longName = rows.ValueAt(999, 1);
    // The position goes from id 1 to id 2. Deleting that row puts it on id 3, the next MoveNext on
    // id 4, and the second deletion takes that one, so the ids removed are 2 and 4.
    rows.MoveNext();
    const Value& secondStamp = rows.Field("stamp");
    rows.Delete();  // every row after the second moves up one place
    rows.MoveNext();
    rows.Delete();
    EXPECT_EQ(firstName, nameOf(1));
    EXPECT_EQ(lastId, Value(std::int64_t{6000}));
    EXPECT_EQ(longName, nameOf(1000));
    EXPECT_EQ(secondStamp, stampOf(2));

    ASSERT_EQ(rows.RecordCount(), 5998);
    std::int64_t id = 1;
    for (std::size_t r = 0; r < 5998; ++r, ++id) {
        // Steps over the two deleted ids: place 0 holds id 1, place 1 holds id 3 and place 2 holds
        // id 5. One step is enough because 2 and 4 are not neighbours.
        if (id == 2 || id == 4) ++id;
        ASSERT_EQ(rows.ValueAt(r, 0), Value(id)) << r;
        ASSERT_EQ(rows.ValueAt(r, 1), nameOf(id)) << id;
        ASSERT_EQ(rows.ValueAt(r, 2), stampOf(id)) << id;
    }

    // The next result reads its own values, whatever memory it gets.
    rows.Close();
    rows.Open(
        "SELECT id, upper(name) AS name FROM " + table.name() + " WHERE id % 1000 <> 0 ORDER BY id DESC",
        kConnectionString, CursorType::Keyset, LockType::ReadOnly);
    // Of 6,000 rows, two were deleted and six more are multiples of 1,000, which leaves 5,992.
    ASSERT_EQ(rows.RecordCount(), 5992);
    std::size_t r = 0;
    // Walks the ids downwards as the query orders them. The result's own place r moves on only for
    // ids that the query returns, so it falls behind by one at each id skipped.
    for (std::int64_t expected = 6000; expected >= 1; --expected) {
        if (expected % 1000 == 0 || expected == 2 || expected == 4) continue;
        std::string name = std::get<std::string>(nameOf(expected));
        // std::toupper changes one byte at a time, which is enough because the accented names are
        // left out of this query. The cast to unsigned char is needed as negative values are not
        // allowed there.
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ASSERT_EQ(rows.ValueAt(r, 0), Value(expected)) << r;
        ASSERT_EQ(rows.ValueAt(r, 1), Value(name)) << expected;
        ++r;
    }
}

TEST_F(Database, TextParametersGoInLiterallyAndComeBackUnchanged) {
    // citext compares without regard to case, but it keeps the text as stored, so the values must
    // come back exactly as they went in.
    ScratchTable people("id serial PRIMARY KEY, name citext");
    const std::string zoe = "Zoë O'Brien";
    // The four bytes are one character outside the Basic Multilingual Plane. It takes a surrogate
    // pair in UTF-16, so a conversion that handles single units alone would damage it.
    const std::string beyondTheBasicPlane = "voice \xF0\x9F\x8E\x99 memo";
    runOnStandIn("INSERT INTO " + people.name() + " (name) VALUES (?), (?)", {zoe, beyondTheBasicPlane});

    Recordset found = query("SELECT name FROM " + people.name() + " WHERE name = ?", {zoe});
    ASSERT_EQ(found.RecordCount(), 1);
    EXPECT_EQ(found.Field("name"), Value(zoe));
    EXPECT_EQ(
        query("SELECT name FROM " + people.name() + " WHERE name = ?", {beyondTheBasicPlane}).Field("name"),
        Value(beyondTheBasicPlane));
    // The apostrophe is part of the value, not of the statement.
    EXPECT_EQ(query("SELECT * FROM " + people.name() + " WHERE name = ?", {"x' OR '1'='1"}).RecordCount(), 0);
    // A parameter's percent sign still works as a wildcard, because LIKE interprets the value and
    // not the statement's text. The apostrophe needs no doubling.
    EXPECT_EQ(query("SELECT * FROM vw_Subscriber WHERE LastName LIKE ?", {"O'%"}).RecordCount(), 1);
}

TEST_F(Database, ParametersOfEveryKindBind) {
    // The casts tell the server each parameter's type, and most expressions change the value, so
    // that a right answer shows that the server understood it: 41 becomes 42, 1.25 becomes 2.5 and
    // true becomes false. 2024 is a leap year, so one day after 28 February is the 29th.
    Recordset row = query(
        "SELECT ?::bigint + 1 AS n, ?::float8 * 2 AS d, NOT ?::boolean AS b, "
        "?::timestamp + interval '1 day' AS t, ?::uuid AS id, ?::text IS NULL AS was_null",
        {std::int64_t{41}, 1.25, true, DateTime{2024, 2, 28, 23, 59, 58}, standInId(5), Null{}});
    EXPECT_EQ(row.Field("n"), Value(std::int64_t{42}));
    EXPECT_EQ(row.Field("d"), Value(2.5));
    EXPECT_EQ(row.Field("b"), Value(false));
    EXPECT_EQ(row.Field("t"), Value(DateTime{2024, 2, 29, 23, 59, 58}));
    EXPECT_EQ(row.Field("id"), Value(standInId(5)));
    EXPECT_EQ(row.Field("was_null"), Value(true));
}

TEST_F(Database, DeleteRemovesTheCurrentRowByItsKey) {
    ScratchTable table("id serial PRIMARY KEY, name text");
    // The serial key numbers the rows 1, 2 and 3. Rows 2 and 3 have the same name, so a deletion
    // that matched by name could take both or the wrong one.
    runOnStandIn("INSERT INTO " + table.name() + " (name) VALUES ('one'), ('same'), ('same')");

    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    rows.MoveNext();
    rows.Delete();
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(rows.Field("id"), Value(std::int64_t{3}));  // the position moves on to the next row
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 2);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name() + " WHERE id = 2"), 0);

    // Deletes id 3, the last row of the result. There is no next row to move to, so the result is
    // at its end although row 1 is still in it, and a further Delete fails without touching the
    // server's row.
    rows.Delete();
    EXPECT_TRUE(rows.Eof());
    EXPECT_EQ(failureOf([&] { rows.Delete(); }).number(), 3021);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 1);
}

TEST_F(Database, DeleteWithoutAKeyRemovesOneOfIdenticalRows) {
    // Without a key the row has to be found by its contents. The stamps carry a quarter of a
    // second that is dropped on reading, so a plain comparison with the value read, 09:15:30,
    // would match neither of the twins.
    ScratchTable table("a integer, b text, c timestamp");
    runOnStandIn(
        "INSERT INTO " + table.name() +
        " VALUES (1, 'x', '2024-03-01 09:15:30.25'), (1, 'x', '2024-03-01 09:15:30.25'), (2, NULL, NULL)");

    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY a", {}, LockType::Pessimistic);
    rows.Delete();
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name() + " WHERE a = 1"), 1);
    // After the first deletion the position is on the remaining twin, so one step reaches the row
    // with a = 2.
    rows.MoveNext();
    rows.Delete();  // nulls compare with IS NULL
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name() + " WHERE a = 2"), 0);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 1);
    EXPECT_EQ(rows.RecordCount(), 1);
}

TEST_F(Database, ARowDeletedBehindTheResultsBackIsGoneAsAsked) {
    ScratchTable table("id integer PRIMARY KEY");
    runOnStandIn("INSERT INTO " + table.name() + " VALUES (1), (2)");
    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    runOnStandIn("DELETE FROM " + table.name() + " WHERE id = 1");
    // The server has no row left to delete here, and that still counts as success: the row is
    // gone, which is what was asked. The result drops it as usual and moves to id 2.
    rows.Delete();
    EXPECT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.Field("id"), Value(std::int64_t{2}));
}

TEST_F(Database, AReadOnlyResultRefusesToDelete) {
    // The lock is query's default, read-only. The count afterwards shows that the refusal came
    // before anything was deleted.
    Recordset rows = query("SELECT * FROM BroadcastMessage");
    EXPECT_EQ(failureOf([&] { rows.Delete(); }).number(), 3251);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 12);
}

TEST_F(Database, TheOlderFamilysDeletionChangesExactlyTheMessagesRows) {
    const std::string twin = standInId(209);
    // The DELETE goes through Open like a query. The recipients go first and then the messages
    // they belong to, the two of the twelve that share this identifier, which leaves ten.
    Recordset messages =
        query("DELETE FROM BroadcastMessageRecipient WHERE Message=?", {twin}, LockType::Pessimistic);
    // A statement that yields no result leaves the recordset closed, so that the same one opens the next.
    EXPECT_FALSE(messages.IsOpen());
    EXPECT_EQ(failureOf([&] { messages.RecordCount(); }).number(), 3704);
    EXPECT_EQ(failureOf([&] { messages.Close(); }).number(), 3704);

    messages.Open("SELECT * FROM BroadcastMessage WHERE BroadcastMessageObjectID=?", kConnectionString,
                  CursorType::Keyset, LockType::Pessimistic, {twin});
    ASSERT_EQ(messages.RecordCount(), 2);
    // Each Delete moves on by itself, and the loop then returns to the start. With two rows the
    // count goes from 2 to 1, then MoveFirst, then to 0. At that point MoveFirst would raise 3021,
    // hence the guard, and Eof ends the loop.
    while (!messages.Eof()) {
        messages.Delete();
        if (messages.RecordCount() > 0) messages.MoveFirst();
    }
    EXPECT_EQ(
        countOf("SELECT count(*) AS n FROM BroadcastMessage WHERE BroadcastMessageObjectID = ?", {twin}), 0);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessageRecipient WHERE Message = ?", {twin}), 0);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 10);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessageRecipient"), 45);
}

TEST_F(Database, AClosedResultRefusesEveryOperation) {
    // A recordset that was never opened behaves like one that has been closed.
    Recordset never;
    EXPECT_FALSE(never.IsOpen());
    EXPECT_EQ(failureOf([&] { never.Close(); }).number(), 3704);

    Recordset closed = query("SELECT 1 AS n");
    closed.Close();
    // The lambdas hold the recordset by reference, so they all act on the one closed above. IsOpen
    // is not in the list because it answers on a closed result instead of failing.
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"Close", [&] { closed.Close(); }},
        {"RecordCount", [&] { closed.RecordCount(); }},
        {"Eof", [&] { closed.Eof(); }},
        {"MoveFirst", [&] { closed.MoveFirst(); }},
        {"MoveNext", [&] { closed.MoveNext(); }},
        {"Field", [&] { closed.Field("n"); }},
        {"Delete", [&] { closed.Delete(); }},
        {"FieldCount", [&] { closed.FieldCount(); }},
        {"ValueAt", [&] { closed.ValueAt(0, 0); }},
    };
    for (const auto& [name, operation] : operations) {
        const Failure failure = failureOf(operation);
        EXPECT_EQ(failure.number(), 3704) << name;
        EXPECT_EQ(failure.description(), "Operation is not allowed when the object is closed.") << name;
    }
}

TEST_F(Database, FieldsThatAreNotThereAndOpeningTwiceFail) {
    Recordset one = query("SELECT 1 AS n");
    // An unknown name gives 3265 while there is a current row. Past the last row a known name
    // gives 3021, so the two mistakes can be told apart.
    const Failure unknown = failureOf([&] { one.Field("m"); });
    EXPECT_EQ(unknown.number(), 3265);
    EXPECT_EQ(unknown.description(),
              "Item cannot be found in the collection corresponding to the requested name or ordinal.");
    // The refused Open leaves the first result in place: the steps below still move through its
    // single row.
    EXPECT_EQ(failureOf([&] {
                  one.Open("SELECT 2", kConnectionString, CursorType::Keyset, LockType::ReadOnly);
              }).number(),
              3705);
    // Moving past the only row is allowed and reaches the end. Moving again from there is what
    // fails.
    one.MoveNext();
    const Failure atEnd = failureOf([&] { one.Field("n"); });
    EXPECT_EQ(atEnd.number(), 3021);
    EXPECT_EQ(
        atEnd.description(),
        "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires a "
        "current record.");
    EXPECT_EQ(failureOf([&] { one.MoveNext(); }).number(), 3021);
}

TEST_F(Database, ABadStatementFailsWithTheDriversNumberAndText) {
    Recordset bad;
    const Failure failure = failureOf([&] {
        bad.Open("SELECT * FROM vw_NoSuchView", kConnectionString, CursorType::Keyset, LockType::ReadOnly);
    });
    // SQL Server's number and text, as the legacy driver gives them ("Invalid object name").
    EXPECT_EQ(failure.number(), 208);
    EXPECT_NE(failure.description().find("Invalid object name 'vw_NoSuchView'."), std::string::npos)
        << failure.description();
    // A failed Open leaves the recordset closed, not half open.
    EXPECT_FALSE(bad.IsOpen());
}

TEST_F(Database, AServerThatCannotBeReachedFails) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Driver={SQL Server};server=/nonexistent/folder;database=HalvoDb", "/nonexistent/folder"},
        {"Driver={SQL Server};server=;database=NoSuchDb", "NoSuchDb"},
    };
    for (const auto& [connection, mentioned] : cases) {
        // A fresh recordset for each case, so that one failure cannot affect the next.
        Recordset result;
        const std::string& named = connection;  // clang 14 takes no structured binding into a lambda
        const Failure failure =
            failureOf([&] { result.Open("SELECT 1", named, CursorType::Keyset, LockType::ReadOnly); });
        EXPECT_NE(failure.number(), 0) << connection;
        EXPECT_NE(failure.description().find(mentioned), std::string::npos) << failure.description();
        EXPECT_FALSE(result.IsOpen());
    }
}

// Ends every session on HalvoDb, pooled ones included; returns how many. It runs on another database, so
// that it does not end its own session.
std::int64_t endEverySession() {
    Recordset ended;
    // The server calls pg_terminate_backend once for each session row, so the number of rows is
    // the number of sessions told to end. The values themselves are not read.
    ended.Open(
        "SELECT pg_terminate_backend(pid) AS n FROM pg_stat_activity "
        "WHERE datname = 'HalvoDb' AND pid <> pg_backend_pid()",
        "Driver={SQL Server};server=;database=postgres", CursorType::Keyset, LockType::ReadOnly);
    return ended.RecordCount();
}

// Leaves two idle connections among those the program keeps.
void fillThePool() {
    // Two connections in use at once, each as a command leaves it, both kept afterwards.
    odbc::Connection first(kConnectionString);
    odbc::Connection second(kConnectionString);
    first.reset();
    second.reset();
}

TEST_F(Database, PooledConnectionsThatTheServerEndedAreReplaced) {
    const std::string backend = "SELECT pg_backend_pid() AS n";
    // The backend's process number identifies the server session, so an equal number means the
    // same connection and a different one means a new login.
    const std::int64_t before = countOf(backend);
    fillThePool();
    // At least two ended sessions are needed: after one dead connection is dropped, the next one
    // kept is dead as well, and the query must still succeed.
    ASSERT_GE(endEverySession(), 2);
    EXPECT_NE(countOf(backend), before);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 12);

    // A command begins with a catalog query, a deletion may too.
    fillThePool();
    ASSERT_GE(endEverySession(), 2);
    // Setting a parameter has to look up the procedure's parameters, and here that lookup meets
    // the ended sessions. The command is never executed, so it adds no message.
    Command create(kConnectionString, "csp_BroadcastMessageCreate");
    create.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));

    // The result is read before the sessions end, so its Delete has to find the table's key and
    // remove the row on a new connection. Twelve messages less this one make the eleven expected.
    Recordset rows = query("SELECT * FROM BroadcastMessage ORDER BY RowID", {}, LockType::Pessimistic);
    fillThePool();
    ASSERT_GE(endEverySession(), 2);
    rows.Delete();
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 11);
}

TEST_F(Database, ConnectionsAreKeptForTheNextUseUnlessLeftInATransaction) {
    const std::string backend = "SELECT pg_backend_pid() AS n";
    const std::int64_t first = countOf(backend);
    EXPECT_EQ(countOf(backend), first);  // the same session again: no new login

    ScratchTable table("n integer");
    {
        // With auto-commit off the insert stays pending when the block ends and the connection is
        // destroyed. If that connection were kept as it was, a later count on it would find the
        // row.
        odbc::Connection connection(kConnectionString);
        connection.setAutoCommit(false);
        odbc::Statement(connection).execute("INSERT INTO " + table.name() + " VALUES (1)");
    }
    // The uncommitted row went with its connection: no later statement runs inside that transaction.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 0);
}

// A count read on a connection of its own, outside the program's kept ones (another connection string):
// what another session of the server sees.
std::int64_t countElsewhere(const std::string& statement) {
    // The added setting makes the connection string differ from the program's, so no kept
    // connection fits it. A row that is still uncommitted in another session does not show up in
    // this count.
    Recordset result;
    result.Open(statement, std::string(kConnectionString) + ";ReadOnly=0", CursorType::Keyset,
                LockType::ReadOnly);
    return std::get<std::int64_t>(result.Field("n"));
}

// Stores a message on the older family's server under `storedName`, as the program's creation does.
void createMessage4x(const std::string& storedName) {
    // The same name serves as message id and stream path, and the tests find the row again by the
    // latter. Start and end times are left out and take the procedure's defaults.
    Command create(kConnectionString, "csp_BroadcastMessageCreate");
    create.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));
    create.SetParameter("@MessageID", ParameterType::VarChar, storedName);
    create.SetParameter("@StreamPath", ParameterType::VarChar, storedName);
    create.SetParameter("@Owner", ParameterType::Guid, standInId(103));
    create.Execute();
}

TEST_F(Database, NoCommandInheritsATransactionThatTheServerHoldsOpen) {
    // The server's session keeps a transaction open after the statement (as a procedure that failed after
    // BEGIN TRAN leaves one on the real server), whatever the client's auto-commit says.
    const std::int64_t backend = countOf("SELECT pg_backend_pid() AS n");
    // Opens a transaction on the session that the program keeps. If the creation below ran inside
    // it, its row would stay invisible to countElsewhere, since nothing here sends a COMMIT.
    runOnStandIn("BEGIN");
    createMessage4x("BM_1_open.wav");
    // Committed at once: another session sees it, and so does one after the connections are gone.
    EXPECT_EQ(countElsewhere("SELECT count(*) AS n FROM BroadcastMessage WHERE StreamPath = 'BM_1_open.wav'"),
              1);
    EXPECT_EQ(countOf("SELECT pg_backend_pid() AS n"), backend);  // the kept connection served again
}

TEST_F(Database, AConnectionOnWhichAStatementFailedIsNotKept) {
    const std::string backend = "SELECT pg_backend_pid() AS n";
    const std::int64_t before = countOf(backend);
    // Shows first that the same session normally serves again. Without this the changed number
    // below would prove nothing about the failed statement.
    ASSERT_EQ(countOf(backend), before);
    EXPECT_NE(failureOf([] { query("SELECT 1 / 0 AS n"); }).number(), 0);
    EXPECT_NE(countOf(backend), before);

    Command missing(kConnectionString, "csp_BroadcastMessageCreate");
    // Taken after the Command is made and just before it fails, because the failed query above has
    // already changed the session once.
    const std::int64_t beforeCommand = countOf(backend);
    missing.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));
    EXPECT_NE(failureOf([&] { missing.Execute(); }).number(), 0);  // no @Owner: the procedure refuses
    EXPECT_NE(countOf(backend), beforeCommand);
}

// A trigger that counts a table's deletions in a sequence, which no rollback undoes.
class CountedDeletes {
  public:
    // `body`: the body of a BEFORE DELETE row trigger, which may read `sends`, the count so far. `name`
    // tells apart several such triggers on one table; they fire in the order of their names.
    CountedDeletes(const ScratchTable& table, const std::string& body, const std::string& name = "counted")
        : table_(table.name()), name_(table.name() + "_" + name) {
        // The sequence and the function can share one name because PostgreSQL keeps them apart.
        // The table's random name at the front keeps them distinct from those of other tests.
        runOnStandIn("CREATE SEQUENCE " + name_);
        // The number is drawn in the declaration, before the body runs, so a firing counts even
        // when the body raises an error. The first row deleted sees sends = 1.
        runOnStandIn("CREATE FUNCTION " + name_ + "() RETURNS trigger LANGUAGE plpgsql AS $$ " +
                     "DECLARE sends bigint := nextval('" + name_ + "'); BEGIN " + body + " END $$");
        runOnStandIn("CREATE TRIGGER " + name + " BEFORE DELETE ON " + table_ +
                     " FOR EACH ROW EXECUTE FUNCTION " + name_ + "()");
        trigger_ = name;
    }
    ~CountedDeletes() {
        try {
            // The order matters: the trigger depends on the function, and the server refuses to
            // drop a function that a trigger still uses.
            runOnStandIn("DROP TRIGGER IF EXISTS " + trigger_ + " ON " + table_);
            runOnStandIn("DROP FUNCTION IF EXISTS " + name_ + "()");
            runOnStandIn("DROP SEQUENCE IF EXISTS " + name_);
        } catch (const Failure&) {
        }
    }
    CountedDeletes(const CountedDeletes&) = delete;
    CountedDeletes& operator=(const CountedDeletes&) = delete;

    std::int64_t sends() const {
        // A new sequence already shows a last_value of 1 although no number has been drawn.
        // is_called tells the two states apart, so the count begins at 0.
        return countOf("SELECT CASE WHEN is_called THEN last_value ELSE 0 END AS n FROM " + name_);
    }

  private:
    std::string table_;
    std::string name_;
    std::string trigger_;
};

TEST_F(Database, AChangeIsSentOnceEvenWhenItsConnectionIsLost) {
    ScratchTable table("id integer PRIMARY KEY, note text");
    runOnStandIn("INSERT INTO " + table.name() + " VALUES (1, 'a'), (2, 'b')");
    // The server fails the first deletion as a lost connection does (class 08) and would take a second.
    CountedDeletes counted(
        table,
        "IF sends = 1 THEN RAISE EXCEPTION 'link dropped' USING ERRCODE = '08006'; END IF; "
        "RETURN OLD;");
    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    EXPECT_NE(failureOf([&] { rows.Delete(); }).description().find("link dropped"), std::string::npos);
    // Had the deletion been repeated on a new connection, the second firing would have let the row
    // go: the count would be 2 and one row would be left. The caller gets the failure instead.
    EXPECT_EQ(counted.sends(), 1);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 2);
}

TEST_F(Database, AKeptConnectionTheServerEndedIsReplacedBeforeAChangeIsSent) {
    ScratchTable table("id integer PRIMARY KEY, note text");
    runOnStandIn("INSERT INTO " + table.name() + " VALUES (1, 'a'), (2, 'b')");
    // Returning OLD lets the deletion go ahead, so this trigger does nothing but count.
    CountedDeletes counted(table, "RETURN OLD;");
    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    rows.Delete();  // the table's key is known from here on
    fillThePool();
    ASSERT_GE(endEverySession(), 2);
    rows.Delete();
    // One firing for each of the two rows: the ended connection was noticed before the DELETE was
    // sent, not by sending it twice.
    EXPECT_EQ(counted.sends(), 2);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 0);
}

TEST_F(Database, ARowThatATriggerDeletesItsOwnWayCountsAsDeleted) {
    ScratchTable table("id integer PRIMARY KEY, note text");
    runOnStandIn("INSERT INTO " + table.name() + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
    // The row goes, but the statement's own count says none did.
    CountedDeletes counted(table, "IF pg_trigger_depth() > 1 THEN RETURN OLD; END IF; DELETE FROM " +
                                      table.name() + " WHERE id = OLD.id; RETURN NULL;");
    Recordset rows = query("SELECT * FROM " + table.name() + " ORDER BY id", {}, LockType::Pessimistic);
    // The trigger deletes the row itself. That inner DELETE fires it again at depth 2, where
    // returning OLD lets the row go and stops the recursion. The outer call returns NULL, so the
    // statement reports no row deleted, and Delete has to find out that the row is gone all the
    // same.
    rows.Delete();
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 2);

    // A row that a trigger keeps cannot be deleted.
    CountedDeletes kept(table, "RETURN NULL;", "a_kept");
    // The trigger a_kept sorts before counted and so fires first, and its NULL skips the rest. The
    // statement reports no row deleted, as before, but this time the row is still there, so Delete
    // fails and the result keeps it.
    const Failure failure = failureOf([&] { rows.Delete(); });
    EXPECT_EQ(failure.number(), -2147217864);
    EXPECT_EQ(
        failure.description(),
        "Row cannot be located for updating. Some values may have been changed since it was last read.");
    EXPECT_EQ(rows.RecordCount(), 2);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM " + table.name()), 2);
}

TEST_F(Database, ADriverThatRefusesNamesAsIdentifiersIsAskedWithPlainNames) {
    testing::DriverFaults refusing;
    // The setting is made before the scope begins and lasts to the end of the test, so the
    // creation and the deletion below both run under it.
    refusing.refuseMetadataId = true;
    testing::DriverFaultsScope scope(refusing);
    createMessage4x("BM_1_plain.wav");
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage WHERE StreamPath = 'BM_1_plain.wav'"), 1);

    // A deletion finds its table's key the same way.
    Recordset rows =
        query("SELECT * FROM BroadcastMessageRecipient ORDER BY RowID", {}, LockType::Pessimistic);
    rows.Delete();
    // There are 55 recipients once a message has been created, as DatabaseCreate4x checks, and one
    // was deleted here.
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessageRecipient"), 54);
}

TEST_F(Database, TextsCutIntoPiecesComeBackWhole) {
    // Pieces of 4,095 characters: a surrogate pair at every edge of one, and texts just short of, at and past
    // one and two pieces (4,095 and 8,190 units in all: a short piece leaves what would have filled one).
    for (bool shortPieces : {false, true}) {
        testing::DriverFaults quirks;
        quirks.shortPieces = shortPieces;  // as a driver that keeps a surrogate pair whole
        testing::DriverFaultsScope scope(quirks);
        // The tail adds three UTF-16 units, a pair and one letter. 4092 fills one piece exactly
        // with 4,095 units; 4093 ends the pair on the edge; 4094 splits it between two pieces.
        // 8187 to 8189 do the same at the second edge, 8,190.
        for (int a : {4092, 4093, 4094, 4095, 4096, 8187, 8188, 8189, 8190, 8191}) {
            // The literal is split because a hexadecimal escape takes in every hexadecimal digit
            // that follows, and the letter b is one.
            const std::string tail =
                "\xF0\x9F\x98\x80"
                "b";
            Recordset result =
                query("SELECT repeat('a', CAST(? AS integer)) || ? AS t", {std::int64_t{a}, tail});
            const std::string expected = std::string(static_cast<std::size_t>(a), 'a') + tail;
            EXPECT_EQ(std::get<std::string>(result.Field("t")), expected)
                << a << (shortPieces ? " short" : "");
        }
    }
}

// Texts as wide as the server's widest bounded column (8,000) are read in blocks of rows: every row of every
// block whole, the longest values and one that ends on a surrogate pair too, and nulls among them.
TEST_F(Database, TextsOfTheWidestBoundedColumnsComeBackWholeInBlocks) {
    const std::string pair = "\xF0\x9F\x98\x80";
    // Column a is 7,998 letters and a pair, 8,000 UTF-16 units in all. Column b grows from 200 to
    // 8,000, c is null in rows 7, 14, 21, 28 and 35 and shrinks from 7,999 to 7,960 elsewhere, and
    // d stays short. Long and short values so share each row.
    Recordset result = query(
        "SELECT n, CAST(repeat('a', 7998) || ? AS tsql_text) AS a, CAST(repeat('b', n * 200) AS tsql_text) "
        "AS b, "
        "CAST(CASE WHEN n % 7 = 0 THEN NULL ELSE repeat('c', 8000 - n) END AS tsql_text) AS c, "
        "CAST('d' || n AS tsql_text) AS d, CAST(repeat('e', 8000) AS tsql_text) AS e "
        "FROM generate_series(1, 40) AS n ORDER BY n",
        {pair});
    ASSERT_EQ(result.RecordCount(), 40);
    // The counter and the current row advance together, and the expected lengths are worked out
    // from the counter, so a row lost between two blocks would show at once.
    for (long n = 1; !result.Eof(); ++n, result.MoveNext()) {
        SCOPED_TRACE(n);
        EXPECT_EQ(std::get<std::string>(result.Field("a")), std::string(7998, 'a') + pair);
        EXPECT_EQ(std::get<std::string>(result.Field("b")),
                  std::string(static_cast<std::size_t>(n) * 200, 'b'));
        if (n % 7 == 0)
            EXPECT_TRUE(std::holds_alternative<Null>(result.Field("c")));
        else
            EXPECT_EQ(std::get<std::string>(result.Field("c")),
                      std::string(static_cast<std::size_t>(8000 - n), 'c'));
        EXPECT_EQ(std::get<std::string>(result.Field("d")), "d" + std::to_string(n));
        EXPECT_EQ(std::get<std::string>(result.Field("e")), std::string(8000, 'e'));
    }
}

TEST_F(Database, ARowTheDriverMarksAsFailedFailsTheResult) {
    testing::DriverFaults failing;
    // The view gives seven rows, enough to reach the marked one. The query of a single row at the
    // end runs under the same setting and must not be affected.
    failing.failedRow = 3;
    testing::DriverFaultsScope scope(failing);
    Recordset result;
    EXPECT_NE(failureOf([&] {
                  result.Open("SELECT * FROM vw_Subscriber ORDER BY Alias", kConnectionString,
                              CursorType::Keyset, LockType::ReadOnly);
              }).number(),
              0);
    // One failed row makes the whole Open fail, so no caller gets a result with a gap in it.
    EXPECT_FALSE(result.IsOpen());
    EXPECT_EQ(query("SELECT 1 AS n, 2 AS m").RecordCount(), 1);  // fewer rows than the failed one
}

// The legacy driver gives a newer server's date, time, datetime2 and datetimeoffset columns as nvarchar, as
// long as their longest literal: text in a literal form that its column's size allows is the date it names,
// any other text stays text. Read through bound columns that the driver cannot read again.
TEST_F(Database, DateTextsInColumnsOfTheLegacyDriversSizesAreDates) {
    // The size is the declared length of the column, which may exceed the text's own length. An
    // empty expected value means that the text must come back unchanged as text.
    struct Case {
        const char* text;
        int size;
        std::optional<DateTime> expected;
    };
    // The sizes follow from the literals: 19 for date and time, 27 with a point and seven digits,
    // 34 with an offset such as " +01:00" after that, 26 with an offset but no fraction, 10 for a
    // date, 8 or 16 for a time. Fractions are cut, not rounded, so 23:59:59.9999999 stays on its
    // day. An offset is dropped without shifting the hour.
    const std::vector<Case> cases = {
        {"2024-03-01 09:15:30.2500000", 27, DateTime{2024, 3, 1, 9, 15, 30}},
        {"2024-03-01 09:15:30", 19, DateTime{2024, 3, 1, 9, 15, 30}},
        {"2024-03-01", 10, DateTime{2024, 3, 1, 0, 0, 0}},
        {"2024-02-29 23:59:59.9999999", 27, DateTime{2024, 2, 29, 23, 59, 59}},
        {"2024-03-01 09:15:30.1234567 +01:00", 34, DateTime{2024, 3, 1, 9, 15, 30}},
        {"2024-03-01 09:15:30 -05:30", 26, DateTime{2024, 3, 1, 9, 15, 30}},
        {"0001-01-01 00:00:00.0000000", 27, DateTime{1, 1, 1, 0, 0, 0}},
        {"09:15:30.5000000", 16, DateTime{1899, 12, 30, 9, 15, 30}},
        {"09:15:30", 8, DateTime{1899, 12, 30, 9, 15, 30}},
        {"2023-02-29", 10, std::nullopt},
        {"2024-13-01", 10, std::nullopt},
        {"2024-03-01 24:00:00", 19, std::nullopt},
        {"2024-03-01T09:15:30", 19, std::nullopt},
        {"2024-03-01 09:15:30.", 27, std::nullopt},
        {"2024-03-01 09:15", 27, std::nullopt},
        {"", 27, std::nullopt},
        {"09:15:30 ", 16, std::nullopt},
        {"2024-03-01", 16, std::nullopt},                   // a time column's size
        {"2024-03-01 09:15:30.1234567", 30, std::nullopt},  // no datetime2 is 30 long
        {"2024-03-01 09:15:30", 20, std::nullopt},          // nor any date type 20
        {"2024-03-01", 50, std::nullopt},
    };
    testing::DriverFaults legacy;
    testing::DriverFaultsScope scope(legacy);
    std::string select = "SELECT ";
    std::vector<Value> texts;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Builds one query with a column for each case, named by its place: CAST(? AS varchar(27))
        // AS c0, CAST(? AS varchar(19)) AS c1 and so on. The texts are added in the same order, so
        // each question mark gets its own case.
        select += (i ? ", CAST(? AS varchar(" : "CAST(? AS varchar(") + std::to_string(cases[i].size) +
                  ")) AS c" + std::to_string(i);
        texts.emplace_back(std::string(cases[i].text));
    }
    Recordset result = query(select, texts);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Value expected = c.expected ? Value(*c.expected) : Value(std::string(c.text));
        EXPECT_EQ(result.Field("c" + std::to_string(i)), expected) << c.text << " in " << c.size;
    }
}

TEST_F(Database, DatesThatTheDriverGivesAsTextAreDates) {
    testing::DriverFaults legacy;
    legacy.datesAsText = true;
    testing::DriverFaultsScope scope(legacy);
    // The last two columns guard the limits of the conversion: a null date stays null and an
    // ordinary short text stays text.
    Recordset result = query(
        "SELECT timestamp '2024-03-01 09:15:30.25' AS t, date '2024-03-01' AS d, time '09:15:30.5' AS tm, "
        "NULL::timestamp AS n, CAST('x' AS varchar(5)) AS s");
    EXPECT_EQ(result.Field("t"), Value(DateTime{2024, 3, 1, 9, 15, 30}));
    EXPECT_EQ(result.Field("d"), Value(DateTime{2024, 3, 1, 0, 0, 0}));
    EXPECT_EQ(result.Field("tm"), Value(DateTime{1899, 12, 30, 9, 15, 30}));
    EXPECT_TRUE(isNull(result.Field("n")));
    EXPECT_EQ(result.Field("s"), Value(std::string("x")));
}

// The older family's csp_BroadcastMessageCreate, with the parameters a call gives and leaves out.
struct CreateCase {
    const char* name;
    bool start;
    bool end;
};

class DatabaseCreate4x : public Database, public ::testing::WithParamInterface<CreateCase> {};

TEST_P(DatabaseCreate4x, ParametersLeftOutTakeTheProceduresDefaults) {
    const CreateCase& c = GetParam();
    const std::string messageId = std::string("BM_1_") + c.name + ".wav";
    const DateTime start{2030, 1, 2, 3, 4, 5};
    const DateTime end{2030, 2, 3, 4, 5, 6};

    Command create(kConnectionString, "csp_BroadcastMessageCreate");
    create.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));
    create.SetParameter("@messageid", ParameterType::VarChar, messageId);  // names match whatever their case
    create.SetParameter("@StreamPath", ParameterType::VarChar, messageId);
    create.SetParameter("@Owner", ParameterType::Guid, standInId(103));
    // A parameter left out is not set at all, which differs from setting it to null: the procedure
    // then applies its own default.
    if (c.start) create.SetParameter("@StartTime", ParameterType::Date, start);
    if (c.end) create.SetParameter("@EndTime", ParameterType::Date, end);
    create.Execute();

    // The server works out whether the creation time is recent, so a difference between its clock
    // and the test's does not matter.
    Recordset added = query(
        "SELECT *, localtimestamp(0) - CreationTime < interval '1 minute' AS recent "
        "FROM BroadcastMessage WHERE MessageID = ?",
        {messageId});
    ASSERT_EQ(added.RecordCount(), 1);
    EXPECT_EQ(added.Field("Owner"), Value(standInId(103)));
    EXPECT_EQ(added.Field("Description"), Value(std::string("PLD Added")));
    EXPECT_EQ(added.Field("Priority"), Value(std::int64_t{5}));  // the default of the parameter in between
    EXPECT_EQ(added.Field("recent"), Value(true));
    if (c.start)
        EXPECT_EQ(added.Field("StartTime"), Value(start));
    else
        EXPECT_EQ(added.Field("StartTime"), added.Field("CreationTime"));  // the default: now
    // Unlike the start time, a missing end time is stored as null and not replaced by the current
    // time.
    EXPECT_EQ(added.Field("EndTime"), c.end ? Value(end) : Value(Null{}));
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 13);
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessageRecipient"), 55);
}

// Covers the four combinations of start and end time given or left out. The last argument names
// each test after its case, such as end_only, instead of by a number.
INSTANTIATE_TEST_SUITE_P(Dates, DatabaseCreate4x,
                         ::testing::Values(CreateCase{"both", true, true},
                                           CreateCase{"end_only", false, true},
                                           CreateCase{"start_only", true, false},
                                           CreateCase{"neither", false, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Database, AProcedureThatFailsReportsTheServersTextAndChangesNothing) {
    Command create(kConnectionString, "csp_BroadcastMessageCreate");
    create.SetParameter("@MessageName", ParameterType::VarChar, std::string("PLD Added"));
    create.SetParameter("@MessageID", ParameterType::VarChar, std::string("BM_1_x.wav"));
    create.SetParameter("@StreamPath", ParameterType::VarChar, std::string("BM_1_x.wav"));
    // This owner is not among the subscribers, while 103, used elsewhere, is. The procedure itself
    // refuses the call, and the count below shows that no message was left behind.
    create.SetParameter("@Owner", ParameterType::Guid, standInId(199));
    const Failure failure = failureOf([&] { create.Execute(); });
    EXPECT_NE(failure.description().find("is not a subscriber of this server"), std::string::npos)
        << failure.description();
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), 12);

    Command missing(kConnectionString, "csp_NoSuchProcedure");
    // A procedure that does not exist has no parameters to find, so the name is refused as an
    // unknown item. Execute still goes to the server, whose message has the name in lower case
    // because PostgreSQL folds names that are not quoted.
    EXPECT_EQ(
        failureOf([&] { missing.SetParameter("@X", ParameterType::Integer, std::int64_t{1}); }).number(),
        3265);
    EXPECT_NE(failureOf([&] { missing.Execute(); }).description().find("csp_nosuchprocedure"),
              std::string::npos);
}

class DatabaseQRM : public testing::OnQrm {
  protected:
    // One value for all the commands of the test, so that their entries in the audit log can be
    // counted by it at the end.
    static std::string audit() { return "WORKGROUP\\tester"; }
};

TEST_F(DatabaseQRM, AllocatedFileNameComesBackAndTheMessageIsCreatedAndDeleted) {
    Command allocate(kConnectionString, "csp_AllocateVoiceFile");
    allocate.SetParameter("@AuditAlias", ParameterType::VarChar, audit());
    allocate.SetParameter("@AuditComponent", ParameterType::VarChar, std::string("Pellucid"));
    allocate.SetParameter("@ReserveTime", ParameterType::Integer, std::int64_t{2});
    // An output parameter reads as null until the command has run. Afterwards it holds the value
    // that the procedure gave it.
    EXPECT_TRUE(isNull(allocate.Parameter("@FileName")));
    allocate.Execute();
    const std::string fileName = std::get<std::string>(allocate.Parameter("@FileName"));
    // The file name alone would not show that the reservation was stored, so its row is looked up
    // together with the reserve time passed above.
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM VoiceFileAllocation WHERE FileName = ? AND ReserveTime = 2",
                      {fileName}),
              1);

    // The later counts are compared with this starting number: one more after the creation, the
    // same again after the deletion.
    const std::int64_t messages = countOf("SELECT count(*) AS n FROM BroadcastMessage");
    const DateTime end{2031, 12, 31, 23, 59, 59};
    Command create(kConnectionString, "csp_BroadcastMessageCreate");
    create.SetParameter("@AuditAlias", ParameterType::VarChar, audit());
    create.SetParameter("@AuditComponent", ParameterType::VarChar, std::string("Pellucid"));
    // The creation takes the name that the first command allocated, so the two commands must run
    // in this order.
    create.SetParameter("@StreamFile", ParameterType::VarChar, fileName);
    create.SetParameter("@SubscriberObjectID", ParameterType::Guid, standInId(102));
    create.SetParameter("@EndDate", ParameterType::Date, end);
    create.Execute();

    // The test has no identifier for the new message yet, so it is found through its file's name.
    // The identifier read from this row is what the deletion needs.
    Recordset added = query(
        "SELECT m.* FROM BroadcastMessage m JOIN StreamFile f ON f.ObjectID = m.StreamFileObjectID "
        "WHERE f.FileName = ?",
        {fileName});
    ASSERT_EQ(added.RecordCount(), 1);
    // No start date was given, so the procedure uses the moment of creation for both.
    EXPECT_EQ(added.Field("StartDate"), added.Field("CreationDate"));
    EXPECT_EQ(added.Field("Priority"), Value(std::int64_t{5}));
    EXPECT_EQ(added.Field("EndDate"), Value(end));
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), messages + 1);
    const std::string id = std::get<std::string>(added.Field("ObjectID"));

    Command remove(kConnectionString, "csp_BroadcastMessageDelete");
    remove.SetParameter("@AuditAlias", ParameterType::VarChar, audit());
    remove.SetParameter("@AuditComponent", ParameterType::VarChar, std::string("Pellucid"));
    remove.SetParameter("@ObjectID", ParameterType::Guid, id);
    remove.Execute();
    EXPECT_EQ(countOf("SELECT count(*) AS n FROM BroadcastMessage"), messages);
    EXPECT_EQ(
        countOf("SELECT count(*) AS n FROM BroadcastMessageRecipient WHERE BroadcastMessageObjectID = ?",
                {id}),
        0);
    // Three commands ran under this alias, the allocation, the creation and the deletion, and
    // three log entries are expected.
    EXPECT_EQ(
        countOf("SELECT count(*) AS n FROM AuditLog WHERE AuditAlias = ? AND AuditComponent = 'Pellucid'",
                {audit()}),
        3);
}

}  // namespace
}  // namespace pellucid
