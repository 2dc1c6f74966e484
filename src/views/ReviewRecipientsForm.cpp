#include "views/ReviewRecipientsForm.h"

#include <algorithm>
#include <iterator>

#include "core/FailureHandler.h"
#include "core/Person.h"
#include "platform/Database.h"
#include "platform/EventPacer.h"
#include "program/Family.h"
#include "program/Program.h"

namespace pellucid {

namespace {
// The text cells of a row: grid column key and the result's field.
constexpr std::pair<const char*, const char*> kTextCells[] = {{"FirstName", kSubscriberFirstName},
                                                              {"LastName", kSubscriberLastName},
                                                              {"Alias", kSubscriberAlias},
                                                              {"Extension", kSubscriberExtension}};

// The designed window: its client area, and the frame that the resize rule's offsets were made for.
constexpr TwipsSize kDesignedClient{6300, 3195};
constexpr TwipsSize kDesignedOuter{6420, 3600};

TwipsRect gridRect(const TwipsSize& outer) { return {30, 30, outer.width - 195, outer.height - 1095}; }
TwipsRect exitRect(const TwipsSize& outer) { return {outer.width - 1110, outer.height - 900, 975, 465}; }
}  // namespace

std::vector<GridColumn> recipientListColumns() {
    std::vector<GridColumn> columns{{"FirstName", "First Name"},
                                    {"LastName", "Last Name"},
                                    {"Alias", "Alias"},
                                    {"Extension", "Extension"},
                                    {"Listened", "Listened"}};
    columns[4].kind = ColumnKind::Boolean;
    return columns;
}

ReviewRecipientsForm::ReviewRecipientsForm(Program& program)
    : Form("frmReviewRecipients", program.platform.person, program.gate),
      gridRecipients(*this, "gridRecipients", recipientListColumns(), gridRect(kDesignedOuter)),
      cmdExit(*this, "cmdExit", "E&xit", exitRect(kDesignedOuter)),
      program_(program) {
    caption = "Review Message Recipients";
    style = WindowStyle::Sizable;
    clientSize = kDesignedClient;
    minimumOuterSize = TwipsSize{kRecipientsMinimumWidth, kRecipientsMinimumHeight};
    gridRecipients.accessibleName = "Message recipients";

    cmdExit.onClick(
        "cmdExit_Click", [this] { cmdExit_Click(); }, Gated::No);
}

void ReviewRecipientsForm::Form_Load() {
    // Every opening starts from the design: the last review's fitted widths are gone.
    gridRecipients.resetDesign(recipientListColumns());
    if (program_.gServerVersion.bIsQRM)
        UpdateRecipientsList_QRM();
    else
        UpdateRecipientsList_4x();
}

void ReviewRecipientsForm::UpdateRecipientsList_4x() { fillRecipients("UpdateRecipientsList_4x", kFamily4x); }

void ReviewRecipientsForm::UpdateRecipientsList_QRM() {
    fillRecipients("UpdateRecipientsList_QRM", kFamilyQrm);
}

void ReviewRecipientsForm::fillRecipients(const char* procedure, const Family& family) {
    Person& person = program_.platform.person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofForm(procedure, name()));
    Grid& grid = gridRecipients;
    handler.step([&] { grid.SetRowCount(1); });
    if (strBroadcastMessageObjectID.empty()) {
        person.showMessage(kNoMessageObjectIdMessage);
        return;
    }
    handler.step([&] { grid.SetRedraw(0); });
    // A message may have a great many recipients: the window is served while the server works and while
    // the rows are read and filled in, under the wait pointer.
    handler.step([&] { person.setWaitPointer(true); });
    EventPacer pacer(person);

    Recordset recipients;
    recipients.letEventsRunWith(&pacer);
    // A result that cannot be read is reported once and ends the fill; the rows filled so far stay.
    [&] {
        if (!handler.step([&] {
                recipients.Open(family.recipients, program_.gConnectionString, CursorType::Keyset,
                                LockType::ReadOnly, {strBroadcastMessageObjectID});
            }))
            return;
        bool any = false;
        if (!handler.step([&] { any = recipients.RecordCount() > 0; }) || !any) return;
        if (!handler.step([&] { recipients.MoveFirst(); })) return;
        const RegionalSettings& regional = program_.platform.regional;
        // The grid's columns, found once for every row.
        long textColumns[std::size(kTextCells)] = {};
        long heardColumn = 0;
        if (!handler.step([&] {
                for (std::size_t c = 0; c < std::size(kTextCells); ++c)
                    textColumns[c] = grid.ColumnIndexByKey(kTextCells[c].first);
                heardColumn = grid.ColumnIndexByKey("Listened");
            }))
            return;
        for (;;) {
            bool atEnd = true;
            if (!handler.step([&] { atEnd = recipients.Eof(); }) || atEnd) return;
            // One cell that cannot be written is reported on its own; the row goes on.
            handler.step([&] { grid.AddRow(""); });
            const long row = grid.RowCount() - 1;
            for (std::size_t c = 0; c < std::size(kTextCells); ++c)
                handler.step([&] {
                    grid.SetCellText(row, textColumns[c],
                                     recipients.FieldText(kTextCells[c].second, regional));
                });
            handler.step(
                [&] { grid.SetCellChecked(row, heardColumn, recipients.FieldValue(family.recipientHeard)); });
            if (!handler.step([&] { recipients.MoveNext(); })) return;
            pacer.tick();
        }
    }();

    auto finalSteps = FailureHandler::silent();
    finalSteps.step([&] { recipients.Close(); });
    finalSteps.step([&] { grid.FitColumnWidths(0, 4, &pacer); });
    finalSteps.step([&] { grid.SetRedraw(2); });
    finalSteps.step([&] { person.setWaitPointer(false); });
}

void ReviewRecipientsForm::Form_Resize(const TwipsSize& outer, bool minimized) {
    if (minimized) return;
    const TwipsSize size{std::max(outer.width, kRecipientsMinimumWidth),
                         std::max(outer.height, kRecipientsMinimumHeight)};
    // A size under the minimum asks the window for the minimum; the controls take their places for it now.
    if (size == outer)
        outerSizeRequest.reset();
    else
        outerSizeRequest = size;
    gridRecipients.rect = gridRect(size);
    cmdExit.rect = exitRect(size);
}

void ReviewRecipientsForm::cmdExit_Click() { Unload(); }

}  // namespace pellucid
