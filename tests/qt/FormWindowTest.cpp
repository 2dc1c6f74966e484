#include "qt/FormWindow.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QTextBrowser>

#include "about/AboutForm.h"
#include "core/Files.h"
#include "create/SendNewForm.h"
#include "support/QtWindows.h"
#include "support/TestProgram.h"
#include "views/SubscriberSearchForm.h"

// The generic form window with forms of the test's own and the program's dialogs, without a server.

namespace pellucid {
namespace {

using testing::widgetOf;

// A fixed dialog's caption holds what its form gives: the caption, a close box where the form has one, and
// never a minimize or maximize button, whatever a window manager adds by itself.
TEST(FormWindowTest, FixedDialogsShowOnlyTheCaptionButtonsOfTheirForm) {
    testing::TestProgram t;
    AboutForm about(t.program);
    SendNewForm sendNew(t.program);
    SubscriberSearchForm search(t.program);
    const struct {
        Form& form;
        bool closeBox;
    } cases[] = {{about, true}, {sendNew, true}, {search, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form.name());
        FormWindow window(c.form);
        const Qt::WindowFlags flags = window.windowFlags();
        EXPECT_EQ(window.windowType(), Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
        EXPECT_EQ(static_cast<bool>(flags & Qt::WindowCloseButtonHint), c.closeBox);
    }
}

// A form with one page and one date picker; it notes each address its page could not show.
class PageAndDateForm : public Form {
  public:
    explicit PageAndDateForm(testing::TestProgram& t)
        : Form("frmTest", t.person, t.program.gate),
          page(*this, "page", {0, 0, 3000, 2000}),
          date(*this, "date", {0, 2100, 1500, 300}) {
        clientSize = {3000, 2500};
        date.minDate = {2000, 1, 1};
        date.date = {2033, 11, 22, 9, 15, 30};
    }
    Page page;
    DatePicker date;
    std::vector<std::string> unavailable;

  protected:
    void Form_PageUnavailable(Page& shown) override { unavailable.push_back(shown.address); }
};

// The window shows a local page that is there; any other address it reports to the page, once, and leaves
// what to show then to the form.
TEST(FormWindowTest, APageThatCannotBeShownIsReportedToItsFormOncePerAddress) {
    testing::TestProgram t;
    const std::string missing = "file://" + utf8Of(t.folder.path() / "missing.htm");
    const std::string web = "https://example.org/help.htm";
    const auto there = t.folder.path() / "there.htm";
    std::ofstream(there) << "<html><body><p>The page itself</p></body></html>";

    PageAndDateForm form(t);
    form.page.caption = "No page yet";
    FormWindow window(form);
    auto* browser = widgetOf<QTextBrowser>(window, form.page);
    EXPECT_EQ(browser->toPlainText(), "No page yet");

    form.page.address = missing;
    form.Refresh();
    form.Refresh();
    EXPECT_EQ(form.unavailable, std::vector<std::string>{missing});
    EXPECT_FALSE(browser->toPlainText().contains("found")) << "the window writes no page of its own";

    form.page.address = web;
    form.Refresh();
    EXPECT_EQ(form.unavailable, (std::vector<std::string>{missing, web}));

    form.page.address = "file://" + utf8Of(there);
    form.Refresh();
    EXPECT_EQ(browser->toPlainText(), "The page itself");
    EXPECT_EQ(form.unavailable.size(), 2u);
}

// A date picker shows the form's picture of the date, whatever the locale of the toolkit; the day the person
// picks goes to the picker, which keeps its time of day.
TEST(FormWindowTest, ADatePickerShowsTheFormsPictureAndHandsOnTheDayPicked) {
    testing::TestProgram t;
    const struct {
        const char* picture;
        const char* shown;
    } cases[] = {{"yyyy-MM-dd", "2033-11-22"},
                 {"dd.MM.yyyy", "22.11.2033"},
                 {"dd/MM/yyyy", "22/11/2033"},
                 {"yyyy年MM月dd日", "2033年11月22日"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        PageAndDateForm form(t);
        form.date.format = c.picture;
        FormWindow window(form);
        auto* edit = widgetOf<QDateEdit>(window, form.date);
        EXPECT_EQ(edit->text().toStdString(), c.shown);

        edit->setDate(QDate(2034, 1, 5));
        EXPECT_EQ(form.date.date, (DateTime{2034, 1, 5, 9, 15, 30}));
    }
}

}  // namespace
}  // namespace pellucid
