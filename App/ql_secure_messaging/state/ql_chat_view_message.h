#pragma once

// A message as the chat view shows it: a text message of a chat view user or a system line.

#include "ql_secure_messaging/models/ql_chat_user.h"

#include <QString>
#include <QVariantMap>

namespace ql::sm {

/// The author of system lines.
inline QString chatSystemUserId()
{
    return QStringLiteral("system");
}

enum class QLChatViewMessageKind { text, system };
/// `none` for system lines.
enum class QLChatViewMessageStatus { none, sending, sent, delivered, seen, error };

/// One record of the chat view: kind, author, createdAt (ms), id, status, text and metadata.
struct QLChatViewMessage {
    QLChatViewMessageKind kind = QLChatViewMessageKind::text;
    ChatUser author;
    qint64 createdAt = 0;
    QString id;
    QLChatViewMessageStatus status = QLChatViewMessageStatus::sent;
    QString text;
    QVariantMap metadata;

    bool operator==(const QLChatViewMessage&) const = default;

    static QLChatViewMessage textMessage(ChatUser author, qint64 createdAt, QString id, QString text,
                                         QLChatViewMessageStatus status = QLChatViewMessageStatus::sent)
    {
        return {QLChatViewMessageKind::text, std::move(author), createdAt, std::move(id), status, std::move(text), {}};
    }
    static QLChatViewMessage systemMessage(qint64 createdAt, QString id, QString text)
    {
        return {QLChatViewMessageKind::system, ChatUser {chatSystemUserId(), {}, {}, {}}, createdAt, std::move(id),
                QLChatViewMessageStatus::none, std::move(text), {}};
    }
};

} // namespace ql::sm
