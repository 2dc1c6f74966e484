#include "create/SendNewForm.h"

#include <gtest/gtest.h>

#include "core/Files.h"
#include "core/Text.h"
#include "create/CreateFixture.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"

// The new-message dialog on its own: its design, Browse, the owner search and Insert's checks. Nothing here
// reaches a server; a request that passes the checks shows in the run log.

namespace pellucid {
namespace {

const DateTime kOpening{2011, 3, 10, 0, 41, 43};

DateTime daysAfter(const DateTime& t, int days) {
    return DateTime::fromSecondsSince1970(t.secondsSince1970() + std::int64_t{86400} * days);
}

class SendNew : public ::testing::Test {
  protected:
    void SetUp() override {
        testing::startOnFamily(t.program, false);
        t.openLog();
        dialog.load();
        dialog.shown();
    }
    testing::TestProgram t;
    SendNewForm dialog{t.program};
};

TEST_F(SendNew, DesignedControlsAndMenus) {
    EXPECT_EQ(dialog.caption, "Send New Broadcast Message");
    EXPECT_EQ(dialog.clientSize, (TwipsSize{6015, 3870}));
    EXPECT_EQ(dialog.style, WindowStyle::FixedDialog);
    EXPECT_EQ(dialog.control("cmbBrowse").parent, "Frame1");
    EXPECT_EQ(dialog.control("cmdSearch").rect, (TwipsRect{4860, 300, 975, 315}));
    EXPECT_EQ(dialog.control("frameSubscriber").caption, "Subscriber to \"own\" the message");
    EXPECT_TRUE(dialog.control("txtMessagePath").readOnly);
    EXPECT_TRUE(dialog.control("txtSubscriberDisplayName").readOnly);
    EXPECT_FALSE(dialog.control("txtSubscriberObjectID").visible);
    EXPECT_EQ(dialog.control("chkNoStartDate").value, 1);
    EXPECT_EQ(dialog.control("chkNoEndDate").value, 1);
    EXPECT_FALSE(dialog.control("cmdInsert").isDefault);
    ASSERT_EQ(dialog.menus.size(), 2u);
    EXPECT_EQ(dialog.menus[1].items[1].caption, "-");
    // Help and About wait for their windows.
    EXPECT_FALSE(dialog.menuItem("mnuHelp").enabled);
    EXPECT_FALSE(dialog.menuItem("mnuAbout").enabled);

    int helps = 0, abouts = 0;
    SendNewForm wired(
        t.program, [&] { ++helps; }, [&] { ++abouts; });
    wired.click("mnuHelp");
    wired.click("mnuAbout");
    wired.click("mnuAbout");
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(abouts, 2);
}

// A clock that moves on by a second each time it is read.
class TickingClock : public Clock {
  public:
    DateTime now() const override { return DateTime::fromSecondsSince1970(next_++); }

  private:
    mutable std::int64_t next_ = kOpening.secondsSince1970();
};

TEST(SendNewLoad, EachPickerStartsAtTheMomentOfOpeningTheEndOneFirst) {
    testing::TestProgram t;
    TickingClock clock;
    Program program(Platform{t.person, t.desktop, t.life, t.windows, clock, t.regional, t.registry,
                             t.workstation, ProgramFile{t.folder.path(), "Pellucid"}});
    SendNewForm dialog(program);
    dialog.load();
    const Control& end = dialog.control("dateEnd");
    const Control& start = dialog.control("dateStart");
    EXPECT_EQ(end.minDate, kOpening);
    EXPECT_EQ(start.minDate.secondsSince1970(), kOpening.secondsSince1970() + 1);
    EXPECT_EQ(end.date, end.minDate);
    EXPECT_EQ(start.date, start.minDate);
    EXPECT_FALSE(end.enabled);
    EXPECT_FALSE(start.enabled);
}

TEST_F(SendNew, BoxesTurnTheirPickersOnAndOffAndPickedDatesKeepTheTime) {
    dialog.setValue("chkNoEndDate", 0);
    EXPECT_TRUE(dialog.control("dateEnd").enabled);
    EXPECT_FALSE(dialog.control("dateStart").enabled);
    dialog.pickDate("dateEnd", daysAfter(kOpening, 2));
    dialog.pickDate("dateEnd", daysAfter(kOpening, -2));  // before the earliest: the earliest
    EXPECT_EQ(dialog.control("dateEnd").date, kOpening);
    dialog.pickDate("dateEnd", daysAfter(kOpening, 2));
    dialog.setValue("chkNoEndDate", 1);
    EXPECT_FALSE(dialog.control("dateEnd").enabled);
    EXPECT_EQ(dialog.control("dateEnd").date, daysAfter(kOpening, 2));
    dialog.pickDate("dateEnd", daysAfter(kOpening, 5));  // a disabled picker takes nothing
    EXPECT_EQ(dialog.control("dateEnd").date, daysAfter(kOpening, 2));

    dialog.setValue("chkNoStartDate", 0);
    EXPECT_TRUE(dialog.control("dateStart").enabled);
}

TEST_F(SendNew, BrowseTakesAnExistingFileOfAtMost25Characters) {
    const std::string sep(1, kPathSeparator);
    const std::string folder = utf8Of(t.folder.path()) + sep;
    const std::string name26 = "twenty-five-characters.wav";
    const std::string accepted = "twenty-five-charactrs.wav";
    const std::string accents = "twenty-five-charactës.wav";  // 25 characters in 26 bytes
    ASSERT_EQ(accepted.size(), 25u);
    for (const std::string& name : {name26, accepted, accents})
        testing::writeWav(pathFromUtf8(folder + name), 1);

    struct Case {
        std::string chosen;
        std::string message;  // empty: none
        std::string path;     // the path box afterwards
    };
    const Case cases[] = {
        {folder + accepted, "", folder + accepted},
        {"", "", folder + accepted},  // cancelled: the earlier choice stays
        {folder + name26,
         "The file name must be 25 characters long or less.  Please rename the file using a shorter file "
         "name.",
         ""},
        {folder + accents, "", folder + accents},
        {folder + "missing.wav", "Error, file could not be opened!", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        t.person.messages.clear();
        if (!c.chosen.empty()) t.person.files.push_back(c.chosen);
        dialog.click("cmbBrowse");
        EXPECT_EQ(t.person.messages, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message})
            << c.chosen;
        EXPECT_EQ(dialog.control("txtMessagePath").text, c.path) << c.chosen;
    }
    const OpenFileRequest& asked = t.person.fileRequests.at(0);
    EXPECT_EQ(asked.title, "Select WAV File");
    EXPECT_EQ(asked.fileName, "*.wav");
    EXPECT_EQ(asked.filter, "*.wav");
#ifdef _WIN32
    EXPECT_EQ(asked.initialFolder, "c:\\");
#else
    EXPECT_EQ(asked.initialFolder, "");
#endif
}

TEST_F(SendNew, TheOwnerSearchSetsTheOwnerAndACancelledOneKeepsIt) {
    t.windows.answers["frmSubscriberSearch"] = [](Form& form) {
        auto& search = static_cast<SubscriberSearchForm&>(form);
        search.bCancelHit = false;
        search.strDisplayName = "Zoë O'Brien";
        search.strObjectID = testing::standInId(103);
        search.Unload();
    };
    dialog.click("cmdSearch");
    EXPECT_EQ(dialog.control("txtSubscriberDisplayName").text, "Zoë O'Brien");
    EXPECT_EQ(dialog.control("txtSubscriberObjectID").text, testing::standInId(103));

    t.windows.answers["frmSubscriberSearch"] = [](Form& form) { form.click("cmdCancel"); };
    dialog.click("cmdSearch");
    t.windows.answers.erase("frmSubscriberSearch");
    dialog.click("cmdSearch");  // closed by its close box
    EXPECT_EQ(t.windows.shownModal, (std::vector<std::string>(3, "frmSubscriberSearch")));
    EXPECT_EQ(dialog.control("txtSubscriberDisplayName").text, "Zoë O'Brien");
    EXPECT_EQ(dialog.control("txtSubscriberObjectID").text, testing::standInId(103));
}

// What the person did in the dialog before clicking Insert.
struct InsertCase {
    const char* what;
    bool file, owner;
    std::optional<int> start, end;  // days after opening for an unticked box; the opening moment if 0
    bool tickBothAfterwards;
    const char* message;  // nullptr: the request passes
};

TEST_F(SendNew, InsertChecksInTheirOrder) {
    const char* noFile = "You must first select a WAV file to insert as a broadcast message.";
    const char* noOwner = "You must first select a subscriber to act as the 'owner' of the message.";
    const char* endBeforeStart = "The end date must be later than the start date";
    const char* endBeforeToday = "The end date must be later than today";
    const InsertCase cases[] = {
        {"untouched", false, false, 0, 0, false, noFile},
        {"no owner", true, false, 0, 0, false, noOwner},
        {"both dates untouched", true, true, 0, 0, false, endBeforeStart},
        {"same day", true, true, 3, 3, false, endBeforeStart},
        {"end before start", true, true, 3, 2, false, endBeforeStart},
        {"end on the opening moment", true, true, std::nullopt, 0, false, endBeforeToday},
        {"end the next day", true, true, std::nullopt, 1, false, nullptr},
        {"start untouched, no end", true, true, 0, std::nullopt, false, nullptr},
        {"both ticked", true, true, std::nullopt, std::nullopt, false, nullptr},
        {"bad dates, then both ticked", true, true, 3, 2, true, nullptr},
        {"start before end", true, true, 1, 2, false, nullptr},
    };
    const auto wav = t.folder.path() / "hello.wav";
    testing::writeWav(wav, 3);
    for (const InsertCase& c : cases) {
        SendNewForm form(t.program);
        t.windows.answers["frmSendNew"] = [&](Form& shown) {
            if (c.file) {
                t.person.files.push_back(utf8Of(wav));
                shown.click("cmbBrowse");
            }
            if (c.owner) shown.control("txtSubscriberObjectID").text = testing::standInId(101);
            for (auto [box, picker, days] : {std::tuple{"chkNoStartDate", "dateStart", c.start},
                                             std::tuple{"chkNoEndDate", "dateEnd", c.end}}) {
                if (!days) continue;
                shown.setValue(box, 0);
                if (*days) shown.pickDate(picker, daysAfter(kOpening, *days));
            }
            if (c.tickBothAfterwards) {
                shown.setValue("chkNoStartDate", 1);
                shown.setValue("chkNoEndDate", 1);
            }
            t.clock.at = DateTime::fromSecondsSince1970(kOpening.secondsSince1970() + 1);  // time goes on
            t.person.messages.clear();
            shown.click("cmdInsert");
            if (c.message) {
                EXPECT_EQ(t.person.messages, std::vector<std::string>{c.message}) << c.what;
                EXPECT_TRUE(shown.isShown()) << c.what;
            } else {
                EXPECT_FALSE(shown.isLoaded()) << c.what;
            }
        };
        t.clock.at = kOpening;
        const std::size_t before = t.logLines().size();
        t.windows.showModal(form);
        const auto lines = t.logLines();
        if (c.message) {
            EXPECT_EQ(lines.size(), before) << c.what;  // nothing logged
        } else {
            ASSERT_GT(lines.size(), before + 1) << c.what;
            EXPECT_EQ(lines[before + 1], "10/3/2011 00:41:44:  Adding new broadcast message") << c.what;
        }
    }
}

TEST_F(SendNew, InsertLogsTheRequestUnderTheWaitPointer) {
    const auto wav = t.folder.path() / "hello there.wav";
    testing::writeWav(wav, 3);
    t.person.files.push_back(utf8Of(wav));
    dialog.click("cmbBrowse");
    dialog.control("txtSubscriberDisplayName").text = "Zoë O'Brien";
    dialog.control("txtSubscriberObjectID").text = testing::standInId(103);

    bool waitPointerWhileWorking = false;
    t.person.duringEvents = [&] { waitPointerWhileWorking = t.person.waitPointer; };
    dialog.click("cmdInsert");  // the server's folder is unknown here: creation stops at once
    EXPECT_TRUE(waitPointerWhileWorking);
    EXPECT_FALSE(t.person.waitPointer);
    // On disk before anything was created: the log was reopened, not only written.
    EXPECT_EQ(testing::logLines(testing::readFile(pathFromUtf8(t.program.gLogFilePath))).size(), 6u);
    EXPECT_EQ(t.logLines(), (std::vector<std::string>{
                                "", "10/3/2011 00:41:43:  Adding new broadcast message",
                                "        WAV File Path=" + toSystemAnsi(utf8Of(wav)),
                                "        Owner = " + toSystemAnsi("Zoë O'Brien"),  // the log's code page
                                "        No end date", "        No start date"}));
    EXPECT_FALSE(dialog.isLoaded());

    // Dates in the general format, the end date first.
    SendNewForm dated(t.program);
    dated.load();
    t.person.files.push_back(utf8Of(wav));
    dated.click("cmbBrowse");
    dated.control("txtSubscriberObjectID").text = testing::standInId(103);
    dated.setValue("chkNoStartDate", 0);
    dated.setValue("chkNoEndDate", 0);
    dated.pickDate("dateEnd", daysAfter(kOpening, 30));
    dated.pickDate("dateStart", DateTime{2011, 3, 11, 0, 0, 0});  // at midnight the time is left out
    dated.click("cmdInsert");
    const auto lines = t.logLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(
        std::vector<std::string>(lines.end() - 2, lines.end()),
        (std::vector<std::string>{"        End date = 9/4/2011 00:41:43", "        Start date = 11/3/2011"}));
}

TEST_F(SendNew, ExitCreatesAndLogsNothing) {
    dialog.click("cmdExit");
    EXPECT_FALSE(dialog.isLoaded());
    SendNewForm again(t.program);
    again.load();
    again.click("mnuExit");
    EXPECT_FALSE(again.isLoaded());
    EXPECT_TRUE(t.logLines().empty());
    EXPECT_TRUE(t.person.messages.empty());
}

}  // namespace
}  // namespace pellucid
