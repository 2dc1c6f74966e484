#pragma once

#include <filesystem>
#include <string>

#include "forms/Form.h"

namespace pellucid {

class Program;

// The help viewer: the program's help page, a local HTML file beside the program, in a sizable window that
// blocks nothing. Where the window cannot show pages, it offers to open the page in the web browser.
class HelpForm : public Form {
  public:
    explicit HelpForm(Program& program);

    Page browserHelp;
    // Shown in place of the page where this window cannot show one.
    Label lblPageUnavailable;
    Link lnkOpenInBrowser;

    void lnkOpenInBrowser_Click();

  protected:
    void Form_Load() override;
    void Form_Resize(const TwipsSize& outer, bool minimized) override;
    void Form_PageUnavailable(Page& page) override;

  private:
    Program& program_;
};

// "file://" and the help page's full path in the program's folder.
std::string helpPageAddress(const std::filesystem::path& programFolder);

inline constexpr const char* kHelpPageFileName = "Pellucid.htm";
inline constexpr int kHelpMinimumWidth = 2500;
inline constexpr int kHelpMinimumHeight = 2400;

}  // namespace pellucid
