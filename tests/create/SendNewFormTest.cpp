/*
 * Drives the dialog through its own controls and compares the texts, picker states, messages and
 * log lines that result. The fixture gives each test a fresh program with a steady clock and an
 * open log, then a loaded and shown dialog. Scripted answers take the person's place: a queue of
 * chosen files feeds Browse, and a function filed under a window's name runs when that window is
 * shown modally. The clock matters throughout, because the pickers take their earliest moment from
 * it on loading and Insert compares the end date with it later, so tests set it before they load a
 * dialog.
 */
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

// 10 March 2011, just after midnight. The log writes the day first, so this date appears there as
// 10/3/2011.
const DateTime kOpening{2011, 3, 10, 0, 41, 43};

// Shifts by whole days of 86400 seconds, so the time of day stays: two days after kOpening is 12
// March at 00:41:43. Negative counts go back. The 64-bit constant keeps the product from being
// worked out in int.
DateTime daysAfter(const DateTime& t, int days) {
    return DateTime::fromSecondsSince1970(t.secondsSince1970() + std::int64_t{86400} * days);
}

// The person picks the day of `date` in a picker.
void pickDay(DatePicker& picker, const DateTime& date) { picker.pick(date.year, date.month, date.day); }

class SendNew : public ::testing::Test {
  protected:
    // The log is opened before the dialog is used, since Insert writes to it and the tests read it
    // back. Loading comes before shown() and sets the pickers' earliest dates from the clock.
    void SetUp() override {
        testing::startOnFamily(t.program, false);
        t.openLog();
        dialog.load();
        dialog.shown();
    }
    // Must stay above the dialog, which is constructed from its program and has to be destroyed
    // before it.
    testing::TestProgram t;
    SendNewForm dialog{t.program};
};

TEST_F(SendNew, DesignedControlsAndMenus) {
    EXPECT_EQ(dialog.caption, "Send New Broadcast Message");
    // Twips are 1/1440 inch, so 15 make a pixel at 96 dpi: 6015 by 3870 is 401 by 258 pixels.
    EXPECT_EQ(dialog.clientSize, (TwipsSize{6015, 3870}));
    EXPECT_EQ(dialog.style, WindowStyle::FixedDialog);
    EXPECT_EQ(dialog.cmbBrowse.frame(), &dialog.Frame1);
    EXPECT_EQ(dialog.cmdSearch.rect, (TwipsRect{4860, 300, 975, 315}));
    EXPECT_EQ(dialog.frameSubscriber.caption, "Subscriber to \"own\" the message");
    EXPECT_TRUE(dialog.txtMessagePath.readOnly);
    EXPECT_TRUE(dialog.txtSubscriberDisplayName.readOnly);
    // The hidden box carries the owner's ID, while the visible one shows only the display name.
    EXPECT_FALSE(dialog.txtSubscriberObjectID.visible);
    EXPECT_TRUE(dialog.chkNoStartDate.ticked);
    EXPECT_TRUE(dialog.chkNoEndDate.ticked);
    EXPECT_FALSE(dialog.cmdInsert.isDefault);
    // An assertion that stops the test, because menus[1] is indexed below.
    ASSERT_EQ(dialog.menus.size(), 2u);
    EXPECT_EQ(dialog.menus, (std::vector<MenuItem*>{&dialog.mnuFile, &dialog.mnuTopHelp}));
    EXPECT_TRUE(dialog.menus[1]->items[1]->isSeparator());
    // Help and About wait for their windows.
    EXPECT_FALSE(dialog.mnuHelp.enabled);
    EXPECT_FALSE(dialog.mnuAbout.enabled);

    int helps = 0, abouts = 0;
    // Handlers for Help and About go in through the constructor. Clicking one once and the other
    // twice gives different counts, so swapped handlers would show.
    SendNewForm wired(
        t.program, [&] { ++helps; }, [&] { ++abouts; });
    wired.mnuHelp.click();
    wired.mnuAbout.click();
    wired.mnuAbout.click();
    EXPECT_EQ(helps, 1);
    EXPECT_EQ(abouts, 2);
}

// A clock that moves on by a second each time it is read.
class TickingClock : public Clock {
  public:
    // Returns the current second and then advances, so the first read gives 00:41:43 and the
    // second 00:41:44. The counter is mutable because now() is const.
    DateTime now() const override { return DateTime::fromSecondsSince1970(next_++); }

  private:
    mutable std::int64_t next_ = kOpening.secondsSince1970();
};

// Works without the fixture, whose dialog is already loaded under a steady clock. The exact values
// also pin the number of reads: one earlier read, or a second read for the end picker's own date,
// would shift them by a second.
TEST(SendNewLoad, EachPickerStartsAtTheMomentOfOpeningTheEndOneFirst) {
    testing::TestProgram t;
    // Declared before the program that is given its address, so that it outlives it.
    TickingClock clock;
    Program program(t.platform({.clock = &clock}));
    SendNewForm dialog(program);
    dialog.load();
    const DatePicker& end = dialog.dateEnd;
    const DatePicker& start = dialog.dateStart;
    EXPECT_EQ(end.minDate, kOpening);
    EXPECT_EQ(start.minDate.secondsSince1970(), kOpening.secondsSince1970() + 1);
    EXPECT_EQ(end.date, end.minDate);
    EXPECT_EQ(start.date, start.minDate);
    EXPECT_FALSE(end.enabled);
    EXPECT_FALSE(start.enabled);
}

TEST_F(SendNew, BoxesTurnTheirPickersOnAndOffAndPickedDatesKeepTheTime) {
    dialog.chkNoEndDate.tick(false);
    EXPECT_TRUE(dialog.dateEnd.enabled);
    EXPECT_FALSE(dialog.dateStart.enabled);
    // Moves the date off the earliest moment first; otherwise the next pick could be ignored and
    // the check would still pass.
    pickDay(dialog.dateEnd, daysAfter(kOpening, 2));
    pickDay(dialog.dateEnd, daysAfter(kOpening, -2));  // before the earliest: the earliest
    EXPECT_EQ(dialog.dateEnd.date, kOpening);
    pickDay(dialog.dateEnd, daysAfter(kOpening, 2));
    dialog.chkNoEndDate.tick(true);
    EXPECT_FALSE(dialog.dateEnd.enabled);
    EXPECT_EQ(dialog.dateEnd.date, daysAfter(kOpening, 2));
    pickDay(dialog.dateEnd, daysAfter(kOpening, 5));  // a disabled picker takes nothing
    EXPECT_EQ(dialog.dateEnd.date, daysAfter(kOpening, 2));

    dialog.chkNoStartDate.tick(false);
    EXPECT_TRUE(dialog.dateStart.enabled);
}

TEST_F(SendNew, BrowseTakesAnExistingFileOfAtMost25Characters) {
    const std::string sep(1, kPathSeparator);
    const std::string folder = utf8Of(t.folder.path()) + sep;
    const std::string name26 = "twenty-five-characters.wav";
    const std::string accepted = "twenty-five-charactrs.wav";
    // Shows that the limit counts characters, since a count of bytes would refuse this name. The
    // folder in front of it does not count either.
    const std::string accents = "twenty-five-charactës.wav";  // 25 characters in 26 bytes
    ASSERT_EQ(accepted.size(), 25u);
    for (const std::string& name : {name26, accepted, accents})
        testing::writeWav(pathFromUtf8(folder + name), 1);

    struct Case {
        std::string chosen;
        std::string message;  // empty: none
        std::string path;     // the path box afterwards
    };
    // The order matters, as one dialog goes through all the cases and each starts from the path
    // the last one left. A refused file empties the box, so the final cancel finds it empty, while
    // the earlier cancel keeps a path. The missing file has a short name, so it gets past the
    // length check and fails on opening.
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
        // With nothing queued, the file dialog counts as cancelled.
        if (!c.chosen.empty()) t.person.files.push_back(c.chosen);
        dialog.cmbBrowse.click();
        EXPECT_EQ(t.person.messages, c.message.empty() ? std::vector<std::string>{} : std::vector{c.message})
            << c.chosen;
        EXPECT_EQ(dialog.txtMessagePath.text, c.path) << c.chosen;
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
    // Plays the search window: fills in the result, marks it as not cancelled and closes it. The
    // cast relies on the key being the name of that window's type.
    t.windows.answers["frmSubscriberSearch"] = [](Form& form) {
        auto& search = static_cast<SubscriberSearchForm&>(form);
        search.bCancelHit = false;
        search.strDisplayName = "Zoë O'Brien";
        search.strObjectID = testing::standInId(103);
        search.Unload();
    };
    dialog.cmdSearch.click();
    EXPECT_EQ(dialog.txtSubscriberDisplayName.text, "Zoë O'Brien");
    EXPECT_EQ(dialog.txtSubscriberObjectID.text, testing::standInId(103));

    t.windows.answers["frmSubscriberSearch"] = [](Form& form) {
        static_cast<SubscriberSearchForm&>(form).cmdCancel.click();
    };
    dialog.cmdSearch.click();
    // With no answer filed the window just closes, which must count as a cancel and keep the
    // owner.
    t.windows.answers.erase("frmSubscriberSearch");
    dialog.cmdSearch.click();  // closed by its close box
    EXPECT_EQ(t.windows.shownModal, (std::vector<std::string>(3, "frmSubscriberSearch")));
    EXPECT_EQ(dialog.txtSubscriberDisplayName.text, "Zoë O'Brien");
    EXPECT_EQ(dialog.txtSubscriberObjectID.text, testing::standInId(103));
}

// What the person did in the dialog before clicking Insert.
struct InsertCase {
    const char* what;
    bool file, owner;
    // An empty optional leaves the box ticked, which means no date. Zero unticks it without
    // picking a day, so zero and empty are different cases.
    std::optional<int> start, end;  // days after opening for an unticked box; the opening moment if 0
    bool tickBothAfterwards;
    const char* message;  // nullptr: the request passes
};

// Several cases break more than one rule, and the message shows which check comes first. With both
// dates untouched, start and end are both 00:41:43 and the end is already past when Insert is
// clicked, yet the comparison with the start is the one reported. A start date in the past is
// accepted.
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
        // A new form for each case, so no file, owner or date carries over.
        SendNewForm form(t.program);
        t.windows.answers["frmSendNew"] = [&](Form& shownForm) {
            auto& shown = static_cast<SendNewForm&>(shownForm);
            if (c.file) {
                t.person.files.push_back(utf8Of(wav));
                shown.cmbBrowse.click();
            }
            if (c.owner) shown.txtSubscriberObjectID.text = testing::standInId(101);
            for (auto [box, picker, days] : {std::tuple{&shown.chkNoStartDate, &shown.dateStart, c.start},
                                             std::tuple{&shown.chkNoEndDate, &shown.dateEnd, c.end}}) {
                if (!days) continue;
                // Unticking has to come before the pick, because a disabled picker ignores it.
                box->tick(false);
                if (*days) pickDay(*picker, daysAfter(kOpening, *days));
            }
            if (c.tickBothAfterwards) {
                shown.chkNoStartDate.tick(true);
                shown.chkNoEndDate.tick(true);
            }
            // Without this second, an end date left at the opening moment would equal the current
            // time instead of lying before it. It also gives the 00:41:44 in the log line checked
            // below.
            t.clock.at = DateTime::fromSecondsSince1970(kOpening.secondsSince1970() + 1);  // time goes on
            t.person.messages.clear();
            shown.cmdInsert.click();
            if (c.message) {
                EXPECT_EQ(t.person.messages, std::vector<std::string>{c.message}) << c.what;
                // A refused request leaves the dialog open to be corrected; an accepted one
                // unloads it.
                EXPECT_TRUE(shown.isShown()) << c.what;
            } else {
                EXPECT_FALSE(shown.isLoaded()) << c.what;
            }
        };
        // The previous case moved the clock on, and the form reads it while loading, so it is set
        // back before showModal.
        t.clock.at = kOpening;
        // The log grows across the cases, so each one looks only at what follows this count. A
        // request starts with an empty line at index before, and its heading is at before + 1.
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
    dialog.cmbBrowse.click();
    dialog.txtSubscriberDisplayName.text = "Zoë O'Brien";
    dialog.txtSubscriberObjectID.text = testing::standInId(103);

    bool waitPointerWhileWorking = false;
    // Samples the pointer while Insert lets events through, the only moment the test can see it in
    // mid-work; afterwards it must be back to normal.
    t.person.duringEvents = [&] { waitPointerWhileWorking = t.person.waitPointer; };
    dialog.cmdInsert.click();  // the server's folder is unknown here: creation stops at once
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

    // Dates in the general format, the end date first; a picked day keeps the time of opening, and at
    // midnight the time is left out.
    const std::pair<DateTime, std::vector<std::string>> openings[] = {
        {kOpening, {"        End date = 9/4/2011 00:41:43", "        Start date = 11/3/2011 00:41:43"}},
        {{2011, 3, 10, 0, 0, 0}, {"        End date = 9/4/2011", "        Start date = 11/3/2011"}},
    };
    for (const auto& [opening, logged] : openings) {
        // Set before load, because a picked day takes its time from the opening: 9 April keeps
        // 00:41:43 in the first round and has midnight in the second.
        t.clock.at = opening;
        SendNewForm dated(t.program);
        dated.load();
        t.person.files.push_back(utf8Of(wav));
        dated.cmbBrowse.click();
        dated.txtSubscriberObjectID.text = testing::standInId(103);
        dated.chkNoStartDate.tick(false);
        dated.chkNoEndDate.tick(false);
        dated.dateEnd.pick(2011, 4, 9);
        dated.dateStart.pick(2011, 3, 11);
        dated.cmdInsert.click();
        const auto lines = t.logLines();
        ASSERT_GE(lines.size(), 2u);
        // The dates are the last two lines a request writes here, so the end of the log is enough
        // whatever earlier rounds added.
        EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()), logged);
    }
}

TEST_F(SendNew, ExitCreatesAndLogsNothing) {
    dialog.cmdExit.click();
    EXPECT_FALSE(dialog.isLoaded());
    // The first dialog is unloaded by its button, so the menu's Exit needs another one.
    SendNewForm again(t.program);
    again.load();
    again.mnuExit.click();
    EXPECT_FALSE(again.isLoaded());
    EXPECT_TRUE(t.logLines().empty());
    EXPECT_TRUE(t.person.messages.empty());
}

}  // namespace
}  // namespace pellucid
