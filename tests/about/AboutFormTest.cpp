/*
 * Drives the about box without a screen. An answer registered under a form's name plays the person
 * while that form is shown modally, and the assertions then read the form and what the test
 * program recorded. One test follows the version text through hiding and unloading, the other a
 * language choice from the link through the pop-up menu to the loaded windows. The answer has to
 * be registered before the form is shown.
 */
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
    void popupMenu(const Control& anchor, const MenuItem& menu) override {
        // Addresses are kept, not copies, so a test can check that the menu and its anchor are the
        // form's own members. They are valid only while that form lives.
        popups.emplace_back(&anchor, &menu);
    }
    void bringToFront() override {}
    int redraws = 0;
    std::vector<std::pair<const Control*, const MenuItem*>> popups;
};

TEST(AboutBox, VersionTextAndOkHidesWhileTheCloseBoxUnloads) {
    testing::TestProgram t;
    MainForm main(t.program);
    std::vector<std::string> versions;
    // Captured by reference, so one answer serves all three showings: OK in the first, the close
    // box in the second and third.
    bool pressOk = true;
    t.windows.answers["frmAbout"] = [&](Form& shown) {
        auto& box = static_cast<AboutForm&>(shown);
        versions.push_back(box.lblVersion.caption);
        box.lblVersion.caption = "seen";  // only a load writes it again
        if (pressOk) box.cmdOK.click();
    };
    main.mnuAbout.click();
    EXPECT_TRUE(main.frmAbout.isLoaded());  // hidden, not unloaded
    EXPECT_FALSE(main.frmAbout.isShown());
    pressOk = false;
    main.mnuAbout.click();  // left by its close box
    EXPECT_FALSE(main.frmAbout.isLoaded());
    main.mnuAbout.click();
    // The second showing still reads "seen" because OK kept the form loaded. The close box then
    // unloaded it, so the third showing loads again and the version text is back.
    EXPECT_EQ(versions, (std::vector<std::string>{" 1.0 Build 7", "seen", " 1.0 Build 7"}));
    EXPECT_EQ(t.windows.shownModal, std::vector<std::string>(3, "frmAbout"));
    EXPECT_TRUE(t.person.messages.empty());

    const AboutForm& box = main.frmAbout;
    EXPECT_EQ(box.caption, "Halvo Pellucid");
    EXPECT_EQ(box.style, WindowStyle::FixedDialog);
    EXPECT_EQ(box.background, Background::Window);
    EXPECT_TRUE(box.lblVersionTitle.bold);
    EXPECT_EQ(box.lblVersionTitle.caption, "Version:");
    EXPECT_TRUE(box.cmdOK.isDefault);
    EXPECT_EQ(box.lblChangeLanguage.kind(), ControlKind::Link);
}

// Stands in for a language manager, to show what the switch asks of one.
class RecordingLanguages : public LanguageManager {
  public:
    explicit RecordingLanguages(const testing::FakePerson& person) : person_(person) {}
    void setCurrentLanguage(long localeId) override {
        language = localeId;
        // Sampled during the call, since the pointer is back to normal by the time the click
        // returns and could not be checked afterwards.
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
    t.program.platform.windows.showModeless(help);
    RecordingLanguages languages(t.person);

    // The first round has no manager at all: the menu, the choice and the redraw must work the
    // same without one.
    for (LanguageManager* manager :
         {static_cast<LanguageManager*>(nullptr), static_cast<LanguageManager*>(&languages)}) {
        about.languageManager = manager;
        aboutView.popups.clear();
        // The view's count runs on over both rounds, so each round compares with its own starting
        // value.
        const int helpRedraws = helpView.redraws;
        t.windows.answers["frmAbout"] = [&](Form&) {
            about.lblChangeLanguage.click();
            // A failed ASSERT leaves only this lambda, not the test, but it does keep the next
            // line from indexing an empty list.
            ASSERT_EQ(aboutView.popups.size(), 1u);
            const auto& [under, menu] = aboutView.popups[0];
            EXPECT_EQ(under, &about.lblChangeLanguage);
            EXPECT_EQ(menu, &about.mnuSelectLanguage);
            ASSERT_EQ(menu->items.size(), 1u);
            EXPECT_EQ(menu->items[0]->caption, "no languages loaded");
            menu->items[0]->click();
        };
        t.program.platform.windows.showModal(about);
        // Still one tag in the second round: showing the window again does not add to the list.
        EXPECT_EQ(about.mnuLanguageListTags, std::vector<std::string>{"1033"});
        EXPECT_EQ(helpView.redraws, helpRedraws + 1);
        EXPECT_EQ(reviewView.redraws, 0);
        EXPECT_FALSE(t.person.waitPointer);
        EXPECT_TRUE(t.person.messages.empty());
    }
    EXPECT_EQ(languages.language, 1033);
    EXPECT_TRUE(languages.waitPointerWhileSwitching);
    // Two choices were made but only the second had a manager, hence one initialization and one
    // font change for each loaded window.
    EXPECT_EQ(languages.initializations, 1);
    EXPECT_EQ(languages.fonts, (std::vector<std::string>{"frmAbout", "frmHelp"}));
}

}  // namespace
}  // namespace pellucid
