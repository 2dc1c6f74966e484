/*
 * Finds the server's install and stream-files folders, choosing the source by the family in
 * gServerVersion. Install folders come from the registry; the stream folder is built from the
 * install path for the older family and read from the configuration in the database for the newer
 * one. Both path routines need startRun to have set the version, and the configuration lookup
 * needs its connection string too. Callers get empty text, not an exception, where a lookup yields
 * no value.
 */
#include "program/ServerPaths.h"

#include <algorithm>

#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "platform/Database.h"
#include "platform/RegistryAPI.h"
#include "program/Family.h"
#include "program/Program.h"
#include "program/RegistryKeys.h"

namespace pellucid {

namespace {
const char* const kNoVersion =
    "You need to load the verson information before calling any of the path fetch routines.";

// A path read as text ends at its first zero, as the system's own strings do: a value of another type read
// as text (a number's bytes, say) gives no path that runs on past it.
std::string readString(const Program& program, const char* key, const char* name) {
    std::string text =
        std::get<std::string>(ReadRegistryValue(program.platform.registry, RegistryRoot::LocalMachine, key,
                                                name, registry_type::kString, std::string()));
    // Without a zero, find gives npos, the largest size, and min keeps the whole text; with one at
    // index 4, four characters stay.
    text.resize(std::min(text.size(), text.find('\0')));
    return text;
}
}  // namespace

std::string strGetInstallPath(Program& program) {
    auto handler = FailureHandler::errorBox(program.platform.person,
                                            ProcedureName::ofModule("strGetInstallPath", "HalvoVersion"));
    // Zero is the field's default, so it stands for a version that has not been loaded yet.
    if (program.gServerVersion.iMajor == 0) {
        program.platform.person.showMessage(kNoVersion);
        return {};
    }
    std::string path;
    if (program.gServerVersion.bIsQRM) {
        handler.step([&] { path = readString(program, registry_keys::kQuorum, "InstalledFolderPath"); });
        path += kPathSeparator;
    } else {
        handler.step([&] { path = readString(program, registry_keys::kClassicPaths, "Root Path"); });
    }
    return path;
}

std::string strGetStreamFilesPath(Program& program) {
    auto handler = FailureHandler::errorBox(program.platform.person,
                                            ProcedureName::ofModule("strGetStreamFilesPath", "HalvoVersion"));
    if (program.gServerVersion.iMajor == 0) {
        program.platform.person.showMessage(kNoVersion);
        return {};
    }
    std::string installPath;
    handler.step([&] { installPath = strGetInstallPath(program); });
    if (installPath.empty()) return {};
    std::string folder;
    if (program.gServerVersion.bIsQRM) {
        handler.step([&] { folder = strPullConfigurationString(program, kStreamFileLocation); });
        if (folder.empty()) return {};
    } else {
        // Nothing is put between the two parts, so the older family's stored root path has to end
        // in a separator itself.
        folder = installPath + "Stream Files" + kPathSeparator;
    }
    // back() needs a non-empty text: the newer branch has returned on an empty one, and the older
    // branch always adds a folder name.
    if (folder.back() != kPathSeparator) folder += kPathSeparator;
    return folder;
}

std::string strPullConfigurationString(Program& program, const std::string& fullName) {
    const ProcedureName name = ProcedureName::ofModule("strPullConfigurationString", "dbHelper");
    // Failures here become one line in the run log, with number, description and procedure name,
    // instead of a message box.
    auto handler = FailureHandler::custom(
        [name](const Failure& failure) {
            return "(error) " + std::to_string(failure.number()) + " (" + failure.description() + ") " +
                   name.where();
        },
        [&program](const std::string& line) { WriteLog(program, line, false); });
    if (fullName.empty()) return {};

    Recordset configuration;
    // Closing has its own silent handler, so trouble while closing adds no log line and leaves the
    // value already read untouched.
    auto closeQuietly = [&] { FailureHandler::silent().step([&] { configuration.Close(); }); };
    handler.step([&] {
        configuration.Open(kConfigurationValue, program.gConnectionString, CursorType::Keyset,
                           LockType::ReadOnly, {fullName});
    });
    if (handler.test([&] { return configuration.RecordCount() == 0; })) {
        closeQuietly();
        return {};
    }
    // Several rows for one name are ambiguous: the case is logged and no value is returned, rather
    // than whichever row came first.
    if (handler.test([&] { return configuration.RecordCount() > 1; })) {
        closeQuietly();
        WriteLog(program,
                 "(error) more than one value found in vw_Configuration view for fullName='" + fullName + "'",
                 false);
        return {};
    }
    std::string value;
    handler.step([&] {
        const Value& stored = configuration.Field(kConfigurationValueColumn);
        // A database null holds no string for std::get to take; it leaves value empty, so callers
        // cannot tell it from a missing row.
        if (!isNull(stored)) value = std::get<std::string>(stored);
    });
    closeQuietly();
    return value;
}

}  // namespace pellucid
