// Times opening the recipient review of one message against whatever stand-in the environment names, e.g.
//   PELLUCID_STANDIN_DIR=build/standin-review STANDIN_SUBSCRIBERS=100000 STANDIN_MESSAGES=2 server/standin
//   start qrm large PELLUCID_STANDIN_DIR=build/standin-review tests/with-standin.sh qrm
//   build/bench/review_recipients_bench
// The message is the large profile's first (every subscriber receives it); another id may be given. With the
// Qt front end built, the window that shows the list is timed too (QT_QPA_PLATFORM=offscreen for no screen).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "BenchProgram.h"
#include "platform/Database.h"
#include "views/ReviewRecipientsForm.h"

#ifdef PELLUCID_BENCH_QT
#include <QApplication>

#include "qt/FormWindow.h"
#endif

namespace {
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
    const bool quorum = bench::onQuorum();
    const std::string message = argc > 1 ? argv[1] : "20000000-0000-0000-0000-000000000001";
    bench::BenchProgram bench(std::filesystem::temp_directory_path());
    pellucid::Program& program = bench.program;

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
            run, rows, load, load * 1000.0 / static_cast<double>(std::max(1L, rows)), query,
            bench.person.messages);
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
