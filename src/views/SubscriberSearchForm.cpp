#include "views/SubscriberSearchForm.h"

#include <optional>

#include "core/FailureHandler.h"
#include "core/Person.h"
#include "platform/EventPacer.h"
#include "program/Family.h"
#include "program/Program.h"

namespace pellucid {

namespace {
constexpr const char* kSearchForm = "frmSubscriberSearch";
constexpr const char* kNothingChosen = "No subscriber selected";

// The captions of the five shown columns, by key and by the place a bound result gives them.
struct CaptionedColumn {
    const char* key;
    const char* caption;
    int widthTwips;
};
constexpr CaptionedColumn kShown[] = {{"Alias", "Alias", 1230},
                                      {"DisplayName", "Display Name", 2370},
                                      {"Extension", "Extension", 960},
                                      {"FirstName", "First Name", 1380},
                                      {"LastName", "Last Name", 960}};
constexpr long kIdColumn = 6;  // the subscriber's object id, after the five shown columns
}  // namespace

std::vector<GridColumn> subscriberSearchColumns() {
    std::vector<GridColumn> columns;
    GridColumn fixed;
    fixed.widthTwips = 345;
    fixed.hidden = true;
    columns.push_back(fixed);
    for (const CaptionedColumn& c : kShown) {
        GridColumn column;
        column.key = c.key;
        column.caption = c.caption;
        column.widthTwips = c.widthTwips;
        columns.push_back(column);
    }
    return columns;
}

SubscriberSearchForm::SubscriberSearchForm(Program& program)
    : Form(kSearchForm, program.platform.person, program.gate),
      Frame1(*this, "Frame1", "Search By", {60, 120, 5895, 1575}),
      optSearchByFirstName(*this, "optSearchByFirstName", "First Name", {240, 360, 1845, 195}, &Frame1),
      optSearchByLastName(*this, "optSearchByLastName", "Last Name", {240, 640, 1875, 195}, &Frame1),
      optSearchByAlias(*this, "optSearchByAlias", "Alias", {240, 920, 1965, 195}, &Frame1),
      optSearchByExtension(*this, "optSearchByExtension", "Extension", {240, 1200, 2265, 195}, &Frame1),
      txtSearchString(*this, "txtSearchString", {2160, 360, 3675, 285}, &Frame1),
      cmdSearch(*this, "cmdSearch", "Search", {4770, 1140, 1065, 375}, &Frame1),
      cmdOK(*this, "cmdOK", "OK", {6570, 120, 1095, 375}),
      cmdCancel(*this, "cmdCancel", "Cancel", {6570, 1290, 1095, 375}),
      myGrid(*this, "myGrid", subscriberSearchColumns(), {30, 1830, 7665, 3975}),
      program_(program) {
    caption = "Subscriber Search";
    clientSize = {7725, 5850};
    hasCloseBox = false;
    openingFocus = &txtSearchString;  // the person types what to search for at once
    // Neither the search box nor the list has a label of its own on the window.
    txtSearchString.accessibleName = "Search for";
    myGrid.accessibleName = "Subscribers found";

    cmdSearch.onClick("cmdSearch_Click", [this] { cmdSearch_Click(); });
    cmdOK.onClick("cmdOK_Click", [this] { cmdOK_Click(); });
    // Cancel is no command the gate holds back: it leaves the dialog also while a search runs.
    cmdCancel.onClick(
        "cmdCancel_Click", [this] { cmdCancel_Click(); }, Gated::No);
    myGrid.onActivateRow("myGrid_DblClick", [this] { myGrid_DblClick(); });
}

void SubscriberSearchForm::Form_Load() {
    auto handler = FailureHandler::errorBox(person(), ProcedureName::ofForm("Form_Load", kSearchForm));
    screenPosition = TwipsPoint{200, 200};
    bCancelHit = false;
    strDisplayName.clear();
    strObjectID.clear();
    // Every showing starts from the design: the last search's text, option and result are gone.
    handler.step([&] { txtSearchString.text = std::string(1, '*'); });
    for (OptionButton* option :
         {&optSearchByFirstName, &optSearchByLastName, &optSearchByAlias, &optSearchByExtension})
        handler.step([&] { option->chosen = option == &optSearchByLastName; });
    handler.step([&] { myGrid.resetDesign(subscriberSearchColumns()); });
    handler.step([&] { myGrid.SetRowCount(1); });
    for (const CaptionedColumn& c : kShown)
        handler.step([&] { myGrid.SetCellText(0, myGrid.ColumnIndexByKey(c.key), c.caption); });
}

std::string SubscriberSearchForm::searchColumn() const {
    if (optSearchByFirstName.chosen) return kSubscriberFirstName;
    if (optSearchByLastName.chosen) return kSubscriberLastName;
    if (optSearchByAlias.chosen) return kSubscriberAlias;
    return kSubscriberExtension;
}

std::string SubscriberSearchForm::searchPattern(const std::string& text) {
    std::string pattern;
    pattern.reserve(text.size());
    for (char c : text) {
        if (c == '*')
            pattern += '%';
        else if (c == '[')
            pattern += "[[]";  // the set that holds only "[": the server's LIKE opens a set with "["
        else
            pattern += c;
    }
    return pattern;
}

void SubscriberSearchForm::cmdSearch_Click() {
    // A search that fails says so once, in the usual box, when it is done; a cancelled one says nothing.
    std::optional<Failure> failed;
    FailureHandler steps([&](const Failure& failure) {
        if (!failed) failed = failure;
    });
    searchCancelled_ = false;
    Person& who = person();
    closeResults();
    steps.step([&] { who.setWaitPointer(true); });
    steps.step([&] { myGrid.SetRowCount(1); });
    steps.step([&] { myGrid.SetRedraw(0); });
    // The window is served while the server searches and while the rows are read and shown.
    EventPacer pacer(who);
    steps.step([&] {
        // The text the person typed goes in as a parameter: it is searched for, never run.
        const std::string pattern = searchPattern(txtSearchString.text);
        results_.letEventsRunWith(&pacer);
        struct Unpace {
            Recordset& results;
            ~Unpace() { results.letEventsRunWith(nullptr); }
        } unpace{results_};
        results_.Open(subscriberSearch(familyOf(program_.gServerVersion.bIsQRM), searchColumn()),
                      program_.gConnectionString, CursorType::ForwardOnly, LockType::ReadOnly, {pattern});
    });
    steps.step([&] { myGrid.SetBoundRecordset(results_, program_.platform.regional, &pacer); });
    steps.step([&] { who.letEventsRun(); });
    for (long column = 1; column <= 5; ++column)
        steps.step([&] { myGrid.SetCellText(0, column, kShown[column - 1].caption); });
    steps.step([&] { myGrid.SetColumnHidden(0, true); });
    steps.step([&] { myGrid.SetColumnHidden(kIdColumn, true); });
    steps.step([&] { myGrid.SetColumnKey(2, "DisplayName"); });
    steps.step([&] { myGrid.SetColumnKey(kIdColumn, "ObjectID"); });
    steps.step([&] { myGrid.FitColumnWidths(1, 5, &pacer); });
    steps.step([&] { myGrid.SetCurrentRow(0); });
    steps.step([&] { myGrid.SetRedraw(2); });
    steps.step([&] { who.setWaitPointer(false); });
    if (failed && !searchCancelled_)
        who.showMessage(errorText(*failed, ProcedureName::ofForm("cmdSearch_Click", kSearchForm)));
}

void SubscriberSearchForm::cmdOK_Click() {
    const long row = myGrid.CurrentRow();
    if (!(row > 0 && row < myGrid.RowCount())) {
        person().showMessage(kNothingChosen);
        return;
    }
    auto steps = FailureHandler::silent();
    steps.step([&] { strObjectID = myGrid.CellText(row, myGrid.ColumnIndexByKey("ObjectID")); });
    steps.step([&] { strDisplayName = myGrid.CellText(row, myGrid.ColumnIndexByKey("DisplayName")); });
    bCancelHit = false;
    closeResults();
    Unload();
}

void SubscriberSearchForm::myGrid_DblClick() {
    if (myGrid.CurrentRow() > 0) cmdOK_Click();
}

void SubscriberSearchForm::cmdCancel_Click() {
    // A search that runs is cancelled, and the dialog goes at once.
    searchCancelled_ = true;
    results_.Cancel();
    bCancelHit = true;
    closeResults();
    Unload();
}

// Without a close box the window can still be closed (Alt+F4, the window manager): that is a Cancel, also
// while a search runs, whose statement is then cancelled, so that the window behind works at once.
void SubscriberSearchForm::Form_CloseBox() { cmdCancel_Click(); }

void SubscriberSearchForm::Form_Unload() { closeResults(); }

void SubscriberSearchForm::closeResults() {
    FailureHandler::silent().step([&] {
        if (results_.IsOpen()) results_.Close();
    });
}

}  // namespace pellucid
