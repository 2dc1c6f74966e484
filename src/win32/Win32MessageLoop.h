#pragma once

#include <windows.h>

namespace pellucid {

// Marks a top-level window as one of the program's form windows, whose keys go through the dialog manager
// (Tab between controls, access keys, Enter for the default button).
void markFormWindow(HWND window);
bool isFormWindow(HWND window);

// Translates and dispatches one message; keys for a form window pass the dialog manager first.
void dispatchWindowMessage(MSG& message);

// Handles every message already waiting, then returns. False when the program was asked to quit (the quit
// message is put back for the outermost loop).
bool runPendingMessages();

// Handles messages until `done` turns true or the program is asked to quit (the quit message is put back).
void runMessagesUntil(const bool& done);

// The program's main loop: until the quit message; returns its exit code.
int runMessageLoop();

}  // namespace pellucid
