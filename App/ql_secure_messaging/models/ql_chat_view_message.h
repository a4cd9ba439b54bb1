#pragma once

// The messages a conversation view shows: text messages and system lines (joins, departures,
// invitations, name changes, the last delivered marker).

#include "ql_secure_messaging/models/ql_chat_user.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace ql::sm {

/// The kinds of chat view messages; the engine makes only text and system messages.
enum class ChatViewMessageKind { text, system, image, file, custom, unsupported };

/// The text form of a kind ("text", "system", …).
QString chatViewMessageKindName(ChatViewMessageKind kind);

/// Where an own message is on its way; received messages are sent, system lines have none.
enum class ChatViewMessageStatus { sending, sent, delivered, seen, error };

/// The id of the system author of system lines.
inline constexpr char16_t kChatSystemAuthorId[] = u"system";
/// The id of the marker put before the member's last delivered message.
inline constexpr char16_t kLastDeliveredMessageId[] = u"Last_Delivered_Message";

/// One message of a conversation view. `createdAt` is in milliseconds since the epoch.
struct ChatViewMessage {
    ChatViewMessageKind kind = ChatViewMessageKind::text;
    ChatUser author;
    qint64 createdAt = 0;
    QString id;
    std::optional<ChatViewMessageStatus> status;
    QString text;
    QVariantMap metadata;
    /// The service's timetoken of a received message (0 when none): orders the messages of one
    /// millisecond as the service does. Not part of what is shown, so equality leaves it out.
    qint64 timetoken = 0;

    friend bool operator==(const ChatViewMessage& a, const ChatViewMessage& b)
    {
        return a.kind == b.kind && a.author == b.author && a.createdAt == b.createdAt && a.id == b.id && a.status == b.status
               && a.text == b.text && a.metadata == b.metadata;
    }
};

/// The system author of system lines (id "system", no names).
ChatUser chatSystemAuthor();

/// A text message.
ChatViewMessage chatTextMessage(ChatUser author, qint64 createdAt, QString id, QString text,
                                ChatViewMessageStatus status = ChatViewMessageStatus::sent);
/// A system line by the system author.
ChatViewMessage chatSystemMessage(qint64 createdAt, QString id, QString text, QVariantMap metadata = {});

} // namespace ql::sm
