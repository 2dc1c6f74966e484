#include "messages/MessageList.h"

#include "core/FailureHandler.h"
#include "core/Person.h"
#include "platform/Database.h"
#include "platform/EventPacer.h"
#include "program/Family.h"
#include "program/Program.h"

namespace pellucid {

std::vector<GridColumn> messageListColumns() {
    std::vector<GridColumn> columns{{"Sender", "Sender"},        {"Created", "Created"},
                                    {"StartDate", "Start Date"}, {"EndDate", "End Date"},
                                    {"Pending", "Pending"},      {"ObjectID", "ObjectID"}};
    columns[4].alignment = CellAlignment::LeftCenter;
    columns[5].hidden = true;
    return columns;
}

void RefreshMessageList(Program& program, Grid& grid) {
    Person& person = program.platform.person;
    auto handler = FailureHandler::errorBox(person, ProcedureName::ofForm("RefreshMessageList", "frmMain"));
    const Family& family = familyOf(program.gServerVersion.bIsQRM);
    const RegionalSettings& regional = program.platform.regional;
    // Only the older family's count is logged. The log never fails: a line that cannot be written is lost.
    const bool logsPendingCount = !program.gServerVersion.bIsQRM;
    auto log = [&](const std::string& line) { WriteLog(program, line, false); };
    auto column = [&](const char* key) { return grid.ColumnIndexByKey(key); };

    log("Entering RefreshMessageList");
    handler.step([&] { grid.SetRedraw(0); });
    handler.step([&] { grid.SetRowCount(1); });

    // The window is served while the list is read: between messages, between blocks of rows, and while the
    // server works on a statement. It repaints (the list itself stays held) and takes clicks, which the
    // command gate ignores while this command runs.
    EventPacer pacer(person);
    Recordset messages;
    messages.letEventsRunWith(&pacer);
    log("Querying vw_BroadcastMessage");
    handler.step([&] {
        messages.Open(kMessageList, program.gConnectionString, CursorType::Keyset, LockType::ReadOnly);
    });
    log("vw_BroadcastMessage query complete");

    if (handler.test([&] { return messages.RecordCount() == 0; })) {
        log("No records found in vw_BroadcastMessage query");
    } else {
        // The count with one leading blank, as a number is written; the text as the log has always had it.
        handler.step([&] {
            log(" " + std::to_string(messages.RecordCount()) + " records found in vw_BoradcastMessage");
        });
        Recordset lookup;
        lookup.letEventsRunWith(&pacer);
        auto showField = [&](long row, const char* key, const std::string& field) {
            handler.step([&] { grid.SetCellValue(row, column(key), messages.Field(field), regional); });
        };
        handler.step([&] { messages.MoveFirst(); });
        // A result that cannot be walked ends the walk: the end test is asked once per row.
        while (!handler.test([&] { return messages.Eof(); })) {
            const long row = handler.value(0L, [&] {
                grid.AddRow("");
                return grid.RowCount() - 1;
            });
            showField(row, "ObjectID", family.messageId);
            showField(row, "Created", family.messageCreated);
            for (const auto& date :
                 {std::pair{"StartDate", family.messageStart}, std::pair{"EndDate", family.messageEnd}}) {
                const char* key = date.first;  // plain names: clang before 16 captures no structured binding
                const char* field = date.second;
                if (handler.test([&] { return isNull(messages.Field(field)); }))
                    handler.step([&] { grid.SetCellText(row, column(key), ""); });
                else
                    showField(row, key, field);
            }

            const Value owner = handler.value(Value{}, [&] { return messages.Field(family.messageOwner); });
            if (isNull(owner)) {
                handler.step([&] { grid.SetCellText(row, column("Sender"), "(none)"); });
            } else {
                const std::string ownerText =
                    handler.value(std::string(), [&] { return textOf(owner, regional); });
                handler.step([&] {
                    lookup.Open(family.senderName, program.gConnectionString, CursorType::Keyset,
                                LockType::ReadOnly, {ownerText});
                });
                if (handler.test([&] { return lookup.RecordCount() == 1; })) {
                    handler.step([&] {
                        // A sender without a name shows empty, as a null cell of the review and the search.
                        grid.SetCellText(row, column("Sender"),
                                         lookup.FieldText(kSubscriberDisplayName, regional));
                    });
                } else {
                    person.showMessage("Could not find subscriber that created this message with ObjectID=" +
                                       ownerText);
                    handler.step([&] { grid.SetCellText(row, column("Sender"), "(unknown)"); });
                }
                handler.step([&] { lookup.Close(); });
            }

            if (logsPendingCount) log("Querying vw_BroadcastMessageRecipient count");
            handler.step([&] {
                lookup.Open(family.pendingRecipients, program.gConnectionString, CursorType::Keyset,
                            LockType::ReadOnly, {textOf(messages.Field(family.messageId), regional)});
            });
            if (logsPendingCount) log("Finished vw_BroadcastMessageRecipient count query");
            handler.step(
                [&] { grid.SetCellText(row, column("Pending"), std::to_string(lookup.RecordCount())); });
            handler.step([&] { lookup.Close(); });

            handler.step([&] { pacer.now(); });
            handler.step([&] { messages.MoveNext(); });
        }
        handler.step([&] { grid.FitColumnWidths(0, 4); });
    }

    auto exitSteps = FailureHandler::silent();
    exitSteps.step([&] { grid.SetRedraw(2); });
    exitSteps.step([&] { messages.Close(); });
    log("Exiting RefreshMessageList");
}

}  // namespace pellucid
