/*
 * Builds the two kinds of message the engine makes and names all kinds as text. Both builders
 * leave the timetoken at 0, so code that orders messages within one millisecond has to set it
 * afterwards.
 */
#include "ql_secure_messaging/models/ql_chat_view_message.h"

namespace ql::sm {

QString chatViewMessageKindName(ChatViewMessageKind kind)
{
    switch (kind) {
    case ChatViewMessageKind::text:
        return QStringLiteral("text");
    case ChatViewMessageKind::system:
        return QStringLiteral("system");
    case ChatViewMessageKind::image:
        return QStringLiteral("image");
    case ChatViewMessageKind::file:
        return QStringLiteral("file");
    case ChatViewMessageKind::custom:
        return QStringLiteral("custom");
    case ChatViewMessageKind::unsupported:
        return QStringLiteral("unsupported");
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new kind is not handled.
    return QStringLiteral("unsupported");
}

ChatUser chatSystemAuthor()
{
    ChatUser author;
    author.id = QString::fromUtf16(kChatSystemAuthorId);
    return author;
}

ChatViewMessage chatTextMessage(ChatUser author, qint64 createdAt, QString id, QString text, ChatViewMessageStatus status)
{
    return {ChatViewMessageKind::text, std::move(author), createdAt, std::move(id), status, std::move(text), {}};
}

ChatViewMessage chatSystemMessage(qint64 createdAt, QString id, QString text, QVariantMap metadata)
{
    // A system line is not sent by the member, so it has no delivery status.
    return {ChatViewMessageKind::system, chatSystemAuthor(), createdAt, std::move(id), std::nullopt, std::move(text),
            std::move(metadata)};
}

} // namespace ql::sm
