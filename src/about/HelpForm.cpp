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

HelpForm::HelpForm(Program& program)
    : Form("frmHelp", program.platform.person, program.gate),
      browserHelp(*this, "browserHelp", {180, 180, 9075, 7335}),
      lblPageUnavailable(*this, "lblPageUnavailable", "The help page cannot be shown in this window.",
                         {180, 180, 8000, 255}),
      lnkOpenInBrowser(*this, "lnkOpenInBrowser", "Open the help page in your web browser",
                       {180, 600, 4500, 255}),
      program_(program) {
    caption = "Pellucid";
    style = WindowStyle::Sizable;
    clientSize = {9315, 7545};
    minimumOuterSize = TwipsSize{kHelpMinimumWidth, kHelpMinimumHeight};
    lblPageUnavailable.visible = false;
    lnkOpenInBrowser.visible = false;
    browserHelp.accessibleName = "Help page";

    lnkOpenInBrowser.onClick("lnkOpenInBrowser_Click", [this] { lnkOpenInBrowser_Click(); });
}

void HelpForm::Form_Load() {
    browserHelp.address = helpPageAddress(program_.platform.programFile.folder);
    browserHelp.visible = true;
    lblPageUnavailable.visible = false;
    lnkOpenInBrowser.visible = false;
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
    browserHelp.rect = {100, 1, size.width - 200, size.height - 400};
}

// The window cannot show the page (no page viewer here, or no such page): the web browser is offered, which
// shows the page or says itself that it is missing.
void HelpForm::Form_PageUnavailable(Page& page) {
    page.visible = false;
    lblPageUnavailable.visible = true;
    lnkOpenInBrowser.visible = true;
}

void HelpForm::lnkOpenInBrowser_Click() {
    const std::string address = browserHelp.address;
    if (!program_.platform.desktop.openAddress(address))
        program_.platform.person.showMessage("Could not open the web browser on " + address);
}

}  // namespace pellucid
