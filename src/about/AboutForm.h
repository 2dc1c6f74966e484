#pragma once

#include <deque>
#include <string>
#include <vector>

#include "forms/Form.h"

namespace pellucid {

class Program;

// What the language menu asks of a language manager. The program has none; the switch then only redraws.
class LanguageManager {
  public:
    virtual ~LanguageManager() = default;
    virtual void setCurrentLanguage(long localeId) = 0;  // lCurrentLanguage
    virtual void InitalizeLanguages() = 0;
    virtual void changeFont(Form& window) = 0;
};

// The about box: the program's version and the language menu. OK only hides it; the close box unloads it.
class AboutForm : public Form {
  public:
    explicit AboutForm(Program& program);

    Label lblVersionTitle;
    Label lblVersion;
    Link lblChangeLanguage;
    Button cmdOK;

    // The items of the language menu, one per language (a control array: item 0 is there from the start).
    std::deque<MenuItem> mnuLanguageList;
    // The pop-up menu of "Change Language", never shown in a menu bar.
    MenuItem mnuSelectLanguage;
    // The locale identifier of each item of mnuSelectLanguage, as text.
    std::vector<std::string> mnuLanguageListTags;
    // None in this program.
    LanguageManager* languageManager = nullptr;

    void cmdOK_Click();
    void lblChangeLanguage_Click();
    void mnuLanguageList_Click(int index);

  protected:
    void Form_Load() override;

  private:
    Program& program_;
};

// The version as the about box shows it: " 1.0 Build 7" for version 1.0, revision 7.
std::string versionCaption(int major, int minor, int revision);
// The name of item `index` of the language menu.
std::string languageItemName(int index);

}  // namespace pellucid
