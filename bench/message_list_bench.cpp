// Times a full refill of the message list against whatever stand-in the environment names, e.g.
//   PELLUCID_STANDIN_DIR=build/standin-large server/standin start qrm large
//   PELLUCID_STANDIN_DIR=build/standin-large tests/with-standin.sh qrm build/bench/message_list_bench
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchProgram.h"
#include "messages/MessageList.h"

int main() {
    const auto folder = std::filesystem::temp_directory_path() / "pellucid-bench";
    std::filesystem::create_directories(folder);
    bench::BenchProgram bench(folder);
    pellucid::Program& program = bench.program;
    program.gLogFilePath = (folder / "bench.log").string();
    program.gLogFile.openForAppending(folder / "bench.log");

    // One grid serves all three runs, so the second and third replace a list that is already
    // filled. No view is attached, so drawing is not in the time.
    pellucid::Grid grid(pellucid::messageListColumns());
    for (int run = 1; run <= 3; ++run) {
        const auto start = std::chrono::steady_clock::now();
        pellucid::RefreshMessageList(program, grid);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Row 0 holds the captions, hence the subtraction: 201 rows are 200 messages, and 500 ms
        // make 2.50 ms each. An empty list divides by 1 instead of 0. The message boxes are a
        // running total over the runs so far.
        std::printf("refill %d: %ld messages in %.0f ms (%.2f ms a message), %d message boxes\n", run,
                    grid.RowCount() - 1, ms, ms / static_cast<double>(std::max(1L, grid.RowCount() - 1)),
                    bench.person.messages);
    }
    return 0;
}
