#pragma once

#include <string>
#include <string_view>

namespace pellucid {

// What each server family calls the things the program works on, and what the program sends it: every
// statement, procedure, view and column name lives here, those that differ between the families in the
// family's table below, and the subsystems ask it (the names of a procedure's own parameters stay with its
// call, as each family's procedures take their own lists). A value from the person or from the server goes
// into a statement as its bound parameter ("?"), never into its text. Null: the family has no such statement.

// The message list: every message, as vw_BroadcastMessage lists them (both families).
inline constexpr const char* kMessageList = "SELECT * FROM vw_BroadcastMessage";

// A value of the server's configuration by its name, and the column that holds the value (both families).
inline constexpr const char* kConfigurationValue =
    "SELECT FullName, ValueString FROM vw_Configuration WHERE FullName=?";
inline constexpr const char* kConfigurationValueColumn = "ValueString";

// vw_Subscriber's columns that the search compares and shows, the review shows and the list's sender reads
// (both families).
inline constexpr const char* kSubscriberAlias = "Alias";
inline constexpr const char* kSubscriberDisplayName = "DisplayName";
inline constexpr const char* kSubscriberExtension = "DTMFAccessID";
inline constexpr const char* kSubscriberFirstName = "FirstName";
inline constexpr const char* kSubscriberLastName = "LastName";

struct Family {
    // vw_BroadcastMessage, as the message list reads it ("SELECT *").
    const char* messageId;       // the message's identifier
    const char* messageOwner;    // the owner subscriber
    const char* messageCreated;  // creation time
    const char* messageStart;    // start
    const char* messageEnd;      // end

    // The message list's look-ups: the sender's name by the owner, and the recipients who have not heard a
    // message by its identifier.
    const char* senderName;
    const char* pendingRecipients;

    // Playing: the message's voice-file reference by its identifier, in the column named; on the newer
    // family that is a stream file's identifier, whose row names the file.
    const char* voiceFileOfMessage;
    const char* voiceFileColumn;
    const char* streamFileById;
    const char* streamFileName;

    // Deleting: the newer family's procedure; on the older family the program deletes the message's
    // recipient rows, then walks its rows of the table, each naming its voice file; each by its identifier.
    const char* deleteProcedure;
    const char* deleteRecipients;
    const char* messageRows;
    const char* messageRowFile;

    // Reviewing: a message's recipients with the subscriber behind each, by its identifier, and the column
    // that says whether one heard it (0: not yet).
    const char* recipients;
    const char* recipientHeard;

    // The subscriber search: the subscriber's identifier in vw_Subscriber, and the condition that keeps the
    // search to the subscribers who receive broadcasts (empty where every one does).
    const char* subscriberId;
    const char* receiversOnly;

    // Creating: the procedure that hands out a voice file's name (newer family), the one that registers a
    // message, and the look-up of a registered message by its voice file's stored name.
    const char* allocateProcedure;
    const char* createProcedure;
    const char* messageByVoiceFile;
};

inline constexpr Family kFamily4x{
    .messageId = "BroadcastMessageObjectID",
    .messageOwner = "Owner",
    .messageCreated = "CreationTime",
    .messageStart = "StartTime",
    .messageEnd = "EndTime",
    .senderName = "SELECT DisplayName FROM vw_Subscriber WHERE SubscriberObjectID=?",
    .pendingRecipients = "SELECT * FROM vw_BroadcastMessageRecipient WHERE Message=? AND Listened='0'",
    .voiceFileOfMessage = "SELECT StreamPath FROM vw_BroadcastMessage WHERE BroadcastMessageObjectID=?",
    .voiceFileColumn = "StreamPath",
    .streamFileById = nullptr,
    .streamFileName = nullptr,
    .deleteProcedure = nullptr,
    .deleteRecipients = "DELETE FROM BroadcastMessageRecipient WHERE Message=?",
    .messageRows = "SELECT * FROM BroadcastMessage WHERE BroadcastMessageObjectID=?",
    .messageRowFile = "StreamPath",
    .recipients =
        "SELECT vw_Subscriber.FirstName, vw_Subscriber.LastName, vw_Subscriber.Alias, "
        "vw_Subscriber.DTMFAccessID, vw_BroadcastMessageRecipient.Listened FROM vw_Subscriber "
        "INNER JOIN vw_BroadcastMessageRecipient ON vw_BroadcastMessageRecipient.Subscriber = "
        "vw_Subscriber.SubscriberObjectID WHERE vw_BroadcastMessageRecipient.Message=?",
    .recipientHeard = "Listened",
    .subscriberId = "SubscriberObjectID",
    .receiversOnly = " AND (SubscriberType = 1 OR SubscriberType = 3)",
    .allocateProcedure = nullptr,
    .createProcedure = "csp_BroadcastMessageCreate",
    .messageByVoiceFile = "SELECT BroadcastMessageObjectID FROM vw_BroadcastMessage WHERE StreamPath = ?",
};

inline constexpr Family kFamilyQrm{
    .messageId = "ObjectID",
    .messageOwner = "SubscriberObjectID",
    .messageCreated = "CreationDate",
    .messageStart = "StartDate",
    .messageEnd = "EndDate",
    .senderName = "SELECT DisplayName FROM vw_Subscriber WHERE ObjectID=?",
    .pendingRecipients =
        "SELECT * FROM vw_BroadcastMessageRecipient WHERE BroadcastMessageOBjectID=? AND Status='0'",
    .voiceFileOfMessage = "SELECT StreamFileObjectID FROM vw_BroadcastMessage WHERE ObjectID=?",
    .voiceFileColumn = "StreamFileObjectID",
    .streamFileById = "SELECT * FROM vw_StreamFile WHERE ObjectID=?",
    .streamFileName = "FileName",
    .deleteProcedure = "csp_BroadcastMessageDelete",
    .deleteRecipients = nullptr,
    .messageRows = nullptr,
    .messageRowFile = nullptr,
    .recipients =
        "SELECT vw_Subscriber.FirstName, vw_Subscriber.LastName, vw_Subscriber.Alias, "
        "vw_Subscriber.DTMFAccessID, vw_BroadcastMessageRecipient.Status FROM vw_Subscriber INNER "
        "JOIN vw_BroadcastMessageRecipient ON vw_BroadcastMessageRecipient.SubscriberObjectID = "
        "vw_Subscriber.ObjectID WHERE vw_BroadcastMessageRecipient.BroadcastMessageObjectID=?",
    .recipientHeard = "Status",
    .subscriberId = "ObjectID",
    .receiversOnly = "",
    .allocateProcedure = "csp_AllocateVoiceFile",
    .createProcedure = "csp_BroadcastMessageCreate",
    .messageByVoiceFile =
        "SELECT m.ObjectID FROM vw_BroadcastMessage m JOIN vw_StreamFile f ON f.ObjectID = "
        "m.StreamFileObjectID WHERE f.FileName = ?",
};

// The family's table: the newer family's when `quorum` (gServerVersion.bIsQRM).
inline const Family& familyOf(bool quorum) { return quorum ? kFamilyQrm : kFamily4x; }

// The subscriber search that compares `column` (FirstName, LastName, Alias or DTMFAccessID) with a LIKE
// pattern, its one parameter; grouped by every selected column, so that identical rows show once.
inline std::string subscriberSearch(const Family& family, std::string_view column) {
    const std::string columns = std::string(kSubscriberAlias) + ", " + kSubscriberDisplayName + ", " +
                                kSubscriberExtension + ", " + kSubscriberFirstName + ", " +
                                kSubscriberLastName + ", " + family.subscriberId;
    return "SELECT " + columns + " FROM vw_Subscriber WHERE " + std::string(column) + " LIKE ?" +
           family.receiversOnly + " GROUP BY " + columns;
}

}  // namespace pellucid
