#include "ql_secure_messaging/state/ql_content_list_model.h"

#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/state/ql_content_state.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

QLChatMessageListModel::QLChatMessageListModel(ProviderContainer& container, QString channel, QObject* parent)
    : QAbstractListModel(parent)
{
    m_subscription = container.listen(
        QLSecureMessagingContentStateFamily(channel),
        [this](const auto&, const QList<ChatViewMessage>& next) { reset(next); }, true);
}

void QLChatMessageListModel::reset(const QList<ChatViewMessage>& messages)
{
    const bool countChanges = messages.size() != m_messages.size();
    beginResetModel();
    m_messages = messages;
    endResetModel();
    if (countChanges)
        Q_EMIT countChanged();
}

int QLChatMessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QString QLChatMessageListModel::kindName(ChatViewMessageKind kind)
{
    return chatViewMessageKindName(kind);
}

QString QLChatMessageListModel::statusName(std::optional<ChatViewMessageStatus> status)
{
    if (!status)
        return u"none"_s;
    switch (*status) {
    case ChatViewMessageStatus::sending:
        return u"sending"_s;
    case ChatViewMessageStatus::sent:
        return u"sent"_s;
    case ChatViewMessageStatus::delivered:
        return u"delivered"_s;
    case ChatViewMessageStatus::seen:
        return u"seen"_s;
    case ChatViewMessageStatus::error:
        return u"error"_s;
    }
    return u"none"_s;
}

QVariant QLChatMessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= m_messages.size())
        return {};
    const ChatViewMessage& message = m_messages[index.row()];
    switch (role) {
    case KindRole:
        return kindName(message.kind);
    case AuthorIdRole:
        return message.author.id;
    case AuthorFirstNameRole:
        return message.author.firstName.value_or(QString());
    case AuthorLastNameRole:
        return message.author.lastName.value_or(QString());
    case AuthorActiveRole:
        return isActive(message.author);
    case AuthorGroupsRole:
        return QStringList(groups(message.author));
    case CreatedAtRole:
        return message.createdAt;
    case MessageIdRole:
        return message.id;
    case StatusRole:
        return statusName(message.status);
    case TextRole:
        return message.text;
    case MetadataRole:
        return message.metadata;
    default:
        return {};
    }
}

QHash<int, QByteArray> QLChatMessageListModel::roleNames() const
{
    return {{KindRole, "kind"},
            {AuthorIdRole, "authorId"},
            {AuthorFirstNameRole, "authorFirstName"},
            {AuthorLastNameRole, "authorLastName"},
            {AuthorActiveRole, "authorActive"},
            {AuthorGroupsRole, "authorGroups"},
            {CreatedAtRole, "createdAt"},
            {MessageIdRole, "messageId"},
            {StatusRole, "status"},
            {TextRole, "text"},
            {MetadataRole, "metadata"}};
}

} // namespace ql::sm
