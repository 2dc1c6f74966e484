/*
 * Starts the Windows program through runOnSystem, passing it the Win32 services and a callback.
 * The callback sets up the main window, makes it the desktop's owner window, shows it, fills the
 * list and runs the message loop, whose result it returns.
 */
#include <windows.h>

#include "mainwindow/RunOnSystem.h"
#include "win32/Win32Desktop.h"
#include "win32/Win32FormWindow.h"
#include "win32/Win32MessageLoop.h"
#include "win32/Win32Person.h"
#include "win32/Win32WindowService.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    pellucid::Win32Person person;
    pellucid::Win32Desktop desktop;
    pellucid::Win32WindowService windows;
    auto showMainWindow = [&](pellucid::MainForm& form) {
        pellucid::Win32FormWindow window(form);
        window.setIcon(LoadIconW(instance, MAKEINTRESOURCEW(pellucid::kProgramIconResource)));
        window.quitWhenClosed();
        desktop.setOwner(window.handle());
        window.show(show);
        form.fillListAtStart();
        return pellucid::runMessageLoop();
    };
    return pellucid::runOnSystem<pellucid::Win32ProgramLife>(person, desktop, windows, showMainWindow)
        .value_or(0);
}
