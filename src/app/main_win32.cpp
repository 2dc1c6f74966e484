#include <windows.h>

#include <memory>

#include "core/DateTime.h"
#include "core/Regional.h"
#include "mainwindow/MainForm.h"
#include "platform/RegistryAPI.h"
#include "platform/WorkStationInfo.h"
#include "program/Program.h"
#include "win32/Win32Desktop.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32Person.h"
#include "win32/Win32WindowService.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    pellucid::Win32Person person;
    pellucid::Win32Desktop desktop;
    pellucid::Win32WindowService windows;
    pellucid::SystemClock clock;
    pellucid::SystemRegionalSettings regional;
    const auto registry = pellucid::makeSystemRegistry();
    const auto workstation = pellucid::makeSystemWorkstationService();
    pellucid::Program* running = nullptr;
    pellucid::Win32ProgramLife life([&running] {
        if (running) running->gLogFile.close();
    });
    pellucid::Program program(pellucid::Platform{person, desktop, life, windows, clock, regional, *registry,
                                                 *workstation, pellucid::currentProgramFile()});
    running = &program;

    pellucid::MainForm form(program);
    // The window shows, and paints, while its list is first filled.
    std::unique_ptr<pellucid::Win32FormWindow> window;
    if (!form.startUp([&] {
            window = std::make_unique<pellucid::Win32FormWindow>(form);
            window->setIcon(LoadIconW(instance, MAKEINTRESOURCEW(pellucid::kProgramIconResource)));
            window->quitWhenClosed();
            desktop.setOwner(window->handle());
            window->show(show);
        }))
        return 0;
    return pellucid::runMessageLoop();
}
