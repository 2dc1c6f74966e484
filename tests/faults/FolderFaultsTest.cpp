#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "create/CreateFixture.h"
#include "messages/MessageCommands.h"
#include "messages/MessageFile.h"
#include "support/Immutable.h"

// The folders and files that the program works on, in the states a server may leave them: the stream-files
// folder gone or refusing changes, a voice file that cannot be replaced, the logs folder that cannot be
// written, a full disk. Elsewhere: Create.NoStreamFilesFolderOrAClosedOneRegistersNothing (creation into a
// missing or closed folder), DeleteMessage4x.AVoiceFileThatCannotBeRemovedIsNamedAndTheMessageIsStillDeleted
// (a read-only folder on Linux, a file held open on Windows) and TwoRowsUnderOneIdentifierBothGoWithBothFiles
// (a read-only voice file), RunLog.AFolderThatCannotBeMadeIsReportedInTheColonForm.

namespace pellucid {
namespace {

using testing::standInId;

using testing::anySays;

// A file or folder that refuses every change for the length of a test: read-only, and immutable for root;
// on Windows a file is also held open without leave to write or delete it.
class Unchangeable {
  public:
    explicit Unchangeable(const std::filesystem::path& path) : path_(path) {
        permissions_ = std::filesystem::status(path).permissions();
        std::filesystem::permissions(path,
                                     std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_write |
                                         std::filesystem::perms::others_write,
                                     std::filesystem::perm_options::remove);
#ifdef _WIN32
        if (!std::filesystem::is_directory(path))
            handle_ =
                CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
#else
        if (geteuid() == 0) immutable_ = testing::setImmutable(path, true);
#endif
    }
    ~Unchangeable() {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
#else
        if (immutable_) testing::setImmutable(path_, false);
#endif
        std::error_code ignored;
        std::filesystem::permissions(path_, permissions_, ignored);
    }
    Unchangeable(const Unchangeable&) = delete;
    Unchangeable& operator=(const Unchangeable&) = delete;

    // Whether the test process itself is refused. A folder's read-only attribute does not keep files from
    // being made or removed in it on Windows.
    bool refuses() const {
#ifdef _WIN32
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return geteuid() != 0 || immutable_;
#endif
    }

  private:
    std::filesystem::path path_;
    std::filesystem::perms permissions_;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    bool immutable_ = false;
#endif
};

// A folder on a volume of its own of 64 KiB, for the length of a test; `why` says why there is none.
class SmallVolume {
  public:
    explicit SmallVolume(const std::filesystem::path& folder) : folder_(folder) {
#ifdef _WIN32
        why = "no small volume can be mounted from a Windows program";
#else
        if (geteuid() != 0) {
            why = "mounting a tmpfs needs root";
            return;
        }
        std::filesystem::create_directories(folder);
        const std::string command = "mount -t tmpfs -o size=64k tmpfs '" + folder.string() + "' 2>/dev/null";
        mounted_ = std::system(command.c_str()) == 0;
        if (!mounted_) why = "this machine does not let the test mount a tmpfs";
#endif
    }
    ~SmallVolume() {
#ifndef _WIN32
        if (mounted_) {
            const std::string command = "umount -l '" + folder_.string() + "'";
            if (std::system(command.c_str()) != 0) ADD_FAILURE() << "could not unmount " << folder_;
        }
#endif
    }
    SmallVolume(const SmallVolume&) = delete;
    SmallVolume& operator=(const SmallVolume&) = delete;

    bool mounted() const { return mounted_; }
    // Fills the volume up to its last bytes.
    void fill() const {
        std::ofstream filler(folder_ / "filler", std::ios::binary);
        const std::string block(1024, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    std::string why;

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

template <class Family>
class FolderFaults : public testing::MessageCommands<Family> {
  protected:
    std::filesystem::path streams() const { return pathFromUtf8(this->folder); }
    std::string fileOf(int message) const {
        if (this->quorum()) return message == 201 ? "sample-201.wav" : "sample-205.wav";
        return message == 201 ? "BM_1709284530_welcome.wav" : "BM_1712055600_reminder.wav";
    }
};
using Families = ::testing::Types<testing::On4x, testing::OnQrm>;
TYPED_TEST_SUITE(FolderFaults, Families);

// The stream-files folder that the server names is gone: nothing is played, and a deletion removes the
// message's rows (the server's) and says so; nothing is looked for elsewhere.
TYPED_TEST(FolderFaults, TheStreamFilesFolderIsGone) {
    const auto away = this->t.folder.path() / "moved away";
    std::filesystem::rename(this->streams(), away);
    struct PutBack {
        std::filesystem::path from, to;
        ~PutBack() {
            std::error_code ignored;
            std::filesystem::remove_all(to, ignored);
            std::filesystem::rename(from, to, ignored);
        }
    } putBack{away, this->streams()};

    this->select(standInId(201));
    this->form.cmdListen.click();
    EXPECT_EQ(
        this->t.person.messages,
        std::vector<std::string>{"Could not find message file path=" + this->folder + this->fileOf(201)});
    EXPECT_TRUE(this->t.desktop.openedFiles.empty());

    this->t.person.messages.clear();
    this->deleteSelected(true);
    EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    EXPECT_EQ(this->rowOf(standInId(201)), 0);
    EXPECT_FALSE(std::filesystem::exists(this->streams()));  // not made again
    EXPECT_TRUE(std::filesystem::exists(away / this->fileOf(201)));
}

// The stream-files folder refuses changes: playing works; on the older family the file that cannot go is
// named, the message is deleted and the person told both.
TYPED_TEST(FolderFaults, TheStreamFilesFolderRefusesChanges) {
    const auto filesBefore = this->streamFiles();
    {
        Unchangeable closed(this->streams());
        if (!closed.refuses()) GTEST_SKIP() << "the folder cannot be closed to this test here";
        this->select(standInId(205));
        this->form.cmdListen.click();
        EXPECT_TRUE(this->t.person.messages.empty());
        EXPECT_EQ(this->t.desktop.openedFiles,
                  std::vector<std::filesystem::path>{this->streams() / this->fileOf(205)});
        this->deleteSelected(true);
    }
    const std::string named =
        "The voice file " + this->folder + this->fileOf(205) + " could not be removed (";
    if (this->quorum())
        EXPECT_EQ(this->t.person.messages, this->andRefill({"Message deleted"}));
    else
        EXPECT_EQ(this->t.person.messages.at(0).substr(0, named.size()), named);
    EXPECT_TRUE(anySays(this->t.person.messages, "Message deleted"));
    EXPECT_EQ(this->streamFiles(), filesBefore);
    EXPECT_EQ(this->rowOf(standInId(205)), 0);
}

// The logs folder cannot be written (read-only) or made (a file has its name): the program starts, says
// what it could not make, and its commands work and tell the truth without a log.
TYPED_TEST(FolderFaults, TheLogsFolderCannotBeWritten) {
    for (const bool aFileInItsPlace : {true, false}) {
        testing::TestProgram other(testing::standInRegistry());
        const auto logs = other.program.platform.programFile.logFolder();
        if (aFileInItsPlace)
            std::ofstream(logs) << "not a folder";
        else
            std::filesystem::create_directories(logs);
        std::optional<Unchangeable> closed;
        if (!aFileInItsPlace) {
            closed.emplace(logs);
            if (!closed->refuses()) GTEST_SKIP() << "the folder cannot be closed to this test here";
        }
        MainForm main(other.program);
        ASSERT_TRUE(main.startUp());
        if (aFileInItsPlace) {
            ASSERT_EQ(other.person.messages.size(),
                      1u + 2u);  // the folder, then the list's two unknown senders
            EXPECT_EQ(other.person.messages[0].rfind("(error):76 (Path not found: ", 0), 0u)
                << other.person.messages[0];
        } else {
            // Not said: the log is the program's own record, and it runs on without one.
            EXPECT_EQ(other.person.messages, this->andRefill({}));
        }
        EXPECT_FALSE(other.program.gLogFile.isOpen());
        // The first round deleted one message.
        EXPECT_EQ(main.gridMessages.RowCount(),
                  this->form.gridMessages.RowCount() - (aFileInItsPlace ? 0 : 1));

        other.person.messages.clear();
        other.person.answers = {true};
        const Grid& grid = main.gridMessages;
        for (long row = 1; row < grid.RowCount(); ++row)
            if (grid.CellText(row, grid.ColumnIndexByKey("ObjectID")) ==
                standInId(aFileInItsPlace ? 205 : 207))
                main.gridMessages.moveToRow(row);
        main.cmdDeleteMessage.click();
        EXPECT_EQ(other.person.messages, this->andRefill({"Message deleted"}));
        closed.reset();
        EXPECT_TRUE(testing::filesIn(logs).empty());
    }
}

// The logs folder on a full disk: lines that cannot be written are lost, nothing else is.
TYPED_TEST(FolderFaults, TheLogsFolderOnAFullDisk) {
    testing::TestProgram other(testing::standInRegistry());
    SmallVolume volume(other.program.platform.programFile.logFolder());
    if (!volume.mounted()) GTEST_SKIP() << volume.why;
    volume.fill();
    MainForm main(other.program);
    ASSERT_TRUE(main.startUp());
    EXPECT_EQ(other.person.messages, this->andRefill({}));
    other.person.messages.clear();
    other.person.answers = {true};
    main.gridMessages.moveToRow(1);
    const std::string id = main.gridMessages.CellText(1, main.gridMessages.ColumnIndexByKey("ObjectID"));
    main.cmdDeleteMessage.click();
    EXPECT_TRUE(anySays(other.person.messages, "Message deleted"));
    for (long row = 1; row < main.gridMessages.RowCount(); ++row)
        EXPECT_NE(main.gridMessages.CellText(row, main.gridMessages.ColumnIndexByKey("ObjectID")), id);
}

// Creation onto a full disk, or over a voice file that cannot be replaced: the person is told, nothing is
// registered, a partial copy is taken away, and a file that was there keeps its content.
template <class Family>
class CreateFolderFaults : public testing::CreateOn<Family> {
  protected:
    void insert(const std::filesystem::path& file) {
        this->t.person.messages.clear();
        this->inDialog([&](SendNewForm& dialog) {
            this->fillIn(dialog, {file});
            dialog.cmdInsert.click();
        });
    }
    std::string procedure() const {
        return std::string(") in procedure ") +
               (this->quorum() ? "AddBroadcastMessage_QRM" : "AddBroadcastMessage_4x") +
               " of Form frmSendNew";
    }
};
TYPED_TEST_SUITE(CreateFolderFaults, Families);
using CreateFolderFaultsQrm = CreateFolderFaults<testing::OnQrm>;

TYPED_TEST(CreateFolderFaults, AFullDiskTakesThePartialCopyAway) {
    SmallVolume volume(this->streams);
    if (!volume.mounted()) GTEST_SKIP() << volume.why;
    const auto big = this->sources / "big.wav";
    testing::writeWav(big, 3, 100000);  // more than the volume holds
    const std::int64_t messages = this->messageCount();
    this->insert(big);
    ASSERT_EQ(this->t.person.messages.size(), 1u);
    EXPECT_EQ(this->t.person.messages[0].rfind("Error ", 0), 0u);
    EXPECT_NE(this->t.person.messages[0].find(this->procedure()), std::string::npos)
        << this->t.person.messages[0];
    EXPECT_TRUE(testing::filesIn(this->streams).empty());
    EXPECT_EQ(this->messageCount(), messages);

    // A file that fits still goes in.
    this->insert(this->wav);
    EXPECT_EQ(this->t.person.messages, std::vector<std::string>{"Message added"});
    EXPECT_EQ(this->messageCount(), messages + 1);
}

// The newer family's server allocates the name of a voice file that is there already and cannot be
// replaced (read-only; held open by another program on Windows).
TEST_F(CreateFolderFaultsQrm, AFileOfTheAllocatedNameThatCannotBeReplacedStays) {
    // The server's allocation hands out one fixed name for the length of the test.
    Recordset definition;
    definition.Open("SELECT pg_get_functiondef('csp_allocatevoicefile'::regproc) AS d", kConnectionString,
                    CursorType::Keyset, LockType::ReadOnly);
    struct PutBack {
        std::string original;
        ~PutBack() {
            try {
                testing::runOnStandIn(original);
            } catch (...) {
            }
        }
    } putBack{std::get<std::string>(definition.Field("d"))};
    std::string fixed = putBack.original;
    const std::string generated = "replace(gen_random_uuid()::text, '-', '') || '.wav'";
    ASSERT_NE(fixed.find(generated), std::string::npos);
    fixed.replace(fixed.find(generated), generated.size(), "'reserved.wav'");
    testing::runOnStandIn(fixed);
    const auto reserved = streams / "reserved.wav";
    std::ofstream(reserved) << "another message's voice";
    const std::int64_t messages = messageCount();
    {
        Unchangeable held(reserved);
        if (!held.refuses()) GTEST_SKIP() << "the file cannot be closed to this test here";
        insert(wav);
    }
    ASSERT_EQ(this->t.person.messages.size(), 1u);
    EXPECT_EQ(this->t.person.messages[0].rfind("Error ", 0), 0u);
    EXPECT_NE(this->t.person.messages[0].find(procedure()), std::string::npos) << this->t.person.messages[0];
    EXPECT_EQ(testing::readFile(reserved), "another message's voice");
    EXPECT_EQ(messageCount(), messages);
}

}  // namespace
}  // namespace pellucid
