#include "about/HelpForm.h"

#include <algorithm>

#include "core/Desktop.h"
#include "core/FailureHandler.h"
#include "core/Files.h"
#include "core/Person.h"
#include "program/Program.h"

namespace pellucid {

std::string helpPageAddress(const std::filesystem::path& programFolder) {
    return "file://" + utf8Of(programFolder / kHelpPageFileName);
}

HelpForm::HelpForm(Program& program) : Form("frmHelp", program.os.person, program.gate), program_(program) {
    caption = "Pellucid";
    style = WindowStyle::Sizable;
    clientSize = {9315, 7545};
    minimumOuterSize = TwipsSize{kHelpMinimumWidth, kHelpMinimumHeight};
    addControl("browserHelp", ControlKind::Page, "", {180, 180, 9075, 7335});
    // Shown in place of the page where this window cannot show one.
    addControl("lblPageUnavailable", ControlKind::Label, "The help page cannot be shown in this window.",
               {180, 180, 8000, 255})
        .visible = false;
    addControl("lnkOpenInBrowser", ControlKind::Link, "Open the help page in your web browser",
               {180, 600, 4500, 255})
        .visible = false;

    on("lnkOpenInBrowser", "lnkOpenInBrowser_Click", [this] { lnkOpenInBrowser_Click(); });
}

void HelpForm::Form_Load() {
    Control& page = control("browserHelp");
    page.text = helpPageAddress(program_.os.programFile.folder);
    page.visible = true;
    control("lblPageUnavailable").visible = false;
    control("lnkOpenInBrowser").visible = false;
}

void HelpForm::Form_Resize(const TwipsSize& outer, bool minimized) {
    if (minimized) return;
    const TwipsSize size{std::max(outer.width, kHelpMinimumWidth),
                         std::max(outer.height, kHelpMinimumHeight)};
    if (size == outer)
        outerSizeRequest.reset();
    else
        outerSizeRequest = size;
    // One twip below the top, not a hundred: the page starts right under the caption.
    control("browserHelp").rect = {100, 1, size.width - 200, size.height - 400};
}

void HelpForm::Form_PageUnavailable(const std::string& controlName) {
    control(controlName).visible = false;
    control("lblPageUnavailable").visible = true;
    control("lnkOpenInBrowser").visible = true;
}

void HelpForm::lnkOpenInBrowser_Click() {
    const std::string address = control("browserHelp").text;
    if (!program_.os.desktop.openAddress(address))
        program_.os.person.showMessage("Could not open the web browser on " + address);
}

}  // namespace pellucid
