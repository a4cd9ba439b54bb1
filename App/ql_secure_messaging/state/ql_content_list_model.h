#pragma once

// One conversation's messages for QML: a list model over the chat's content state, newest first.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"

#include <QAbstractListModel>
#include <QList>

#include <optional>

namespace ql::sm {

class QLChatMessageListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        KindRole = Qt::UserRole + 1,
        AuthorIdRole,
        AuthorFirstNameRole,
        AuthorLastNameRole,
        AuthorActiveRole,
        AuthorGroupsRole,
        CreatedAtRole,
        MessageIdRole,
        StatusRole,
        TextRole,
        MetadataRole,
    };
    Q_ENUM(Role)

    /// Follows the content state of `channel` in `container` (which must outlive the model).
    QLChatMessageListModel(ProviderContainer& container, QString channel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_messages.size()); }

    /// "text" or "system".
    static QString kindName(ChatViewMessageKind kind);
    /// "none", "sending", "sent", "delivered", "seen" or "error".
    static QString statusName(std::optional<ChatViewMessageStatus> status);

Q_SIGNALS:
    void countChanged();

private:
    void reset(const QList<ChatViewMessage>& messages);

    QList<ChatViewMessage> m_messages;
    Subscription m_subscription;
};

} // namespace ql::sm
