#pragma once

#include <functional>
#include <optional>

#include "core/DateTime.h"
#include "core/Regional.h"
#include "mainwindow/MainForm.h"
#include "platform/RegistryAPI.h"
#include "platform/WorkStationInfo.h"
#include "program/Program.h"

namespace pellucid {

// A front end's main: the program on the system it runs on (its clock, regional settings, registry,
// workstation and program file) with the front end's person, desktop and windows, and a `Life` of the front
// end's that closes the run log before the program ends. Once start-up lets the program run, the main
// window's form goes to `show`, which shows its window, calls fillListAtStart (the window paints while the
// list is first filled) and runs the message loop, whose result is returned; nothing when start-up ended the
// program.
template <class Life>
std::optional<int> runOnSystem(Person& person, Desktop& desktop, WindowService& windows,
                               const std::function<int(MainForm&)>& show) {
    SystemClock clock;
    SystemRegionalSettings regional;
    const auto registry = makeSystemRegistry();
    const auto workstation = makeSystemWorkstationService();
    Program* running = nullptr;
    Life life([&running] {
        if (running) running->gLogFile.close();
    });
    Program program(Platform{person, desktop, life, windows, clock, regional, *registry, *workstation,
                             currentProgramFile()});
    running = &program;
    MainForm form(program);
    if (!form.loadForShowing()) return std::nullopt;
    return show(form);
}

}  // namespace pellucid
