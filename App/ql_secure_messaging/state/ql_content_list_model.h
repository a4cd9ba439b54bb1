#pragma once

// One conversation's messages for QML: a list model over the chat's content state, newest first.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>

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
        /// The text as a row shows it: a long one cut (`bubbleText`).
        TextRole,
        MetadataRole,
        /// The whole text, for the full-text view.
        FullTextRole,
        /// Whether the row's text is cut.
        TextCutRole,
    };
    Q_ENUM(Role)

    /// Follows the content state of `channel` in `container` (which must outlive the model).
    QLChatMessageListModel(ProviderContainer& container, QString channel, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_messages.size()); }
    /// The message of a row (which must exist).
    const ChatViewMessage& messageAt(int row) const { return m_messages[row]; }

    /// "text" or "system".
    static QString kindName(ChatViewMessageKind kind);
    /// "none", "sending", "sent", "delivered", "seen" or "error".
    static QString statusName(std::optional<ChatViewMessageStatus> status);

    /// Most characters and lines a row shows of a text; the rest is read in the full-text view.
    static constexpr qsizetype kShownCharacters = 2000;
    static constexpr qsizetype kShownLines = 30;
    /// A text as a row shows it: cut (at a character boundary) after `kShownCharacters` or
    /// `kShownLines` lines, with an ellipsis; `cut` tells whether it was.
    struct ShownText {
        QString text;
        bool cut = false;
    };
    static ShownText shownText(const QString& text);

Q_SIGNALS:
    void countChanged();

private:
    /// Brings the rows to `next` with row removals, moves, inserts and changes (a reset only when ids
    /// repeat): the view keeps the delegates of rows that stay.
    void update(const QList<ChatViewMessage>& next);
    void reset(const QList<ChatViewMessage>& messages);

    QList<ChatViewMessage> m_messages;
    /// The shown text of each row, made once per text.
    QList<ShownText> m_shown;
    /// The ids of the rows (when they repeat, the rows were reset and this holds them once).
    QSet<QString> m_ids;
    Subscription m_subscription;
};

} // namespace ql::sm
