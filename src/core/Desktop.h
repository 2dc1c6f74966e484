#pragma once

#include <filesystem>
#include <functional>

namespace pellucid {

// The desktop shell: opening files and folders with the user's programs.
class Desktop {
  public:
    virtual ~Desktop() = default;
    // Opens a file with its registered program ("Open"); does not wait for it. False when nothing could be
    // started.
    virtual bool openFile(const std::filesystem::path& file) = 0;
    // Shows a folder in the file manager; the folder is handed over as one argument. Does not wait.
    // False when the file manager could not be started.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
    // Opens a web address in the default browser; does not wait. False when nothing could be started.
    virtual bool openAddress(const std::string& address) = 0;
};

// The program's own life.
class ProgramLife {
  public:
    virtual ~ProgramLife() = default;
    // Ends the program at once: every window closes, no further event is handled, the process exits.
    virtual void endProgram() = 0;
    // Runs `task` on the window's thread when it next handles its events (inside a modal window's loop
    // too). May be called from any thread; it does not wait.
    virtual void post(std::function<void()> task) = 0;
};

}  // namespace pellucid
