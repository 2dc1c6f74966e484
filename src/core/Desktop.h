#pragma once

#include <filesystem>

namespace pellucid {

// The desktop shell and the program's own life: opening files and folders, ending the program.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Opens a file with its registered program ("Open"); does not wait for it.
    virtual void openFile(const std::filesystem::path& file) = 0;
    // Shows a folder in the file manager; the folder is handed over as one argument. Does not wait.
    // False when the file manager could not be started.
    virtual bool openFolder(const std::filesystem::path& folder) = 0;
    // Ends the program at once: every window closes, no further event is handled.
    virtual void endProgram() = 0;
};

}  // namespace pellucid
