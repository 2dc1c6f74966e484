#pragma once

// A person who does random things to whatever windows of the program are open, with the program's promises
// checked after every action. The front ends carry each action out on their real windows (tests/qt,
// tests/win32); this part is toolkit-free: what a person may do, the person at the program's seams (message
// boxes, the file picker, the event passes inside a command), what must hold, and how a failing sequence is
// made short and printed as a test.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Files.h"
#include "core/Person.h"
#include "forms/Form.h"
#include "mainwindow/MainForm.h"
#include "platform/Database.h"
#include "platform/odbc/Running.h"
#include "program/ServerPaths.h"
#include "support/ServerStall.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"

namespace pellucid::testing {

// What a person does.
enum class Act {
    Click,      // a button, link, check box or option button, with the mouse
    Type,       // text typed into a text box (replacing what it held)
    Pick,       // a day picked in a date picker: `number` days from today
    Row,        // a grid's row `number` clicked
    DoubleRow,  // ... double-clicked
    Menu,       // a menu item chosen
    Key,        // a key pressed in the window: `number` is a FuzzKey; an access key's letter in `text`
    CloseBox,   // the window's close box
};

enum FuzzKey {
    kKeyEnter,
    kKeyEscape,
    kKeyTab,
    kKeyBacktab,
    kKeyUp,
    kKeyDown,
    kKeyHome,
    kKeyEnd,
    kKeyPageDown,
    kKeySpace,
    kKeyAltLetter
};

struct Action {
    Act act = Act::Click;
    std::string form;    // the window
    std::string target;  // the control or menu item
    std::string text;    // typed text; an access key's letter
    int number = 0;      // row, key or days
    int pass = 0;        // 0: with no command running; n: at the n-th event pass of the command that runs
    // The person's answer to questions (bit 0: Yes) and the file picker (from bit 1) while the action goes
    // on; on a stalled server, bits 3 and 4 together stall it as the action starts, bits 5 and 6 saying which
    // table.
    int answer = 0;
};

// How the server behaves during a run.
enum class ServerMode {
    Small,      // the small data set
    Large,      // hundreds of messages: a refill, a review or a search takes many event passes
    TableLock,  // now and then a table locked from a second session for a few seconds
    Stopped,    // now and then the server's processes stopped and resumed
};

inline const char* modeName(ServerMode mode) {
    switch (mode) {
        case ServerMode::Small:
            return "Small";
        case ServerMode::Large:
            return "Large";
        case ServerMode::TableLock:
            return "TableLock";
        case ServerMode::Stopped:
            return "Stopped";
    }
    return "?";
}

// A text as a C++ string literal.
inline std::string literal(const std::string& text) {
    std::string out = "\"";
    bool hexBefore = false;
    for (const unsigned char c : text) {
        const bool hexDigit = std::isxdigit(c) != 0;
        if (hexBefore && hexDigit) out += "\" \"";
        hexBefore = false;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
            hexBefore = true;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

inline std::string actName(Act act) {
    static const char* const names[] = {"Click",     "Type", "Pick", "Row",
                                        "DoubleRow", "Menu", "Key",  "CloseBox"};
    return std::string("Act::") + names[static_cast<int>(act)];
}

// An action as a line of test code.
inline std::string codeOf(const Action& a) {
    std::ostringstream out;
    out << "{" << actName(a.act) << ", " << literal(a.form) << ", " << literal(a.target) << ", ";
    if (a.text.size() > 60 && a.text.find_first_not_of(a.text[0]) == std::string::npos)
        out << "std::string(" << a.text.size() << ", '" << a.text[0] << "')";
    else
        out << literal(a.text);
    out << ", " << a.number << ", " << a.pass << ", " << a.answer << "}";
    return out.str();
}

// PELLUCID_PERSON_FUZZ_TRACE=1 prints each action as it is done.
inline bool trace() {
    static const bool on = [] {
        const char* value = std::getenv("PELLUCID_PERSON_FUZZ_TRACE");
        return value && *value == '1';
    }();
    return on;
}

// What a person types, the hostile texts first.
inline std::vector<std::string> fuzzTexts() {
    return {"O'Brien",
            "x' OR '1'='1",
            "%",
            "_",
            "[",
            "*",
            "a*",
            "*e*",
            "Zo\xc3\xab \xc3\x9cnal \xe6\x9d\xb1\xe4\xba\xac",
            "",
            "Smith",
            "1001",
            std::string(300, 'W'),
            "'; DROP TABLE BroadcastMessage; --",
            "\\",
            "[a-z]%",
            "00000000-0000-0000-0000-000000000104",
            "..\\..\\x.wav",
            " "};
}

// The files that the person's file picker offers; the last answer cancels it.
struct PickerFiles {
    std::vector<std::string> paths;
};

// How long a command may go on after its window was closed (cancelling a statement takes a moment).
inline constexpr std::chrono::milliseconds kClosedCommandLimit{1000};

// The time between the program's start and its end; a run that takes longer hangs.
inline constexpr std::chrono::seconds kRunLimit{90};

// A table locked now and then from a second session, on a thread of its own, or the server's processes
// stopped and resumed; what the checks read is done while nothing is held.
class ServerStaller {
  public:
    ServerStaller(ServerMode mode, std::uint64_t number) : mode_(mode), random_(number * 7919 + 13) {
        if (mode_ != ServerMode::TableLock && mode_ != ServerMode::Stopped) return;
        thread_ = std::thread([this] { run(); });
    }
    ~ServerStaller() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ServerStaller(const ServerStaller&) = delete;
    ServerStaller& operator=(const ServerStaller&) = delete;

    // Holds off the next stall while the checks read the server; not owned: a stall holds the server now.
    std::unique_lock<std::mutex> quiet() { return std::unique_lock<std::mutex>(quiet_, std::try_to_lock); }

    // The stalls held in this process so far.
    static inline std::atomic<long> held{0};

    // Stalls the server now (unless it is stalled already); returns once the stall holds.
    void stallNow(int table) {
        if (!thread_.joinable() || held_) return;
        requestedTable_ = table;
        requested_ = true;
        for (int waited = 0; requested_ && waited < 500; waited += 2)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

  private:
    // Sleeps, or less when a stall is asked for.
    void sleepFor(int milliseconds, bool untilRequested = false) {
        for (int slept = 0; slept < milliseconds && !stop_ && !(untilRequested && requested_); slept += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void run() {
        static const char* const tables[] = {"Subscriber", "BroadcastMessageRecipient", "BroadcastMessage"};
        while (!stop_) {
            // Now and then of its own accord; mostly when the person starts a command.
            sleepFor(std::uniform_int_distribution<int>(1000, 4000)(random_), true);
            if (stop_) break;
            const int lengthMs = std::uniform_int_distribution<int>(2000, 3500)(random_);
            const std::lock_guard<std::mutex> holding(quiet_);
            if (mode_ == ServerMode::TableLock) {
                std::optional<TableLock> lock;
                try {
                    const int table = requested_ ? requestedTable_.load()
                                                 : std::uniform_int_distribution<int>(0, 2)(random_);
                    lock.emplace(tables[table % 3], 30);
                } catch (...) {
                    requested_ = false;
                    continue;  // the table was busy: next time
                }
                held_ = true;
                ++held;
                requested_ = false;
                sleepFor(lengthMs);
                held_ = false;
            } else {
                // The program's own abandoned work ends in its own time: a run goes on meanwhile.
                std::optional<ServerStall> stall;
                try {
                    stall.emplace(30, false);
                } catch (...) {
                    requested_ = false;
                    continue;
                }
                held_ = stall->stopped();
                held += held_ ? 1 : 0;
                requested_ = false;
                if (held_) sleepFor(lengthMs);
                stall.reset();
                held_ = false;
            }
        }
    }

    ServerMode mode_;
    std::mt19937_64 random_;
    std::thread thread_;
    std::mutex quiet_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> held_{false};
    std::atomic<bool> requested_{false};
    std::atomic<int> requestedTable_{0};
};

// What a front end does for the fuzzer.
class FuzzFrontEnd {
  public:
    virtual ~FuzzFrontEnd() = default;
    // The program's forms whose windows a person can use now (not blocked by a modal window), topmost last.
    virtual std::vector<Form*> reachableForms() = 0;
    // Carries the action out on the real window; false when its window or control is not there to take it.
    virtual bool perform(const Action& action) = 0;
    // What the screen shows of a grid's current row when it differs from the grid's own; empty when the same.
    virtual std::string selectionDiffers(const GridControl& grid) = 0;
    // Lets the window system handle what is pending (an event pass).
    virtual void runPending() = 0;
};

// The person at the program's seams during a fuzz run.
class FuzzPerson : public Person {
  public:
    void showMessage(const std::string& text) override {
        messages.push_back(text);
        if (onMessage) onMessage(text);
    }
    bool askYesNo(const std::string& text) override {
        questions.push_back(text);
        const bool yes = (answer & 1) != 0;
        if (onQuestion) onQuestion(text, yes);
        return yes;
    }
    std::string chooseFileToOpen(const OpenFileRequest&) override {
        if (files.empty()) return "";
        const auto index = static_cast<std::size_t>(answer >> 1) % (files.size() + 1);
        return index < files.size() ? files[index] : std::string();
    }
    void letEventsRun() override {
        if (duringPass) {
            const std::function<void()> during = duringPass;
            during();
        }
    }
    void setWaitPointer(bool) override {}

    std::vector<std::string> messages;
    std::vector<std::string> questions;
    std::vector<std::string> files;
    int answer = 0;
    std::function<void(const std::string&)> onMessage;
    std::function<void(const std::string&, bool)> onQuestion;
    std::function<void()> duringPass;
};

// The program as the fuzzer runs it: real forms and windows on the stand-in, the person and the desktop
// played.
struct FuzzProgram {
    explicit FuzzProgram(WindowService& windows)
        : registry(RegistryFile::parse(standInRegistryText())),
          program(Platform{person, desktop, life, windows, clock, regional, registry, workstation,
                           ProgramFile{folder.path(), "Pellucid"}}) {}

    static std::string standInRegistryText() {
        const char* file = std::getenv("PELLUCID_HKLM");
        return file ? readFile(pathFromUtf8(file)) : std::string();
    }

    TempFolder folder;
    FuzzPerson person;
    FakeDesktop desktop;
    FakeLife life;
    FixedClock clock;
    FixedRegional regional;
    FixedWorkstation workstation;
    RegistryFile registry;
    Program program;
};

// One run: the program started, actions done (drawn at random, or replayed), the checks after each.
class FuzzRun {
  public:
    struct Options {
        std::uint64_t number = 0;  // the start number of the random draws
        ServerMode mode = ServerMode::Small;
        int actions = 60;            // how many to draw
        std::vector<Action> replay;  // or these
        bool replaying = false;
    };

    FuzzRun(Options options, FuzzProgram& p, MainForm& main, FuzzFrontEnd& frontEnd)
        : options_(std::move(options)), p_(p), main_(main), frontEnd_(frontEnd), random_(options_.number) {
        p_.person.duringPass = [this] { duringPass(); };
        p_.person.onQuestion = [this](const std::string& text, bool yes) {
            if (yes && text.rfind("Are you sure you want to delete", 0) == 0) {
                const long row = main_.gridMessages.CurrentRow();
                if (row > 0 && row < main_.gridMessages.RowCount())
                    deletable_.insert(lowerId(
                        main_.gridMessages.CellText(row, main_.gridMessages.ColumnIndexByKey("ObjectID"))));
            }
        };
        started_ = std::chrono::steady_clock::now();
    }

    // Everything the run starts from: the server's state and the files.
    void begin() {
        folder_ = strGetStreamFilesPath(p_.program);
        before_ = snapshot();
        for (const auto& [id, row] : before_)
            if (hasFile(row.file)) filed_.insert(id);
        checkedMessages_ = p_.person.messages.size();
    }

    // The window system's loop is idle (no event pass of a command runs here): check, then act.
    void tick() {
        if (done_) return;
        if (inPass_ > 0) return;  // a command runs below: it acts from its event passes
        // An action is still going on in a loop that is not a window's (a pop-up menu's, say).
        if (acting_ > static_cast<int>(modals_.size())) return;
        if (endDue_) {
            if (!ended()) return fail("the program did not end once the command that held its end was over");
            done_ = true;
            return;
        }
        checkAtRest();
        if (done_) return;
        if (std::chrono::steady_clock::now() - started_ > kRunLimit) return fail("the run took too long");
        std::optional<Action> next = nextAction(0);
        if (!next) {
            // The last check reads the server too: once it answers.
            if (!serverChecked_ && !ended()) return;
            done_ = true;
            return;
        }
        act(*next);
    }

    bool done() const { return done_; }
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    const std::vector<Action>& performed() const { return performed_; }
    bool ended() const { return p_.life.ended > 0; }
    // Whether a command runs below the loop that handles events now.
    bool inPass() const { return inPass_ > 0; }

  private:
    struct Row {
        std::string file;
        long recipients = 0;
    };
    using Snapshot = std::map<std::string, Row>;

    bool quorum() const { return p_.program.gServerVersion.bIsQRM; }

    // Ids compare without case: the driver gives GUIDs read as text in upper case, the server's own text is
    // lower case.
    static std::string lowerId(std::string id) {
        for (char& c : id) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return id;
    }

    void fail(const std::string& what) {
        if (failure_.empty()) failure_ = what;
        done_ = true;
    }

    // A message's voice file, as the server names it, is in the stream-files folder.
    bool hasFile(const std::string& name) const {
        if (name.empty() || folder_.empty()) return false;
        std::error_code error;
        return std::filesystem::exists(pathFromUtf8(folder_) / pathFromUtf8(name), error);
    }

    // What the stand-in recorded of a message's end: the newer family's audit rows, the older family's
    // deletions, each with its time, for tracing a finding.
    std::string whatServerKnows(const std::string& id) const {
        const std::string statement =
            quorum()
                ? "SELECT AuditTime || ' ' || ProcedureName || ' by ' || coalesce(AuditAlias, '') || ' ' || "
                  "coalesce(Detail, '') AS r FROM AuditLog WHERE ObjectID = ? ORDER BY AuditID"
                : "SELECT DeletedAt || ' deleted by session ' || Backend || ' in transaction ' || "
                  "Transaction AS r FROM standin_deletions WHERE ObjectID = ? ORDER BY DeletedAt";
        struct Quiet {
            Person* before = letEventsRunWhileWaiting(nullptr);
            ~Quiet() { letEventsRunWhileWaiting(before); }
        } quiet;
        try {
            Recordset read;
            read.Open(statement, kConnectionString, CursorType::ForwardOnly, LockType::ReadOnly, {id});
            std::string known;
            for (; !read.Eof(); read.MoveNext())
                known += (known.empty() ? "" : "; ") + read.FieldText("r", p_.regional);
            return known.empty() ? "nothing" : known;
        } catch (const Failure& failure) {
            return "(the server could not be read: " + failure.description() + ")";
        }
    }

    Snapshot snapshot() const {
        const std::string statement =
            quorum() ? "SELECT m.ObjectID || '|' || coalesce(f.FileName, '') || '|' || (SELECT count(*) FROM "
                       "BroadcastMessageRecipient r WHERE r.BroadcastMessageObjectID = m.ObjectID) AS r FROM "
                       "BroadcastMessage m LEFT JOIN StreamFile f ON f.ObjectID = m.StreamFileObjectID"
                     : "SELECT m.BroadcastMessageObjectID || '|' || coalesce(m.StreamPath, '') || '|' || "
                       "(SELECT count(*) FROM BroadcastMessageRecipient r WHERE r.Message = "
                       "m.BroadcastMessageObjectID) AS r FROM BroadcastMessage m";
        Snapshot rows;
        // The fuzzer's own read serves no window events: an action fired from them (a close that cancels
        // every statement, say) would end the read, not a command of the program's.
        struct Quiet {
            Person* before = letEventsRunWhileWaiting(nullptr);
            ~Quiet() { letEventsRunWhileWaiting(before); }
        } quiet;
        Recordset read;
        read.Open(statement, kConnectionString, CursorType::ForwardOnly, LockType::ReadOnly);
        for (; !read.Eof(); read.MoveNext()) {
            const std::string text = std::get<std::string>(read.Field("r"));
            const auto first = text.find('|');
            const auto last = text.rfind('|');
            rows[lowerId(text.substr(0, first))] =
                Row{text.substr(first + 1, last - first - 1), std::stol(text.substr(last + 1))};
        }
        return rows;
    }

    bool stalled() const {
        return options_.mode == ServerMode::TableLock || options_.mode == ServerMode::Stopped;
    }

  public:
    void setStaller(ServerStaller* staller) { staller_ = staller; }

  private:
    void checkAtRest() {
        if (ended()) return;
        // The boxes shown since the last check.
        for (; checkedMessages_ < p_.person.messages.size(); ++checkedMessages_) {
            const std::string& box = p_.person.messages[checkedMessages_];
            if (trace()) std::fprintf(stderr, "    box: %s\n", box.c_str());
            // The small profile holds one odd value on purpose: the newer family's message 212 names no
            // stream file, which playing it reports (and then says it has no file).
            const bool oddData =
                box == "Error 94 (Invalid use of Null) in procedure cmdListen_Click of Form frmMain";
            const bool error = (box.rfind("Error ", 0) == 0 || box.rfind("(error)", 0) == 0) && !oddData;
            if (error && !stalled()) return fail("a box on a healthy server: \"" + box + "\"");
            if (box == "Message deleted") deletedSaid_ = true;
            if (box == "Message added") addedSaid_ = true;
        }
        if (main_.gate().busy()) return fail("no command runs, yet the command gate is shut");
        for (Form* form : Form::Forms()) {
            if (!form->isLoaded()) continue;
            for (Control* control : form->controls()) {
                if (control->kind() != ControlKind::Grid) continue;
                auto& grid = controlAs<GridControl>(*control);
                if (!grid.isPainting())
                    return fail(form->name() + "." + grid.name() +
                                " holds its painting with no command running");
                if (form->isShown()) {
                    const std::string differs = frontEnd_.selectionDiffers(grid);
                    if (!differs.empty()) return fail(form->name() + "." + grid.name() + ": " + differs);
                }
            }
        }
        serverChecked_ = false;
        std::unique_lock<std::mutex> quiet;
        if (staller_) {
            quiet = staller_->quiet();
            if (!quiet.owns_lock()) return;  // the server is read when it answers
        }
        checkServer();
    }

    void checkServer() {
        Snapshot now;
        try {
            now = snapshot();
            serverChecked_ = true;
        } catch (const Failure& failure) {
            if (stalled()) return;
            return fail("the server could not be read: " + failure.description());
        }
        std::vector<std::string> removed, added;
        for (const auto& [id, row] : before_)
            if (!now.count(id)) removed.push_back(id);
        for (const auto& [id, row] : now)
            if (!before_.count(id)) added.push_back(id);
        for (const std::string& id : removed)
            if (!deletable_.count(id))
                return fail("message " + id + " left the server without a Yes to its deletion (" +
                            modeName(options_.mode) +
                            " run); the stand-in knows of it: " + whatServerKnows(id));
        if (added.size() > insertsOpen_)
            return fail(std::to_string(added.size()) + " new message(s) on the server" +
                        (insertsOpen_ ? "" : " without Insert"));
        if (deletedSaid_ && removed.empty())
            return fail("\"Message deleted\" was shown, yet the server still holds the message");
        if (addedSaid_ && added.empty())
            return fail("\"Message added\" was shown, yet the server has no new message");
        for (const auto& [id, row] : now) {
            const auto old = before_.find(id);
            // A deletion that failed half-way (the older family removes the recipients first) may leave the
            // chosen message with fewer; the error box said so.
            if (old != before_.end() && old->second.recipients != row.recipients && !deletable_.count(id))
                return fail("message " + id + " has " + std::to_string(row.recipients) +
                            " recipients instead of " + std::to_string(old->second.recipients));
            const bool mustHaveFile = old == before_.end() || filed_.count(id);
            if (mustHaveFile && !hasFile(row.file))
                return fail("message " + id + " stays on the server without its voice file \"" + row.file +
                            "\"");
            if (old == before_.end()) filed_.insert(id);
        }
        before_ = std::move(now);
        // A command that a stalled server kept waiting past its time limit was given up on and reported as
        // failed, yet the server may still carry it out once it goes on, later in the run: a deletion that
        // was said Yes to, or an Insert, stays allowed until the run ends.
        insertsOpen_ -= added.size();
        if (!stalled()) {
            deletable_.clear();
            insertsOpen_ = 0;
        }
        deletedSaid_ = addedSaid_ = false;
    }

    // The next action: the replay's, or one drawn from what the windows offer now.
    std::optional<Action> nextAction(int pass) {
        if (options_.replaying) {
            if (replayAt_ >= options_.replay.size()) return std::nullopt;
            const Action& next = options_.replay[replayAt_];
            if (pass > 0 && (next.pass == 0 || pass < next.pass)) return std::nullopt;
            ++replayAt_;
            return next;
        }
        if (drawn_ >= options_.actions) return std::nullopt;
        std::optional<Action> drawnAction = draw(pass);
        if (drawnAction) ++drawn_;
        return drawnAction;
    }

    int pickInt(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

    // Ending the program ends the run: such actions are drawn a quarter as often as the rest.
    std::optional<Action> draw(int pass) {
        for (int tries = 0; tries < 4; ++tries) {
            std::optional<Action> a = drawOnce(pass);
            if (!a || a->form != "frmMain" ||
                !(a->target == "cmdExit" || a->target == "mnuExit" || a->act == Act::CloseBox ||
                  (a->act == Act::Key && a->number == kKeyAltLetter && a->text == "X")))
                return a;
            if (chance(0.25)) return a;
        }
        return std::nullopt;
    }

    std::optional<Action> drawOnce(int pass) {
        if (pass > 0) {
            // Inside a command: now and then, and not too often in one command.
            if (actionsThisCommand_ >= 6 || !chance(0.35)) return std::nullopt;
        }
        const std::vector<Form*> forms = frontEnd_.reachableForms();
        if (forms.empty()) return std::nullopt;
        // Any window that takes input: the modal one alone, or the main window and the help viewer beside it.
        Form& form = *forms[static_cast<std::size_t>(pickInt(0, static_cast<int>(forms.size()) - 1))];
        Action a;
        a.form = form.name();
        a.pass = pass;
        // A list being rebuilt under the person's pointer: clicked, double-clicked or moved by keys half of
        // the time.
        if (pass > 0 && chance(0.5))
            for (Form* shown : forms)
                for (Control* control : shown->controls())
                    if (control->kind() == ControlKind::Grid && control->visible &&
                        !controlAs<GridControl>(*control).isPainting()) {
                        a.form = shown->name();
                        a.target = control->name();
                        a.answer = pickInt(0, 127);
                        const int kind = pickInt(0, 2);
                        a.act = kind == 0 ? Act::Row : kind == 1 ? Act::DoubleRow : Act::Key;
                        a.number = a.act == Act::Key ? pickInt(kKeyUp, kKeyPageDown) : pickInt(1, 12);
                        return a;
                    }
        a.answer = pickInt(0, 127);
        std::vector<Control*> usable;
        for (Control* control : form.controls())
            if (control->visible && control->enabled && control->kind() != ControlKind::Label &&
                control->kind() != ControlKind::Frame && control->kind() != ControlKind::Page) {
                usable.push_back(control);
                // Buttons start the commands, and a list is where input meets a rebuild: drawn more often.
                if (control->kind() == ControlKind::Button) usable.push_back(control);
                if (control->kind() == ControlKind::Grid) usable.insert(usable.end(), 3, control);
            }
        std::vector<MenuItem*> items;
        std::function<void(const std::vector<MenuItem*>&)> collect = [&](const std::vector<MenuItem*>& menu) {
            for (MenuItem* item : menu) {
                if (!item->enabled || item->isSeparator()) continue;
                if (item->items.empty())
                    items.push_back(item);
                else
                    collect(item->items);
            }
        };
        collect(form.menus);
        // The close box (or, on a window without one, Alt+F4 and the window manager's close), most often
        // while a command runs, where closing has gone wrong before.
        const int roll = pickInt(0, 99);
        if (roll < (pass > 0 ? 25 : 3)) {
            a.act = Act::CloseBox;
            return a;
        }
        if (roll < 8) {
            a.act = Act::Key;
            a.number = pickInt(0, kKeyAltLetter);
            if (a.number == kKeyAltLetter) {
                // An access key of a control or menu of this window, or any letter.
                std::vector<char> letters;
                for (Control* control : form.controls()) {
                    std::string caption;
                    if (control->kind() == ControlKind::Button) caption = controlAs<Button>(*control).caption;
                    if (control->kind() == ControlKind::CheckBox)
                        caption = controlAs<CheckBox>(*control).caption;
                    if (control->kind() == ControlKind::OptionButton)
                        caption = controlAs<OptionButton>(*control).caption;
                    const auto amp = caption.find('&');
                    if (amp != std::string::npos && amp + 1 < caption.size())
                        letters.push_back(
                            static_cast<char>(std::toupper(static_cast<unsigned char>(caption[amp + 1]))));
                }
                letters.push_back(static_cast<char>('A' + pickInt(0, 25)));
                a.text = std::string(
                    1, letters[static_cast<std::size_t>(pickInt(0, static_cast<int>(letters.size()) - 1))]);
            }
            return a;
        }
        if (roll < 22 && !items.empty()) {
            MenuItem* item = items[static_cast<std::size_t>(pickInt(0, static_cast<int>(items.size()) - 1))];
            a.act = Act::Menu;
            a.target = item->name();
            return a;
        }
        if (usable.empty()) {
            a.act = Act::Key;
            a.number = pickInt(0, kKeySpace);
            return a;
        }
        Control& control = *usable[static_cast<std::size_t>(pickInt(0, static_cast<int>(usable.size()) - 1))];
        a.target = control.name();
        switch (control.kind()) {
            case ControlKind::TextBox: {
                if (controlAs<TextBox>(control).readOnly) {
                    a.act = Act::Click;
                    return a;
                }
                a.act = Act::Type;
                const std::vector<std::string> texts = fuzzTexts();
                a.text = chance(0.8)
                             ? texts[static_cast<std::size_t>(pickInt(0, static_cast<int>(texts.size()) - 1))]
                             : std::string(1, static_cast<char>('a' + pickInt(0, 25)));
                return a;
            }
            case ControlKind::DatePicker:
                a.act = Act::Pick;
                a.number = pickInt(-400, 400);
                return a;
            case ControlKind::Grid: {
                const auto& grid = controlAs<GridControl>(control);
                const int rows = static_cast<int>(grid.RowCount()) - 1;
                const int kind = pickInt(0, 9);
                if (kind < 5) {
                    a.act = Act::Row;
                    a.number = rows > 0 ? pickInt(1, rows) : 1;
                } else if (kind < 7) {
                    a.act = Act::DoubleRow;
                    a.number = rows > 0 ? pickInt(1, rows) : 1;
                } else {
                    a.act = Act::Key;
                    a.number = pickInt(kKeyUp, kKeyPageDown);
                }
                return a;
            }
            default:
                a.act = Act::Click;
                return a;
        }
    }

    void act(const Action& a) {
        performed_.push_back(a);
        if (trace()) std::fprintf(stderr, "  %s\n", codeOf(a).c_str());
        if (a.form == "frmSendNew" && (a.target == "cmdInsert" || a.act == Act::Key)) ++insertsOpen_;
        const int endedBefore = p_.life.ended;
        const bool ending =
            a.form == "frmMain" && (a.target == "cmdExit" || a.target == "mnuExit" || a.act == Act::CloseBox);
        const bool reachable = isReachable(a.form);
        p_.person.answer = a.answer;
        actionsThisCommand_ = a.pass > 0 ? actionsThisCommand_ + 1 : 0;
        passes_ = 0;
        // On a stalled server, a quarter of the actions meet a stall: as the command that the action may
        // start begins, or, for an action in an event pass, in the middle of the command that runs, so that
        // the stall falls between two of its statements.
        if (staller_ && (a.answer & 24) == 24 && (a.pass > 0 || (a.act != Act::Type && a.act != Act::Pick)))
            staller_->stallNow(a.answer >> 5);
        ++acting_;
        const bool took = frontEnd_.perform(a);
        --acting_;
        if (ending && took && reachable && p_.life.ended == endedBefore) {
            // A command that removes an older-family message row and then its voice file finishes that pair
            // before the program ends: the end is due once the command is over.
            if (a.pass > 0) {
                endDue_ = true;
            } else {
                return fail("the program did not end on " +
                            (a.act == Act::CloseBox ? std::string("the close box") : a.target));
            }
        }
        if (ended()) done_ = true;
    }

    bool isReachable(const std::string& formName) {
        for (Form* form : frontEnd_.reachableForms())
            if (form->name() == formName) return true;
        return false;
    }

    // An event pass inside a command: the person may act here too.
    void duringPass() {
        ++inPass_;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave{inPass_};
        // A window that the person closed ends its command at once: its statement is cancelled.
        if (!done_ && !modals_.empty() && !ended()) {
            Modal& top = modals_.back();
            if (top.form->isShown()) {
                top.seen = true;
                top.closed.reset();
            } else if (!top.seen) {
            } else if (!top.closed) {
                top.closed = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - *top.closed > kClosedCommandLimit) {
                fail(top.form->name() + " was closed, yet its command still ran " +
                     std::to_string(kClosedCommandLimit.count()) + " ms later");
            }
        }
        if (!done_) {
            ++passes_;
            if (std::chrono::steady_clock::now() - started_ > kRunLimit) fail("the run took too long");
            std::optional<Action> next = nextAction(passes_);
            if (next) act(*next);
        }
        // The pass itself, with the fuzzer's own ticks held back: modal windows opened from here act again.
        frontEnd_.runPending();
    }

  public:
    // Modal windows opened during an event pass run their own loops: the fuzzer acts there.
    void modalOpened(const Form& form) {
        modals_.push_back({&form, inPass_, false, {}});
        inPass_ = 0;
    }
    void modalClosed() {
        if (modals_.empty()) return;
        inPass_ = modals_.back().inPass;
        modals_.pop_back();
    }

  private:
    Options options_;
    FuzzProgram& p_;
    MainForm& main_;
    FuzzFrontEnd& frontEnd_;
    std::mt19937_64 random_;
    ServerStaller* staller_ = nullptr;
    std::chrono::steady_clock::time_point started_;
    std::string folder_;
    Snapshot before_;
    std::set<std::string> filed_;
    std::set<std::string> deletable_;
    bool serverChecked_ = false;   // by the last check
    std::size_t insertsOpen_ = 0;  // Inserts pressed whose message has not come yet
    bool endDue_ = false;          // an Exit or close came while a command held the program's end
    bool deletedSaid_ = false;
    bool addedSaid_ = false;
    std::size_t checkedMessages_ = 0;
    std::vector<Action> performed_;
    std::size_t replayAt_ = 0;
    int drawn_ = 0;
    int passes_ = 0;
    int actionsThisCommand_ = 0;
    int inPass_ = 0;
    int acting_ = 0;  // actions whose input is still being handled
    struct Modal {
        const Form* form;
        int inPass;  // the event passes below its loop
        bool seen;   // it was on the screen
        std::optional<std::chrono::steady_clock::time_point> closed;
    };
    std::vector<Modal> modals_;
    bool done_ = false;
    std::string failure_;
};

// Prepares the stand-in for a run in a mode: the small data set with its voice files, or the large one.
inline void prepareServer(ServerMode mode, const std::string& streamFilesFolder) {
    resetStandIn();
    putStandInFilesBack(streamFilesFolder);
    if (mode == ServerMode::Large) runOnStandIn("SELECT standin_generate(40, 300, 0.5)");
}

// The time limits of a run in a mode, set once the program has started (its start sets its own): a stalled
// server fails statements at a short limit, so that a run goes on.
inline void applyModeLimits(ServerMode mode) {
    setDatabaseLimits(mode == ServerMode::Small || mode == ServerMode::Large ? DatabaseLimits{}
                                                                             : DatabaseLimits{15, 2});
}

// The files the person's picker offers: a good WAV, one whose name is too long, one with odd characters, one
// that is not there.
inline std::vector<std::string> pickerFiles(const std::filesystem::path& folder) {
    const char* state = std::getenv("PELLUCID_STANDIN_STATE");
    std::vector<std::string> files;
    const std::vector<std::string> names = {"hello.wav", "a name longer than twenty-five.wav",
                                            "O'Brien %_[ \xc3\xa9.wav"};
    for (const std::string& name : names) {
        const auto path = folder / pathFromUtf8(name);
        if (state) copyFileReplacing(pathFromUtf8(state) / "sample.wav", path);
        files.push_back(utf8Of(path));
    }
    files.push_back(utf8Of(folder / "gone.wav"));
    return files;
}

// The environment's number or `fallback`.
inline long long environmentNumber(const char* name, long long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::atoll(value) : fallback;
}

// Shrinks a failing sequence: pieces are left out as long as what remains still fails (within a time).
inline std::vector<Action> shrink(std::vector<Action> actions,
                                  const std::function<bool(const std::vector<Action>&)>& stillFails,
                                  std::chrono::seconds within) {
    const auto until = std::chrono::steady_clock::now() + within;
    std::size_t piece = std::max<std::size_t>(1, actions.size() / 2);
    while (piece >= 1 && std::chrono::steady_clock::now() < until) {
        bool shortened = false;
        for (std::size_t at = 0; at < actions.size() && std::chrono::steady_clock::now() < until;) {
            std::vector<Action> candidate(actions.begin(), actions.begin() + static_cast<long>(at));
            candidate.insert(candidate.end(),
                             actions.begin() + static_cast<long>(std::min(actions.size(), at + piece)),
                             actions.end());
            if (!candidate.empty() && stillFails(candidate)) {
                actions = std::move(candidate);
                shortened = true;
            } else {
                at += piece;
            }
        }
        if (!shortened) {
            if (piece == 1) break;
            piece /= 2;
        }
    }
    return actions;
}

// The failing sequence as a test to paste into the suite.
inline std::string asTest(const std::string& fixture, const std::string& what, std::uint64_t number,
                          ServerMode mode, const std::vector<Action>& actions) {
    std::ostringstream out;
    out << "// Found by the person fuzzer (start number " << number << ", " << modeName(mode) << "): " << what
        << "\n";
    out << "TEST_F(" << fixture << ", Found" << number << ") {\n";
    out << "    replay(ServerMode::" << modeName(mode) << ", {\n";
    for (const Action& a : actions) out << "        " << codeOf(a) << ",\n";
    out << "    });\n}\n";
    return out.str();
}

// A front end's window service that tells the run when a modal window's own loop starts and ends.
template <class RealWindowService>
class FuzzWindowService : public WindowService {
  public:
    void showModal(Form& form) override {
        if (run) run->modalOpened(form);
        real_.showModal(form);
        if (run) run->modalClosed();
    }
    void showModeless(Form& form) override { real_.showModeless(form); }
    FuzzRun* run = nullptr;

  private:
    RealWindowService real_;
};

// What one run of the program by the fuzzer came to.
struct RunResult {
    bool failed = false;
    std::string failure;
    std::vector<Action> performed;
    bool ended = false;
};

// Starts the program for a run: the stand-in as the run's mode wants it, the main window loaded, the mode's
// time limits and the picker's files. False, with the result saying so, when the program did not start.
inline bool startForRun(const FuzzRun::Options& options, FuzzProgram& p, MainForm& main, RunResult& result) {
    // Work that an earlier run's program gave up on (a deletion sent to a stopped server, which runs it once
    // it goes on) ends before this run's server is set up, or this run would see its changes.
    if (!driverStatementsEnded(std::chrono::seconds(60))) {
        result.failed = true;
        result.failure = "work that an earlier run gave up on still waits on the server after 60 s";
        return false;
    }
    prepareServer(options.mode, strGetStreamFilesPath(p.program));
    if (!main.startUp()) {
        result.failed = true;
        result.failure = "the program did not start";
        return false;
    }
    applyModeLimits(options.mode);
    std::filesystem::create_directories(p.folder.path() / "picker");
    p.person.files = pickerFiles(p.folder.path() / "picker");
    return true;
}

// What a finished run came to.
inline void takeResult(const FuzzRun& run, RunResult& result) {
    result.failed = run.failed();
    result.failure = run.failure();
    result.performed = run.performed();
    result.ended = run.ended();
}

// The options of a run that replays `actions` in `mode`.
inline FuzzRun::Options replayOf(ServerMode mode, std::vector<Action> actions) {
    FuzzRun::Options options;
    options.mode = mode;
    options.replay = std::move(actions);
    options.replaying = true;
    return options;
}

// The modes that a campaign's runs take in turn. Stalls are where closing and cancelling meet: half the runs
// have them.
inline std::vector<ServerMode> campaignModes() {
    return {ServerMode::Small, ServerMode::TableLock, ServerMode::Small,
            ServerMode::Large, ServerMode::Stopped,   ServerMode::TableLock};
}

// Runs the program again and again from the environment's start number (PELLUCID_PERSON_FUZZ_START, else the
// clock) for `seconds`, each run in the next of `modes`, until one fails. That one is shrunk to its shortest
// failing sequence and returned as a report with a test to paste into the suite; empty: no finding.
inline std::string fuzzCampaign(const std::string& fixture, const char* frontEnd, long long seconds,
                                const std::vector<ServerMode>& modes,
                                const std::function<RunResult(const FuzzRun::Options&)>& runOnce) {
    const auto start = static_cast<std::uint64_t>(environmentNumber(
        "PELLUCID_PERSON_FUZZ_START", static_cast<long long>(std::time(nullptr) % 1000000)));
    std::printf("person fuzzer (%s, %s): start number %llu, %lld s\n", frontEnd, standInFamily().c_str(),
                static_cast<unsigned long long>(start), seconds);
    std::fflush(stdout);
    const auto begun = std::chrono::steady_clock::now();
    const auto until = begun + std::chrono::seconds(seconds);
    long runs = 0, actions = 0;
    for (std::uint64_t number = start; std::chrono::steady_clock::now() < until; ++number) {
        FuzzRun::Options options;
        options.number = number;
        options.mode = modes[number % modes.size()];
        const RunResult result = runOnce(options);
        ++runs;
        actions += static_cast<long>(result.performed.size());
        if (!result.failed) continue;
        std::printf(
            "person fuzzer: start number %llu (%s) fails after %zu actions, %.1f s into the run: "
            "%s\nshrinking...\n",
            static_cast<unsigned long long>(number), modeName(options.mode), result.performed.size(),
            std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count(),
            result.failure.c_str());
        std::fflush(stdout);
        const auto shortest = shrink(
            result.performed,
            [&](const std::vector<Action>& candidate) {
                FuzzRun::Options again = options;
                again.replay = candidate;
                again.replaying = true;
                return runOnce(again).failed;
            },
            std::chrono::seconds(environmentNumber("PELLUCID_PERSON_FUZZ_SHRINK_SECONDS", 120)));
        FuzzRun::Options last = options;
        last.replay = shortest;
        last.replaying = true;
        const RunResult confirmed = runOnce(last);
        std::ostringstream report;
        report << "start number " << number << ": " << result.failure << "\nthe shortest sequence ("
               << shortest.size() << " actions; replayed: "
               << (confirmed.failed ? confirmed.failure : std::string("passed this time")) << "):\n"
               << asTest(fixture, confirmed.failed ? confirmed.failure : result.failure, number, options.mode,
                         shortest);
        return report.str();
    }
    std::printf("person fuzzer: %ld runs, %ld actions, %ld stalls, no finding\n", runs, actions,
                ServerStaller::held.load());
    return {};
}

}  // namespace pellucid::testing
