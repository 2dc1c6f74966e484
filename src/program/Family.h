#pragma once

namespace pellucid {

// What the two server families call the same things, in their views and procedures. Every per-family
// statement takes its names from here.
struct FamilyNames {
    const char* messageId;         // vw_BroadcastMessage: the message's identifier
    const char* messageOwner;      // vw_BroadcastMessage: the owner subscriber
    const char* messageCreated;    // vw_BroadcastMessage: creation time
    const char* messageStart;      // vw_BroadcastMessage: start
    const char* messageEnd;        // vw_BroadcastMessage: end
    const char* subscriberId;      // vw_Subscriber: the subscriber's identifier
    const char* recipientMessage;  // vw_BroadcastMessageRecipient: the message a row belongs to
    const char* recipientHeard;    // vw_BroadcastMessageRecipient: '0' while not heard
};

inline constexpr FamilyNames kNames4x{
    "BroadcastMessageObjectID", "Owner",   "CreationTime", "StartTime", "EndTime",
    "SubscriberObjectID",       "Message", "Listened"};
inline constexpr FamilyNames kNamesQrm{
    "ObjectID", "SubscriberObjectID",       "CreationDate", "StartDate", "EndDate",
    "ObjectID", "BroadcastMessageOBjectID", "Status"};

inline const FamilyNames& familyNames(bool quorum) { return quorum ? kNamesQrm : kNames4x; }

}  // namespace pellucid
