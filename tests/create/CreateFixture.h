#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Files.h"
#include "create/NewMessage.h"
#include "create/SendNewForm.h"
#include "program/ServerPaths.h"
#include "support/StandIn.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"

namespace pellucid::testing {

// A small PCM WAV file (8 kHz, 8 bits, mono) whose samples follow `tone`.
inline void writeWav(const std::filesystem::path& file, int tone, std::size_t samples = 800) {
    auto le = [](std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    std::string wav = "RIFF";
    le(wav, static_cast<std::uint32_t>(36 + samples), 4);
    wav += "WAVEfmt ";
    for (auto [value, bytes] :
         {std::pair{16u, 4}, {1u, 2}, {1u, 2}, {8000u, 4}, {8000u, 4}, {1u, 2}, {8u, 2}})
        le(wav, value, bytes);
    wav += "data";
    le(wav, static_cast<std::uint32_t>(samples), 4);
    for (std::size_t i = 0; i < samples; ++i)
        wav.push_back(static_cast<char>((i * static_cast<std::size_t>(tone)) % 251));
    std::ofstream(file, std::ios::binary) << wav;
}

// The names of the files in a folder.
inline std::set<std::string> filesIn(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code code;
    for (std::filesystem::directory_iterator it(folder, code), end; !code && it != end; it.increment(code))
        names.insert(utf8Of(it->path().filename()));
    return names;
}

// A registry text value as a .reg file writes it.
inline std::string regString(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return "\"" + out + "\"";
}

// The registry of a server installed in `root`: the older family's stream files in root/"Stream Files".
inline std::string installedIn(const std::filesystem::path& root, bool quorum) {
    if (quorum)
        return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tavin Systems\\Tavin "
               "Halvo]\n\"InstalledFolderPath\"=" +
               regString(utf8Of(root)) + "\n";
    return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Silver Crane\\Pathkeeper\\1.0]\n\"Root Path\"=" +
           regString(utf8Of(root) + kPathSeparator) + "\n";
}

inline std::int64_t countOnStandIn(const std::string& statement, const std::vector<Value>& parameters = {}) {
    Recordset result;
    result.Open(statement, kConnectionString, CursorType::Keyset, LockType::ReadOnly, parameters);
    return result.RecordCount();
}

// What the person enters in the new-message dialog.
struct NewMessage {
    std::filesystem::path wav;
    std::string ownerLastName = "Archer";
    std::optional<DateTime> start{};  // none: "Immediate" stays ticked
    std::optional<DateTime> end{};    // none: "No end date" stays ticked
};

// A program past start-up on the family of this run's stand-in, installed in a folder of the test's own, with
// its stream-files folder there too (on the newer family through the server's configuration), and a WAV file
// to send.
template <class Family>
class CreateOn : public Family {
  public:
    static bool quorum() { return standInIsQuorum(); }

    void SetUp() override {
        Family::SetUp();
        if (this->IsSkipped()) return;
        startOnFamily(t.program, quorum());
        t.openLog();
        std::filesystem::create_directories(streams);
        if (quorum())
            runOnStandIn("UPDATE Configuration SET ValueString = ? WHERE FullName = ?",
                         {utf8Of(streams), std::string(kStreamFileLocation)});
        std::filesystem::create_directories(sources);
        writeWav(wav, 7);
    }

    // Plays the person in the dialog: browses to the file, finds the owner by last name and takes the first
    // row, unticks a box for each date given and picks it.
    void fillIn(SendNewForm& dialog, const NewMessage& message) {
        t.person.files.push_back(utf8Of(message.wav));
        dialog.cmbBrowse.click();
        const std::string owner = message.ownerLastName;
        t.windows.answers["frmSubscriberSearch"] = [owner](Form& shown) {
            auto& search = static_cast<SubscriberSearchForm&>(shown);
            search.txtSearchString.edit(owner);
            search.cmdSearch.click();
            search.myGrid.moveToRow(1);
            search.myGrid.activateRow();
        };
        dialog.cmdSearch.click();
        if (message.start) {
            dialog.chkNoStartDate.tick(false);
            dialog.dateStart.pick(message.start->year, message.start->month, message.start->day);
        }
        if (message.end) {
            dialog.chkNoEndDate.tick(false);
            dialog.dateEnd.pick(message.end->year, message.end->month, message.end->day);
        }
    }

    // Opens the dialog as the main window's button does and lets `person` work in it.
    void inDialog(const std::function<void(SendNewForm&)>& person) {
        t.windows.answers["frmSendNew"] = [&](Form& dialog) { person(static_cast<SendNewForm&>(dialog)); };
        SendNewForm dialog(t.program);
        t.windows.showModal(dialog);
    }

    std::int64_t messageCount() { return countOnStandIn("SELECT * FROM vw_BroadcastMessage"); }

    TempFolder server;
    std::filesystem::path streams = server.path() / "Stream Files";
    std::filesystem::path sources = server.path() / "sources";
    std::filesystem::path wav = sources / "greeting.wav";
    TestProgram t{installedIn(server.path(), quorum())};
};

}  // namespace pellucid::testing
