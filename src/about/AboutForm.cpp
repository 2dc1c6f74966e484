#include "about/AboutForm.h"

#include <cctype>

#include "BuildInfo.h"
#include "core/Failure.h"
#include "core/FailureHandler.h"
#include "core/Person.h"
#include "program/Program.h"

namespace pellucid {

namespace {
constexpr long kObjectNotSet = 91;

// The leading digits of a text as a number ("1033" gives 1033; none gives 0).
long leadingNumber(const std::string& text) {
    long number = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

std::string versionCaption(int major, int minor, int revision) {
    // Appended piece by piece: GCC 12 warns of a false overlap for a literal joined to a temporary.
    std::string caption = " ";
    caption += std::to_string(major);
    caption += '.';
    caption += std::to_string(minor);
    caption += " Build ";
    caption += std::to_string(revision);
    return caption;
}

std::string languageItemName(int index) { return "mnuLanguageList(" + std::to_string(index) + ")"; }

AboutForm::AboutForm(Program& program)
    : Form("frmAbout", program.platform.person, program.gate),
      lblVersionTitle(*this, "lblVersionTitle", "Version:", {3240, 300, 975, 195}),
      lblVersion(*this, "lblVersion", "", {4260, 300, 1755, 255}),
      lblChangeLanguage(*this, "lblChangeLanguage", "Change Language", {180, 1860, 2895, 195}),
      cmdOK(*this, "cmdOK", "OK", {4680, 2760, 1275, 375}),
      mnuSelectLanguage(*this, "mnuSelectLanguage", "Select Language"),
      mnuLanguageListTags{""},
      program_(program) {
    caption = "Halvo Pellucid";
    style = WindowStyle::FixedDialog;
    background = Background::Window;
    clientSize = {6090, 3285};
    lblVersionTitle.bold = true;
    cmdOK.isDefault = true;
    openingFocus = &cmdOK;  // Enter closes the box at once; the link follows in the Tab order
    mnuLanguageList.emplace_back(*this, languageItemName(0), "LanguageList");
    mnuSelectLanguage.items = {&mnuLanguageList.front()};

    cmdOK.onClick(
        "cmdOK_Click", [this] { cmdOK_Click(); }, Gated::No);
    lblChangeLanguage.onClick("lblChangeLanguage_Click", [this] { lblChangeLanguage_Click(); });
    mnuLanguageList.front().onClick("mnuLanguageList_Click", [this] { mnuLanguageList_Click(0); });
}

void AboutForm::Form_Load() {
    auto handler = FailureHandler::custom(
        [](const Failure& failure) { return "Error in FormLoad routine:" + failure.description(); },
        [this](const std::string& text) { program_.platform.person.showMessage(text); });
    handler.step(
        [&] { lblVersion.caption = versionCaption(build::kMajor, build::kMinor, build::kRevision); });
    handler.step([&] {
        mnuLanguageList.at(0).caption = "no languages loaded";
        mnuLanguageListTags.at(0) = "1033";  // US English
    });
}

void AboutForm::cmdOK_Click() { Hide(); }

void AboutForm::lblChangeLanguage_Click() { popupMenu(lblChangeLanguage, mnuSelectLanguage); }

void AboutForm::mnuLanguageList_Click(int index) {
    // Every step that fails is passed over without a word: there is no language manager, and no window of
    // the program has an "_Auto_Init" procedure to call.
    auto steps = FailureHandler::silent();
    Person& person = program_.platform.person;
    auto manager = [this]() -> LanguageManager& {
        if (!languageManager) throw Failure(kObjectNotSet, "Object variable or With block variable not set");
        return *languageManager;
    };
    steps.step([&] { person.setWaitPointer(true); });
    steps.step([&] { manager().setCurrentLanguage(leadingNumber(mnuLanguageListTags.at(index))); });
    steps.step([&] { manager().InitalizeLanguages(); });
    for (Form* window : Form::Forms()) {
        steps.step([&] { manager().changeFont(*window); });
        steps.step([&] { window->Refresh(); });
    }
    steps.step([&] { person.setWaitPointer(false); });
}

}  // namespace pellucid
