// Times opening the recipient review of one message against whatever stand-in the environment names, e.g.
//   PELLUCID_STANDIN_DIR=build/standin-review STANDIN_SUBSCRIBERS=100000 STANDIN_MESSAGES=2 server/standin start qrm large
//   PELLUCID_STANDIN_DIR=build/standin-review tests/with-standin.sh qrm build/bench/review_recipients_bench
// The message is the large profile's first (every subscriber receives it); another id may be given. With the
// Qt front end built, the window that shows the list is timed too (QT_QPA_PLATFORM=offscreen for no screen).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/Desktop.h"
#include "core/Person.h"
#include "core/Regional.h"
#include "platform/Database.h"
#include "platform/RegistryFile.h"
#include "program/Program.h"
#include "views/ReviewRecipientsForm.h"

#ifdef PELLUCID_BENCH_QT
#include <QApplication>

#include "qt/FormWindow.h"
#endif

namespace {
class CountingPerson : public pellucid::Person {
  public:
    void showMessage(const std::string&) override { ++messages; }
    bool askYesNo(const std::string&) override { return false; }
    std::string chooseFileToOpen(const pellucid::OpenFileRequest&) override { return ""; }
    void letEventsRun() override {}
    void setWaitPointer(bool) override {}
    int messages = 0;
};

class NoDesktop : public pellucid::Desktop {
  public:
    bool openFile(const std::filesystem::path&) override { return false; }
    bool openFolder(const std::filesystem::path&) override { return false; }
    bool openAddress(const std::string&) override { return false; }
};

class NoLife : public pellucid::ProgramLife {
  public:
    void endProgram() override {}
};

class NoWindows : public pellucid::WindowService {
  public:
    void showModal(pellucid::Form&) override {}
    void showModeless(pellucid::Form&) override {}
};

class NoWorkstation : public pellucid::WorkstationService {
  public:
    bool isNtPlatform() const override { return false; }
    std::optional<std::string> langroup() const override { return {}; }
    std::optional<std::string> userName() const override { return {}; }
};

double millisecondsOf(const std::function<void()>& action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
}  // namespace

int main(int argc, char** argv) {
#ifdef PELLUCID_BENCH_QT
    QApplication app(argc, argv);
#endif
    const char* family = std::getenv("PELLUCID_FAMILY");
    const bool quorum = family && std::string(family) == "qrm";
    const std::string message = argc > 1 ? argv[1] : "20000000-0000-0000-0000-000000000001";
    CountingPerson person;
    NoDesktop desktop;
    NoLife life;
    NoWindows windows;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    const pellucid::RegistryFile registry = pellucid::RegistryFile::parse("");
    NoWorkstation workstation;
    pellucid::Program program(pellucid::Platform{person,
                                                 desktop,
                                                 life,
                                                 windows,
                                                 clock,
                                                 regional,
                                                 registry,
                                                 workstation,
                                                 {std::filesystem::temp_directory_path(), "bench"}});
    program.gConnectionString = pellucid::kConnectionString;
    program.gServerVersion.bIsQRM = quorum;
    program.gServerVersion.iMajor = quorum ? 1 : 4;

    pellucid::ReviewRecipientsForm review(program);
    review.strBroadcastMessageObjectID = message;
    for (int run = 1; run <= 3; ++run) {
        const double query = millisecondsOf([&] {
            pellucid::Recordset result;
            result.Open(quorum ? "SELECT * FROM vw_BroadcastMessageRecipient WHERE BroadcastMessageObjectID=?"
                               : "SELECT * FROM vw_BroadcastMessageRecipient WHERE Message=?",
                        program.gConnectionString, pellucid::CursorType::Keyset, pellucid::LockType::ReadOnly,
                        {message});
        });
        const double load = millisecondsOf([&] {
            review.Unload();
            review.load();
        });
        const long rows = review.gridRecipients.RowCount() - 1;
        std::printf(
            "review %d: %ld recipients loaded in %.0f ms (%.2f us a row; the recipient rows alone: %.0f "
            "ms), %d message boxes\n",
            run, rows, load, load * 1000.0 / static_cast<double>(std::max(1L, rows)), query, person.messages);
#ifdef PELLUCID_BENCH_QT
        const double shown = millisecondsOf([&] {
            pellucid::FormWindow window(review);
            window.show();
            QApplication::processEvents();
        });
        std::printf("review %d: its window made and shown in %.0f ms\n", run, shown);
#endif
    }
    return 0;
}
