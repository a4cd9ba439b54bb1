#pragma once

// The chat wire records: message records (published sealed), their type and state, and the plain
// receipt and typing records of a chat's utility channel.

#include "kernel/json/enum_table.h"
#include "kernel/json/record.h"

#include <QList>
#include <QString>

#include <optional>

namespace ql::sm {

/// What a message record is.
enum class QLPubNubMessageType { time, join, text, leave, attachment, chatInvitation, nameChange, awayMessage };

inline constexpr auto kQLPubNubMessageTypeTable = json::enumTable<QLPubNubMessageType>(
    "QLPubNubMessageType", {{QLPubNubMessageType::time, "time", "TIME"},
                            {QLPubNubMessageType::join, "join", "JOIN"},
                            {QLPubNubMessageType::text, "text", "TEXT"},
                            {QLPubNubMessageType::leave, "leave", "LEAVE"},
                            {QLPubNubMessageType::attachment, "attachment", "ATTACHMENT"},
                            {QLPubNubMessageType::chatInvitation, "chatInvitation", "CHAT_INVITATION"},
                            {QLPubNubMessageType::nameChange, "nameChange", "NAME_CHANGE"},
                            {QLPubNubMessageType::awayMessage, "awayMessage", "AWAY_MESSAGE"}});

constexpr const auto& jsonEnumTable(QLPubNubMessageType)
{
    return kQLPubNubMessageTypeTable;
}

/// The state of a stored message; never published. Written by name ("error", "sending", …).
enum class QLPubNubMessageState { error, sending, sent, delivered, seen };

inline constexpr auto kQLPubNubMessageStateTable =
    json::enumTable<QLPubNubMessageState>("QLPubNubMessageState", {{QLPubNubMessageState::error, "error", "error"},
                                                                   {QLPubNubMessageState::sending, "sending", "sending"},
                                                                   {QLPubNubMessageState::sent, "sent", "sent"},
                                                                   {QLPubNubMessageState::delivered, "delivered", "delivered"},
                                                                   {QLPubNubMessageState::seen, "seen", "seen"}});

constexpr const auto& jsonEnumTable(QLPubNubMessageState)
{
    return kQLPubNubMessageStateTable;
}

/// A receipt: the message reached the member's device, or the member has seen it.
enum class QLPubNubReceiptType { downloaded, read };

inline constexpr auto kQLPubNubReceiptTypeTable = json::enumTable<QLPubNubReceiptType>(
    "QLPubNubReceiptType",
    {{QLPubNubReceiptType::downloaded, "downloaded", "DOWNLOAD_RECEIPT"}, {QLPubNubReceiptType::read, "read", "READ_RECEIPT"}});

constexpr const auto& jsonEnumTable(QLPubNubReceiptType)
{
    return kQLPubNubReceiptTypeTable;
}

/// The wire text of a value ("CHAT_INVITATION", "READ_RECEIPT", "delivered").
QString wireValue(QLPubNubMessageType type);
QString wireValue(QLPubNubReceiptType type);
QString wireValue(QLPubNubMessageState state);
/// The value of a wire text; an unknown text throws ql::ArgumentError.
QLPubNubMessageType messageTypeFromWire(const QString& text);
QLPubNubReceiptType receiptTypeFromWire(const QString& text);
QLPubNubMessageState messageStateFromWire(const QString& text);

/// One chat message record. Written with "id", "contactId", "type", "from_os" (when set), "content"
/// (always, null when unset) and the other members only when set; unknown members are ignored when read.
struct QLPubNubMessage {
    QString id;
    /// Written as a JSON integer when it is a decimal integer, else as text.
    QString contactId;
    QLPubNubMessageType type = QLPubNubMessageType::text;
    std::optional<QString> fromOs;
    std::optional<QString> content;
    std::optional<QString> preview;
    std::optional<bool> attachmentReady;
    std::optional<QString> attachmentID;
    std::optional<QString> mimeType;
    std::optional<QString> newName;
    std::optional<QString> oldName;
    std::optional<QString> awayMessage;
    std::optional<bool> awayEnabled;
    std::optional<QString> contextString;
    std::optional<QList<qint64>> invitedIds;
    std::optional<QList<qint64>> newToChatIds;
    QL_RECORD(QLPubNubMessage);

    /// The "from_os" of the records this client sends.
    static QString ownOs() { return QStringLiteral("macos"); }
    /// A text message of this client: a new id, "from_os" "macos" and the text.
    static QLPubNubMessage text(const QString& contactId, const QString& content);
    /// An away record of this client: a new id, content null, the text (left out when none) and switch.
    static QLPubNubMessage away(const QString& contactId, const std::optional<QString>& awayMessage, bool enabled);
};

/// A receipt record of a chat's utility channel; every member always written.
struct QLPubNubReceiptPayload {
    QLPubNubReceiptType type = QLPubNubReceiptType::downloaded;
    QString contactId;
    QList<QString> messageIds;
    QL_RECORD(QLPubNubReceiptPayload);

    /// Most ids one record carries.
    static constexpr qsizetype maxIds = 750;
    /// The records that carry `messageIds`: slices of 750 in order, the last holding the rest; none
    /// for an empty list.
    static QList<QLPubNubReceiptPayload> split(QLPubNubReceiptType type, const QString& contactId,
                                               const QList<QString>& messageIds);
};

/// A typing record of a chat's utility channel; this client always sends no message ids.
struct QLTypingPayload {
    QString contactId;
    bool typing = false;
    QList<QString> messageIds;
    QL_RECORD(QLTypingPayload);
};

} // namespace ql::sm
