#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "core/Regional.h"
#include "create/CreateFixture.h"
#include "mainwindow/MainForm.h"
#include "support/Immutable.h"

// Creating a message end to end through the windows, against the stand-in server of each family.

namespace pellucid {
namespace {

using testing::countOnStandIn;
using testing::filesIn;
using testing::NewMessage;
using testing::readFile;
using testing::standInId;

using Create = testing::CreateOn<testing::OnStandIn>;
using Create4x = testing::CreateOn<testing::On4x>;
using CreateQrm = testing::CreateOn<testing::OnQrm>;

// The procedure that stores a new message on this run's family, as failures name it.
const char* storingProcedure() {
    return Create::quorum() ? "AddBroadcastMessage_QRM" : "AddBroadcastMessage_4x";
}

// The cells are kept as the text shown in the grid, so dates are compared in the form that
// generalDate gives them.
struct Listed {
    std::string id, sender, created, start, end, pending;
};

// The main list's rows whose ids are not in `known`.
std::vector<Listed> rowsOtherThan(const Grid& grid, const std::set<std::string>& known) {
    std::vector<Listed> rows;
    auto cell = [&](long row, const char* key) { return grid.CellText(row, grid.ColumnIndexByKey(key)); };
    // Row 0 is not a message, so the loop starts at 1. An empty list still has that row and gives
    // no result.
    for (long r = 1; r < grid.RowCount(); ++r)
        if (!known.count(cell(r, "ObjectID")))
            rows.push_back({cell(r, "ObjectID"), cell(r, "Sender"), cell(r, "Created"), cell(r, "StartDate"),
                            cell(r, "EndDate"), cell(r, "Pending")});
    return rows;
}

// Taken before an insert, so that the new row can be told from the old ones by its id, wherever
// the refilled list puts it.
std::set<std::string> idsIn(const Grid& grid) {
    std::set<std::string> ids;
    for (long r = 1; r < grid.RowCount(); ++r)
        ids.insert(grid.CellText(r, grid.ColumnIndexByKey("ObjectID")));
    return ids;
}

// Whole days of 86400 seconds keep the time of day. The product is made in 64 bits, so it cannot
// overflow an int.
DateTime daysAfter(const DateTime& t, int days) {
    return DateTime::fromSecondsSince1970(t.secondsSince1970() + std::int64_t{86400} * days);
}

Recordset queryStandIn(const std::string& statement, const std::vector<Value>& parameters) {
    Recordset result;
    result.Open(statement, kConnectionString, CursorType::Keyset, LockType::ReadOnly, parameters);
    return result;
}

// Throws std::bad_variant_access if the value is not text, so a NULL or a number in a column ends
// the test instead of passing as an empty string.
std::string text(const Value& value) { return std::get<std::string>(value); }

#ifndef _WIN32
// Makes a folder refuse new files for the length of a test, also to root (through the immutable flag).
class ClosedFolder {
  public:
    explicit ClosedFolder(const std::filesystem::path& folder) : folder_(folder) {
        // The permissions go first, because an immutable folder refuses a change of mode. Root is
        // not bound by permissions, so only for root is the flag set as well.
        std::filesystem::permissions(folder_,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        if (geteuid() == 0) setImmutable(true);
    }
    ~ClosedFolder() {
        // Undone in the reverse order: the mode can be given back only once the flag is off. This
        // has to happen before the fixture deletes its folder, which holds because the object is
        // local to the test.
        if (immutable_) setImmutable(false);
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    ClosedFolder(const ClosedFolder&) = delete;
    ClosedFolder& operator=(const ClosedFolder&) = delete;

    // Whether a file really cannot be made there.
    bool refusesFiles() const {
        // Tried for real, since neither the mode nor the flag is sure to work on every file
        // system. The temporary stream is closed before the next line removes the file.
        const auto probe = folder_ / "probe";
        if (!std::ofstream(probe)) return true;
        std::filesystem::remove(probe);
        return false;
    }

  private:
    void setImmutable(bool on) {
        // Remembered only if the call worked, so the destructor clears the flag only where it was
        // really set.
        if (testing::setImmutable(folder_, on)) immutable_ = on;
    }
    std::filesystem::path folder_;
    bool immutable_ = false;
};
#endif

// Where the family keeps a listed message's voice file: checks the stored row and gives the file's name.
std::string storedFileOf4x(const Listed& row, std::int64_t secondsAtCreation) {
    Recordset stored =
        queryStandIn("SELECT * FROM BroadcastMessage WHERE BroadcastMessageObjectID = ?", {row.id});
    EXPECT_EQ(stored.RecordCount(), 1);
    const std::string name = text(stored.Field("MessageID"));
    // The name is made from the clock's seconds and the file's own name. rfind with position 0
    // matches only at the start, so this is a test for the prefix.
    EXPECT_EQ(name.rfind("BM_" + std::to_string(secondsAtCreation) + "_", 0), 0u) << name;
    EXPECT_EQ(stored.Field("StreamPath"), Value(name));
    EXPECT_EQ(stored.Field("Description"), Value(std::string("PLD Added")));
    EXPECT_EQ(stored.Field("Priority"), Value(std::int64_t{5}));  // bound by name: the default in between
    return name;
}

// The newer family's message, its stream file and allocation, with the audit stamp of both steps.
std::string storedFileOfQrm(const Listed& row) {
    // The joins demand the whole chain: the message points to its stream file, and the allocation
    // carries both that file's name and the message's id. If one link is missing no row comes
    // back, and the count below shows it.
    Recordset stored = queryStandIn(
        "SELECT f.FileName, m.Priority, a.ReserveTime, a.AuditAlias, a.AuditComponent FROM "
        "BroadcastMessage m "
        "JOIN StreamFile f ON f.ObjectID = m.StreamFileObjectID "
        "JOIN VoiceFileAllocation a ON a.FileName = f.FileName AND a.MessageObjectID = m.ObjectID "
        "WHERE m.ObjectID = ?",
        {row.id});
    EXPECT_EQ(stored.RecordCount(), 1);
    const std::string name = text(stored.Field("FileName"));
    EXPECT_EQ(stored.Field("Priority"), Value(std::int64_t{5}));
    EXPECT_EQ(stored.Field("ReserveTime"), Value(std::int64_t{2}));
    EXPECT_EQ(stored.Field("AuditAlias"), Value(std::string("WORKGROUP\\admin")));
    EXPECT_EQ(countOnStandIn("SELECT * FROM AuditLog WHERE AuditAlias = ? AND AuditComponent = 'Pellucid' "
                             "AND Detail LIKE ?",
                             {std::string("WORKGROUP\\admin"), "%" + name + "%"}),
              2);  // the allocation and the creation
    return name;
}

// Each combination of dates, through the main window's button; the new message in the refilled list, stored
// as its family stores it.
TEST_F(Create, EachDateCombinationIsStoredAndListed) {
    struct Case {
        const char* name;
        bool start, end;
    };
    const std::string everyone = quorum() ? "6" : "5";
    const DateTime opening = t.clock.at;
    const DateTime start = daysAfter(opening, 5);
    const DateTime end = daysAfter(opening, 35);
    // Each case writes samples of its own, tones 11 to 14, so that a copy of the wrong file would
    // show when the contents are compared.
    int tone = 10;
    for (const Case& c : {Case{"neither", false, false}, Case{"start", true, false}, Case{"end", false, true},
                          Case{"both", true, true}}) {
        NewMessage message{sources / (std::string(c.name) + ".wav")};
        testing::writeWav(message.wav, ++tone);
        const std::string sent = readFile(message.wav);
        if (c.start) message.start = start;
        if (c.end) message.end = end;

        MainForm main(t.program);
        // Filled once beforehand to learn the ids already there. Each round has a main window of
        // its own, and the messages of earlier rounds count as known.
        main.RefreshMessageList();
        const std::set<std::string> before = idsIn(main.gridMessages);
        t.windows.answers["frmSendNew"] = [&](Form& shown) {
            auto& dialog = static_cast<SendNewForm&>(shown);
            fillIn(dialog, message);
            dialog.cmdInsert.click();
            EXPECT_FALSE(dialog.isLoaded()) << c.name;
        };
        // The first filling may have reported missing subscribers as well. They are cleared so
        // that the insert's own message is the first in the list.
        t.person.messages.clear();
        main.cmdAddNew.click();
        // The refill then names the stand-in's messages whose owners it cannot find.
        ASSERT_FALSE(t.person.messages.empty()) << c.name;
        EXPECT_EQ(t.person.messages[0], "Message added") << c.name;
        for (std::size_t i = 1; i < t.person.messages.size(); ++i)
            EXPECT_EQ(t.person.messages[i].rfind("Could not find subscriber", 0), 0u) << t.person.messages[i];

        const auto added = rowsOtherThan(main.gridMessages, before);
        ASSERT_EQ(added.size(), 1u) << c.name;
        const Listed& row = added[0];
        EXPECT_EQ(row.sender, "Alice Archer") << c.name;
        EXPECT_EQ(row.pending, everyone) << c.name;
        // A date left out takes the procedure's default: the start is the moment of creation, no end.
        EXPECT_EQ(row.start, c.start ? generalDate(t.regional, start) : row.created) << c.name;
        // The expected text keeps the opening's time of day, although only year, month and day are
        // picked in the dialog.
        EXPECT_EQ(row.end, c.end ? generalDate(t.regional, end) : "") << c.name;

        const std::string stored =
            quorum() ? storedFileOfQrm(row) : storedFileOf4x(row, opening.secondsSince1970());
        EXPECT_EQ(readFile(streams / pathFromUtf8(stored)), sent) << c.name;
        EXPECT_EQ(readFile(message.wav), sent) << c.name;  // the source stays as it was
    }
    // One file for each of the four cases: no insert wrote over another's copy or left a second
    // one.
    EXPECT_EQ(filesIn(streams).size(), 4u);
}

TEST_F(Create4x, TheStoredNameCountsLocalSecondsPast2038) {
    // The clock's reading is counted as it stands, without a time zone. The second moment is past
    // 2147483647, the end of a signed 32-bit count, and must neither wrap nor turn negative in the
    // name.
    const std::pair<DateTime, std::string> cases[] = {
        {{2005, 9, 14, 12, 0, 0}, "BM_1126699200_greeting.wav"},
        {{2040, 1, 1, 0, 0, 0}, "BM_2208988800_greeting.wav"},
    };
    for (const auto& [now, name] : cases) {
        t.clock.at = now;
        inDialog([&](SendNewForm& dialog) {
            fillIn(dialog, {wav});
            dialog.cmdInsert.click();
        });
        EXPECT_EQ(readFile(streams / name), readFile(wav)) << name;
        EXPECT_EQ(countOnStandIn("SELECT * FROM BroadcastMessage WHERE MessageID = ? AND StreamPath = ?",
                                 {name, name}),
                  1);
    }
}

// The clock stands still between the inserts, so both messages would get the same name. The second
// takes the next second instead: with the clock at S the folder holds BM_S_greeting.wav and
// BM_S+1_greeting.wav. The two sources have different samples, which shows that neither copy
// replaced the other.
TEST_F(Create4x, TwoInsertsOfOneFileNameInOneSecondKeepBothFiles) {
    const auto other = sources / "other";
    std::filesystem::create_directories(other);
    testing::writeWav(other / "greeting.wav", 99);
    for (const auto& file : {wav, other / "greeting.wav"})
        inDialog([&](SendNewForm& dialog) {
            fillIn(dialog, {file});
            dialog.cmdInsert.click();
        });
    const std::int64_t seconds = t.clock.at.secondsSince1970();
    const std::string first = "BM_" + std::to_string(seconds) + "_greeting.wav";
    const std::string second = "BM_" + std::to_string(seconds + 1) + "_greeting.wav";
    EXPECT_EQ(filesIn(streams), (std::set<std::string>{first, second}));
    EXPECT_EQ(readFile(streams / first), readFile(wav));
    EXPECT_EQ(readFile(streams / second), readFile(other / "greeting.wav"));
    for (const std::string& name : {first, second})
        EXPECT_EQ(countOnStandIn("SELECT * FROM BroadcastMessage WHERE MessageID = ?", {name}), 1) << name;
    EXPECT_EQ(t.person.messages, (std::vector<std::string>(2, "Message added")));
}

TEST_F(Create4x, AStoredNameOfMoreThan40CharactersIsRefused) {
    // The prefix BM_, ten digits and an underscore make 14 characters. With the 26 of this file
    // name that is exactly 40, and the next name, one letter longer, gives 41.
    const auto longest = sources / "abcdefghijklmnopqrstuv.wav";  // 26: the stored name has 40
    const auto tooLong = sources / "abcdefghijklmnopqrstuvw.wav";
    for (const auto& file : {longest, tooLong}) testing::writeWav(file, 5);
    const std::int64_t messages = messageCount();

    // Called without the dialog, with no dates. The refusal comes before anything is copied or
    // registered, so both the folder and the message count stay as they were.
    AddBroadcastMessage_4x(t.program, {utf8Of(tooLong), standInId(101), std::nullopt, std::nullopt});
    EXPECT_EQ(t.person.messages,
              std::vector<std::string>{"The total file name length needs to be less than 25 characters"});
    EXPECT_TRUE(filesIn(streams).empty());
    EXPECT_EQ(messageCount(), messages);

    t.person.messages.clear();
    AddBroadcastMessage_4x(t.program, {utf8Of(longest), standInId(101), std::nullopt, std::nullopt});
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"Message added"});
    EXPECT_EQ(filesIn(streams).size(), 1u);
    EXPECT_EQ(messageCount(), messages + 1);
}

// The dialog's close box while Insert stores the message is ignored too: the window stays until the person
// has been told the outcome.
TEST_F(Create4x, ASecondInsertOrTheCloseBoxWhileTheFirstRunsIsIgnored) {
    int inserts = 0;
    bool waiting = false;
    bool shownAfterClose = false;
    inDialog([&](SendNewForm& dialog) {
        fillIn(dialog, {wav});
        // Runs whenever the insert lets waiting events through, which is when a person's second
        // click would arrive. The wait pointer is sampled on each run, but the click and the close
        // are tried only on the first, so the hook cannot start itself over and over.
        t.person.duringEvents = [&] {
            waiting = waiting || t.person.waitPointer;
            if (inserts++ != 0) return;
            dialog.cmdInsert.click();
            dialog.closeBox();
            // Noted here and checked later, because the dialog does close once the insert is
            // finished.
            shownAfterClose = dialog.isShown();
        };
        dialog.cmdInsert.click();
        // The hook refers to the dialog, which is gone when inDialog returns, so it must not stay
        // registered.
        t.person.duringEvents = nullptr;
        EXPECT_FALSE(dialog.isShown()) << "the dialog stayed once the message was stored";
    });
    EXPECT_TRUE(waiting);
    EXPECT_TRUE(shownAfterClose) << "the close box closed the dialog while its message was being stored";
    EXPECT_FALSE(t.person.waitPointer);
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"Message added"});
    EXPECT_EQ(filesIn(streams).size(), 1u);
    EXPECT_EQ(messageCount(), 13);
    const auto lines = t.logLines();
    EXPECT_EQ(std::count_if(
                  lines.begin(), lines.end(),
                  [](const std::string& line) { return line.ends_with(" Adding new broadcast message"); }),
              1);
}

TEST_F(Create4x, LeavingByExitLogsNothingAndTheListIsReadAgain) {
    MainForm main(t.program);
    main.RefreshMessageList();
    main.gridMessages.moveToRow(3);
    t.person.files.push_back(utf8Of(wav));
    t.windows.answers["frmSendNew"] = [](Form& shown) {
        auto& dialog = static_cast<SendNewForm&>(shown);
        dialog.cmbBrowse.click();
        dialog.cmdExit.click();
    };
    // The number of lines so far is also the index of the first line written after the click. The
    // ASSERT below makes sure that such a line exists before it is read.
    const auto before = t.logLines().size();
    main.cmdAddNew.click();
    const auto lines = t.logLines();
    ASSERT_GT(lines.size(), before);
    EXPECT_EQ(lines[before], "Entering RefreshMessageList");  // the refill, and nothing of the dialog's
    // The refill keeps the person's place: row 3 was current before the dialog opened and is
    // current again. The 13 rows are the twelve messages and row 0.
    EXPECT_EQ(main.gridMessages.CurrentRow(), 3);
    EXPECT_EQ(main.gridMessages.RowCount(), 13);
    EXPECT_TRUE(filesIn(streams).empty());
}

// A registration that fails: the report, no success message, and nothing of ours left in the folder.
TEST_F(Create, AFailedRegistrationTakesItsCopyAway) {
    const std::int64_t messages = messageCount();
    inDialog([&](SendNewForm& dialog) {
        fillIn(dialog, {wav});
        // Put in place of the owner that fillIn has just picked, so the dialog's own checks are
        // satisfied and the failure comes from the server.
        dialog.txtSubscriberObjectID.text = standInId(199);  // no such subscriber
        t.person.messages.clear();
        dialog.cmdInsert.click();
        EXPECT_FALSE(dialog.isLoaded());
    });
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_EQ(t.person.messages[0].rfind("Error ", 0), 0u);
    // The number and the text come from the server, so only the procedure and the form are
    // compared.
    EXPECT_NE(t.person.messages[0].find(std::string(") in procedure ") + storingProcedure() +
                                        " of Form frmSendNew"),
              std::string::npos)
        << t.person.messages[0];
    EXPECT_TRUE(filesIn(streams).empty());
    EXPECT_EQ(messageCount(), messages);
}

// The server stops after the dialog was filled in: reports, no success, nothing left in the folder.
TEST_F(Create, AServerStoppedBeforeInsertLeavesNothing) {
#ifdef _WIN32
    GTEST_SKIP() << "the stand-in is stopped and started from the Linux side";
#else
    bool restarted = false;
    inDialog([&](SendNewForm& dialog) {
        fillIn(dialog, {wav});
        // A failed ASSERT leaves only the lambda. The flag then stays false and the check after
        // the dialog ends the test.
        ASSERT_TRUE(testing::standIn("stop"));
        t.person.messages.clear();
        dialog.cmdInsert.click();
        // Started again before anything is checked, so that a failing expectation cannot leave the
        // server down for the tests that follow.
        restarted = testing::standIn("start");
    });
    ASSERT_TRUE(restarted);
    ASSERT_FALSE(t.person.messages.empty());
    for (const std::string& message : t.person.messages) EXPECT_EQ(message.rfind("Error ", 0), 0u) << message;
    EXPECT_TRUE(filesIn(streams).empty());
#endif
}

// The stream-files folder gone, then refusing files: nothing is registered and the person is told why.
TEST_F(Create, NoStreamFilesFolderOrAClosedOneRegistersNothing) {
    const std::int64_t messages = messageCount();
    auto insert = [&] {
        t.person.messages.clear();
        inDialog([&](SendNewForm& dialog) {
            fillIn(dialog, {wav});
            dialog.cmdInsert.click();
        });
    };
    // SetUp made the folder, so it is taken away here. The client must not make it again by
    // itself: the message names the folder, and the count shows that nothing reached the server.
    std::filesystem::remove_all(streams);
    insert();
    EXPECT_EQ(t.person.messages,
              std::vector<std::string>{"The stream-files folder " + utf8Of(streams) + kPathSeparator +
                                       " does not exist, so the message was not added."});
    EXPECT_EQ(messageCount(), messages);

#ifndef _WIN32
    std::filesystem::create_directories(streams);
    // Declared after the folder is made again, and opened up at the end of the test so that the
    // fixture can delete it.
    ClosedFolder closed(streams);
    if (!closed.refusesFiles()) GTEST_SKIP() << "this system lets the test write into a read-only folder";
    insert();
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_NE(t.person.messages[0].find(std::string(") in procedure ") + storingProcedure() +
                                        " of Form frmSendNew"),
              std::string::npos)
        << t.person.messages[0];
    EXPECT_EQ(messageCount(), messages);
    EXPECT_TRUE(filesIn(streams).empty());
#endif
}

TEST_F(CreateQrm, AFolderTheServerDoesNotNameRegistersNothing) {
    // Takes away the row in which SetUp named the folder. The folder itself still exists, so the
    // only thing lacking is the server's answer.
    testing::runOnStandIn("DELETE FROM Configuration");
    const std::int64_t messages = messageCount();
    inDialog([&](SendNewForm& dialog) {
        fillIn(dialog, {wav});
        dialog.cmdInsert.click();
    });
    EXPECT_EQ(t.person.messages,
              std::vector<std::string>{
                  "The server's stream-files folder could not be found, so the message was not added."});
    EXPECT_EQ(messageCount(), messages);
}

// Another body for the stand-in's csp_AllocateVoiceFile for the length of a test: it hands out the name
// that `fileName` (an SQL expression) gives, and with `recorded` lets csp_BroadcastMessageCreate take it.
class AllocationReplaced {
  public:
    explicit AllocationReplaced(const std::string& fileName, bool recorded = false) {
        // Read before the function is replaced. pg_get_functiondef gives a complete CREATE OR
        // REPLACE statement, so running that text again is all the destructor needs to do. The
        // name is in lower case because PostgreSQL folds unquoted names that way.
        Recordset definition =
            queryStandIn("SELECT pg_get_functiondef('csp_allocatevoicefile'::regproc) AS d", {});
        original_ = text(definition.Field("d"));
        // The argument types must stay those of the function replaced, or PostgreSQL would add an
        // overload beside it. The expression goes into the body as it is, so a literal name brings
        // its own quotes and NULL is given without any.
        testing::runOnStandIn(
            "CREATE OR REPLACE FUNCTION csp_AllocateVoiceFile(\"@AuditAlias\" varchar, \"@AuditComponent\" "
            "varchar, "
            "\"@ReserveTime\" integer DEFAULT 2, INOUT \"@FileName\" varchar DEFAULT NULL) LANGUAGE plpgsql "
            "AS "
            "$$ BEGIN \"@FileName\" := " +
            fileName + ";" +
            (recorded
                 ? " INSERT INTO VoiceFileAllocation (FileName, ReserveTime, AuditAlias, AuditComponent) "
                   "VALUES (\"@FileName\", \"@ReserveTime\", \"@AuditAlias\", \"@AuditComponent\");"
                 : "") +
            " END $$");
    }
    ~AllocationReplaced() { testing::runOnStandIn(original_); }
    AllocationReplaced(const AllocationReplaced&) = delete;
    AllocationReplaced& operator=(const AllocationReplaced&) = delete;

  private:
    std::string original_;
};

TEST_F(CreateQrm, AnAllocatedNameThatLeadsOutOrNoneAtAllRegistersNothing) {
    const std::int64_t messages = messageCount();
    const std::pair<const char*, std::string> cases[] = {
        {"'../escape.wav'",
         "The server allocated the voice file name ../escape.wav, which leads out of the stream-files "
         "folder, so the "
         "message was not added."},
        {"NULL", "The server allocated no voice file, so the message was not added."},
    };
    for (const auto& [allocated, said] : cases) {
        // Lives for one round, so the server's own function is back before the next round reads
        // and replaces it.
        AllocationReplaced replaced(allocated);
        t.person.messages.clear();
        inDialog([&](SendNewForm& dialog) {
            fillIn(dialog, {wav});
            dialog.cmdInsert.click();
        });
        EXPECT_EQ(t.person.messages, std::vector<std::string>{said});
    }
    // The place the name would lead to: one step up from the stream-files folder is the server's
    // folder.
    EXPECT_FALSE(std::filesystem::exists(server.path() / "escape.wav"));
    EXPECT_TRUE(filesIn(streams).empty());
    EXPECT_EQ(messageCount(), messages);
}

TEST_F(CreateQrm, AFileAlreadyOfTheAllocatedNameIsCopiedOver) {
    // The server may reserve the name by making the file, or a stale file may hold it.
    AllocationReplaced allocation("'reserved.wav'", true);
    const auto reserved = streams / "reserved.wav";
    std::ofstream(reserved) << "made by the server";
    AddBroadcastMessage_QRM(t.program, {utf8Of(wav), standInId(101), {}, {}});
    EXPECT_EQ(t.person.messages, std::vector<std::string>{"Message added"});
    // The copy has taken the place of the text that was there, whole and under the allocated name.
    EXPECT_EQ(readFile(reserved), readFile(wav));
    EXPECT_EQ(countOnStandIn("SELECT * FROM vw_StreamFile WHERE FileName = 'reserved.wav'"), 1);

    // A file that was there before is not ours to remove when the registration then fails.
    for (const char* table : {"StreamFile", "VoiceFileAllocation"})
        testing::runOnStandIn(std::string("DELETE FROM ") + table);
    t.person.messages.clear();
    AddBroadcastMessage_QRM(t.program, {utf8Of(wav), standInId(199), {}, {}});
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_EQ(t.person.messages[0].rfind("Error ", 0), 0u) << t.person.messages[0];
    // The second call fails on the unknown subscriber. Unlike a copy made under a new name, this
    // file stays, since it was there before the call.
    EXPECT_EQ(readFile(reserved), readFile(wav));
}

TEST_F(CreateQrm, AnAllocatedNameInASubFolderMakesTheSubFolder) {
    {
        // The server may use the Windows separator. It has to be read as a sub-folder on every
        // system, not as part of the file's name. The block ends here to put the server's function
        // back before the next replacement.
        AllocationReplaced allocation("'2024\\greeting.wav'", true);
        AddBroadcastMessage_QRM(t.program, {utf8Of(wav), standInId(101), {}, {}});
        EXPECT_EQ(t.person.messages, std::vector<std::string>{"Message added"});
        EXPECT_EQ(readFile(streams / "2024" / "greeting.wav"), readFile(wav));
    }
    // A failed registration takes the sub-folder that it made away with its copy.
    AllocationReplaced allocation("'2025/sub/greeting.wav'", true);
    t.person.messages.clear();
    AddBroadcastMessage_QRM(t.program, {utf8Of(wav), standInId(199), {}, {}});
    ASSERT_EQ(t.person.messages.size(), 1u);
    EXPECT_EQ(t.person.messages[0].rfind("Error ", 0), 0u) << t.person.messages[0];
    // filesIn lists sub-folders too, but does not look inside them. Both 2025 and the folder
    // within it are gone, while 2024 stays because the first message's file is in it.
    EXPECT_EQ(filesIn(streams), std::set<std::string>{"2024"});
}

// The server stores the message and then fails the call, as when the link drops while its results drain:
// each row is committed at once in a session of its own, and an error is raised after the message's row.
class StoredThenFailing {
  public:
    explicit StoredThenFailing(bool quorum) : quorum_(quorum) {
        testing::runOnStandIn("CREATE EXTENSION IF NOT EXISTS dblink");
        // The trigger writes the row through dblink, in a second session whose commit the later
        // error cannot undo. That session's insert fires the same trigger, which knows it by its
        // application name and lets the row through; without this check it would call itself
        // endlessly. In the calling session the message's table then raises the error, while a
        // stream-file row returns NULL, which skips the insert already done elsewhere.
        testing::runOnStandIn(
            "CREATE OR REPLACE FUNCTION test_stored_then_failing() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN "
            "IF current_setting('application_name') = 'test_stored' THEN RETURN NEW; END IF; "
            "PERFORM dblink_exec(format('dbname=%s port=%s host=%s user=%s application_name=test_stored', "
            "current_database(), current_setting('port'), "
            "quote_literal(split_part(current_setting('unix_socket_directories'), ',', 1)), current_user), "
            "format('INSERT INTO %I SELECT (%L::%I).*', TG_TABLE_NAME, NEW, TG_TABLE_NAME)); "
            "IF TG_TABLE_NAME = 'broadcastmessage' THEN RAISE EXCEPTION 'the link dropped'; END IF; "
            "RETURN NULL; END $$");
        for (const char* table : tables())
            testing::runOnStandIn(std::string("CREATE TRIGGER test_stored_then_failing BEFORE INSERT ON ") +
                                  table + " FOR EACH ROW EXECUTE FUNCTION test_stored_then_failing()");
    }
    ~StoredThenFailing() {
        // A destructor must not let an exception out, or the program would end. The triggers go
        // before the function, because PostgreSQL does not drop a function that a trigger still
        // uses.
        try {
            for (const char* table : tables())
                testing::runOnStandIn(std::string("DROP TRIGGER IF EXISTS test_stored_then_failing ON ") +
                                      table);
            testing::runOnStandIn("DROP FUNCTION IF EXISTS test_stored_then_failing()");
        } catch (...) {
        }
    }
    StoredThenFailing(const StoredThenFailing&) = delete;
    StoredThenFailing& operator=(const StoredThenFailing&) = delete;

  private:
    std::vector<const char*> tables() const {
        // On this family a message refers to its stream file, and the second session cannot see
        // rows the caller has not committed. So the stream file's row has to be committed in the
        // same way.
        if (quorum_) return {"StreamFile", "BroadcastMessage"};
        return {"BroadcastMessage"};
    }
    bool quorum_;
};

// The message stays registered after the failure: so does its voice file, and the person learns which.
template <class Fixture>
void expectAMessageStoredBeforeTheFailureKeepsItsFile(Fixture& f, bool quorum) {
    const std::int64_t messages = f.messageCount();
    {
        StoredThenFailing failing(quorum);
        // The full name is needed: plain NewMessage here means the fixture's struct of what the
        // person enters, while the storing procedures take the program's own, with the file's path
        // and the owner's id.
        const pellucid::NewMessage message{utf8Of(f.wav), standInId(101), {}, {}};
        if (quorum)
            AddBroadcastMessage_QRM(f.t.program, message);
        else
            AddBroadcastMessage_4x(f.t.program, message);
    }
    // The row is there although the call failed, so taking the copy away would leave a message
    // without its voice file.
    EXPECT_EQ(f.messageCount(), messages + 1);
    const auto files = filesIn(f.streams);
    ASSERT_EQ(files.size(), 1u);
    const auto kept = f.streams / pathFromUtf8(*files.begin());
    EXPECT_EQ(readFile(kept), readFile(f.wav));
    // The error first, then the note about the file. "Message added" must not appear, since the
    // client cannot know how the call ended on the server.
    ASSERT_EQ(f.t.person.messages.size(), 2u);
    EXPECT_EQ(f.t.person.messages[0].rfind("Error ", 0), 0u);
    EXPECT_NE(f.t.person.messages[0].find("the link dropped"), std::string::npos) << f.t.person.messages[0];
    EXPECT_EQ(f.t.person.messages[1],
              "The message may have been added on the server; its voice file " + utf8Of(kept) + " was kept.");
}

TEST_F(Create4x, AMessageStoredBeforeTheFailureKeepsItsFile) {
    expectAMessageStoredBeforeTheFailureKeepsItsFile(*this, false);
}

TEST_F(CreateQrm, AMessageStoredBeforeTheFailureKeepsItsFile) {
    expectAMessageStoredBeforeTheFailureKeepsItsFile(*this, true);
}

}  // namespace
}  // namespace pellucid
