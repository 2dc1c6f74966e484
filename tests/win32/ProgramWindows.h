#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "mainwindow/MainForm.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "win32/UiThread.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32WindowService.h"

namespace pellucid::testing {

// A program on the stand-in whose windows the Win32 window service shows, each on the test's window thread:
// the main window shown with its list filled, and the windows that its commands open.
class ProgramWindows {
  protected:
    // On the window thread: the run starts on `platform`'s world; `prepare` runs before the main window is
    // made.
    void openWindows(const std::function<Platform(WindowService&)>& platform, bool quorum,
                     const std::function<void(Program&)>& prepare = {}) {
        ui.run([&] {
            windows = std::make_unique<Win32WindowService>();
            program = std::make_unique<Program>(platform(*windows));
            startOnFamily(*program, quorum);
            if (prepare) prepare(*program);
            main = std::make_unique<MainForm>(*program);
            main->RefreshMessageList();
            mainWindow = std::make_unique<Win32FormWindow>(*main);
            mainWindow->show();
        });
    }
    // A command still running (a refill whose statement runs aside) would go on with the program below it
    // gone: the windows and the program go once no command runs; `after` then runs on the window thread.
    void closeWindows(const std::function<void()>& after = {}) {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (bool busy = true; busy && std::chrono::steady_clock::now() < guard;) {
            ui.settle();
            ui.run([&] { busy = program && program->gate.busy(); });
        }
        ui.run([&] {
            mainWindow.reset();
            main.reset();
            program.reset();
            windows.reset();
            if (after) after();
        });
    }
    // The window of a form that a click opened modally, once its loop takes messages.
    Win32FormWindow* shown(const std::string& caption) {
        ui.settle();
        const auto found = ui.windowsTitled(caption);
        EXPECT_EQ(found.size(), 1u) << caption;
        return found.size() == 1 ? Win32FormWindow::of(found[0]) : nullptr;
    }

    UiThread ui;
    std::unique_ptr<Win32WindowService> windows;
    std::unique_ptr<Program> program;
    std::unique_ptr<MainForm> main;
    std::unique_ptr<Win32FormWindow> mainWindow;
};

}  // namespace pellucid::testing
