#pragma once

#include <filesystem>
#include <string>

namespace pellucid {

// The running program's file: the folder that holds it and its name without extension.
struct ProgramFile {
    std::filesystem::path folder;
    std::string name;

    // The run-log folder beside the program.
    std::filesystem::path logFolder() const { return folder / "logs"; }
};

// The program file of this process (the module's own path).
ProgramFile currentProgramFile();

}  // namespace pellucid
