#include "about/AboutForm.h"

#include <gtest/gtest.h>

#include "about/HelpForm.h"
#include "mainwindow/MainForm.h"
#include "support/TestProgram.h"
#include "views/ReviewRecipientsForm.h"

namespace pellucid {
namespace {

// A window as a view shows it: counts how often it is drawn afresh and records its pop-up menus.
class RecordingView : public FormView {
  public:
    void formChanged() override { ++redraws; }
    void closeWindow() override {}
    void popupMenu(const std::string& controlName, const std::vector<MenuItem>& items) override {
        popups.emplace_back(controlName, items);
    }
    void bringToFront() override {}
    int redraws = 0;
    std::vector<std::pair<std::string, std::vector<MenuItem>>> popups;
};

TEST(AboutBox, VersionTextAndOkHidesWhileTheCloseBoxUnloads) {
    testing::TestProgram t;
    MainForm main(t.program);
    std::vector<std::string> versions;
    bool pressOk = true;
    t.windows.answers["frmAbout"] = [&](Form& box) {
        versions.push_back(box.control("lblVersion").caption);
        box.control("lblVersion").caption = "seen";  // only a load writes it again
        if (pressOk) box.click("cmdOK");
    };
    main.click("mnuAbout");
    EXPECT_TRUE(main.frmAbout.isLoaded());  // hidden, not unloaded
    EXPECT_FALSE(main.frmAbout.isShown());
    pressOk = false;
    main.click("mnuAbout");  // left by its close box
    EXPECT_FALSE(main.frmAbout.isLoaded());
    main.click("mnuAbout");
    EXPECT_EQ(versions, (std::vector<std::string>{" 1.0 Build 7", "seen", " 1.0 Build 7"}));
    EXPECT_EQ(t.windows.shownModal, std::vector<std::string>(3, "frmAbout"));
    EXPECT_TRUE(t.person.messages.empty());

    const AboutForm& box = main.frmAbout;
    EXPECT_EQ(box.caption, "Halvo Pellucid");
    EXPECT_EQ(box.style, WindowStyle::FixedDialog);
    EXPECT_TRUE(box.control("lblVersionTitle").bold);
    EXPECT_EQ(box.control("lblVersionTitle").caption, "Version:");
    EXPECT_TRUE(box.control("cmdOK").isDefault);
    EXPECT_EQ(box.control("lblChangeLanguage").kind, ControlKind::Link);
}

// Stands in for a language manager, to show what the switch asks of one.
class RecordingLanguages : public LanguageManager {
  public:
    explicit RecordingLanguages(const testing::FakePerson& person) : person_(person) {}
    void setCurrentLanguage(long localeId) override {
        language = localeId;
        waitPointerWhileSwitching = person_.waitPointer;
    }
    void InitalizeLanguages() override { ++initializations; }
    void changeFont(Form& window) override { fonts.push_back(window.name()); }
    long language = 0;
    bool waitPointerWhileSwitching = false;
    int initializations = 0;
    std::vector<std::string> fonts;

  private:
    const testing::FakePerson& person_;
};

TEST(AboutBox, LanguageMenuHoldsOneItemAndChoosingItRedrawsEveryLoadedWindow) {
    testing::TestProgram t;
    RecordingView aboutView, helpView, reviewView;  // outlive their forms
    AboutForm about(t.program);
    HelpForm help(t.program);
    ReviewRecipientsForm review(t.program);  // never loaded: not redrawn
    about.attach(&aboutView);
    help.attach(&helpView);
    review.attach(&reviewView);
    t.program.os.windows.showModeless(help);
    RecordingLanguages languages(t.person);

    for (LanguageManager* manager :
         {static_cast<LanguageManager*>(nullptr), static_cast<LanguageManager*>(&languages)}) {
        about.languageManager = manager;
        aboutView.popups.clear();
        const int helpRedraws = helpView.redraws;
        t.windows.answers["frmAbout"] = [&](Form& box) {
            box.click("lblChangeLanguage");
            ASSERT_EQ(aboutView.popups.size(), 1u);
            const auto& [under, items] = aboutView.popups[0];
            EXPECT_EQ(under, "lblChangeLanguage");
            ASSERT_EQ(items.size(), 1u);
            EXPECT_EQ(items[0].caption, "no languages loaded");
            box.click(items[0].name);
        };
        t.program.os.windows.showModal(about);
        EXPECT_EQ(about.mnuLanguageListTags, std::vector<std::string>{"1033"});
        EXPECT_EQ(helpView.redraws, helpRedraws + 1);
        EXPECT_EQ(reviewView.redraws, 0);
        EXPECT_FALSE(t.person.waitPointer);
        EXPECT_TRUE(t.person.messages.empty());
    }
    EXPECT_EQ(languages.language, 1033);
    EXPECT_TRUE(languages.waitPointerWhileSwitching);
    EXPECT_EQ(languages.initializations, 1);
    EXPECT_EQ(languages.fonts, (std::vector<std::string>{"frmAbout", "frmHelp"}));
}

}  // namespace
}  // namespace pellucid
