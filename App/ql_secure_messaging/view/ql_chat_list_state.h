#pragma once

// The chat list screen's C++ side: the page (the member's chats by segment, loading and error, pull to
// refresh, retry, navigation) and one small state per row component (title and preview, leading
// avatars, last message time, unread badge). Each watches the chat engine's providers; none keeps chat
// state of its own.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_conversation.h"
#include "ql_secure_messaging/state/ql_chat_state.h"
#include "ql_secure_messaging/state/ql_participants_state.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QJSValue>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql {
class QLChatL10n;
}

namespace ql::sm {

// --- rules of the rows ---

/// The row title: the chat's name, with " (n)" when more than one other participant is in the chat.
QString chatListTitle(const QString& name, qsizetype participants);

/// How the leading avatars are laid out.
enum class QLChatListAvatarsShape {
    none,     ///< no participant
    single,   ///< one avatar of radius 26
    pair,     ///< two of radius 12 side by side
    triangle, ///< one above two
    grid,     ///< two above two; the fourth place is an avatar or the "+n" circle
};

struct QLChatListAvatars {
    QLChatListAvatarsShape shape = QLChatListAvatarsShape::none;
    QList<ChatUser> shown; ///< the users that get an avatar (at most four), in the set's order
    QString moreText;      ///< "+<count - 3>" in the fourth place of more than four users, else empty
};

/// The leading avatars of a chat with these participants.
QLChatListAvatars chatListAvatars(const ChatUserSet& users);

/// A chat view user as QML reads it: "id", "firstName", "lastName" (empty when absent), "isActive".
QVariantMap chatUserMap(const ChatUser& user);

/// The badge count: unread ids plus failed messages.
int chatListBadgeCount(qsizetype unread, qsizetype failed);

/// The list's retry: invalidates every unread id and the chat list, then waits for the list.
QCoro::Task<void> retryButtonRefreshList(Ref ref);

/// The locale whose date patterns the chat screens use: the app's current language.
QLocale chatScreensLocale();

// --- the page ---

/// The chat list's rows: one per shown chat, with the roles "channel", "contextString", "channelName" and
/// "chatType". A new list changes it by rows (removed, moved, inserted, changed), never by a reset, so the
/// view keeps the rows that stay.
class QLChatListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        ChannelRole = Qt::UserRole + 1,
        ContextStringRole,
        ChannelNameRole,
        ChatTypeRole,
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return int(m_chats.size()); }
    const QList<QLConversation>& chats() const { return m_chats; }

    /// Brings the rows to `next` (a chat twice in it is shown once).
    void update(const QList<QLConversation>& next);

Q_SIGNALS:
    void countChanged();

private:
    QList<QLConversation> m_chats;
};

/// The chat list page: the shown chats (`QLChatListModel`), the selected segment (0 chats, 1 incidents), loading and failure (as
/// `QLDefaultWhen` takes them), and the page's actions.
class QLChatListViewState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString organizationId READ organizationId WRITE setOrganizationId NOTIFY organizationIdChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY chatsChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY chatsChanged)
    Q_PROPERTY(QString errorKind READ errorKind NOTIFY chatsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY chatsChanged)
    Q_PROPERTY(QAbstractItemModel* chats READ chats CONSTANT)
    Q_PROPERTY(int selectedSegment READ selectedSegment NOTIFY selectedSegmentChanged)
    Q_PROPERTY(QString memberId READ memberId NOTIFY memberIdChanged)

public:
    explicit QLChatListViewState(QObject* parent = nullptr);
    QLChatListViewState(ProviderContainer* container, QObject* parent);
    ~QLChatListViewState() override;

    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString& organizationId);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    /// "noConnectivity" or "tryAgain" while failed (the error content to show), else empty.
    QString errorKind() const { return m_errorKind; }
    QString errorText() const { return m_errorText; }
    QLChatListModel* chats() const { return m_rows.get(); }
    int selectedSegment() const { return m_selectedSegment; }
    QString memberId() const { return m_memberId; }
    const QList<QLConversation>& conversations() const { return m_conversations; }

    /// Selects one segment (0 chats, 1 incidents): the list shows the loaded chats of its types.
    Q_INVOKABLE void selectSegment(int segment);
    /// Pull to refresh: fetches the chats again; `done` is called when it ended.
    Q_INVOKABLE void refresh(const QJSValue& done = {});
    /// The error view's retry; `done` is called when the list has loaded or failed again.
    Q_INVOKABLE void retry(const QJSValue& done = {});
    /// Opens the chat of row `index`.
    Q_INVOKABLE void openChat(int index);
    /// Opens the directory to start a new chat.
    Q_INVOKABLE void openNewChat();
    /// Opens the member's away-message settings.
    Q_INVOKABLE void openAwaySettings();

Q_SIGNALS:
    void organizationIdChanged();
    void chatsChanged();
    void selectedSegmentChanged();
    void memberIdChanged();

private:
    void listen();
    void show(const AsyncValue<QList<QLConversation>>& state);

    ProviderContainer* m_container = nullptr;
    QString m_organizationId;
    QList<QLConversation> m_conversations;
    std::unique_ptr<QLChatListModel> m_rows = std::make_unique<QLChatListModel>();
    bool m_loading = true;
    bool m_failed = false;
    QString m_errorKind;
    QString m_errorText;
    int m_selectedSegment = 0;
    QString m_memberId;
    Subscription m_list; // last: unsubscribes before the members above go
};

// --- the rows ---

/// A row's title and preview, for the chat on `channel`.
class QLChatListRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString preview READ preview NOTIFY changed)

public:
    explicit QLChatListRowState(QObject* parent = nullptr);
    QLChatListRowState(ProviderContainer* container, QObject* parent);
    ~QLChatListRowState() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    QString title() const { return m_title; }
    QString preview() const { return m_preview; }

Q_SIGNALS:
    void channelChanged();
    void changed();

private:
    void update();

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    QString m_title;
    QString m_preview;
    Subscription m_name;
    Subscription m_users;
    Subscription m_content;
    Subscription m_texts;
};

/// A row's leading avatars, for the chat on `channel`: `shape` is a `QLChatListAvatarsShape`, `users` the
/// shown users as maps (see `chatUserMap`), `moreText` the "+n" of the fourth place.
class QLChatListAvatarsState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int shape READ shape NOTIFY changed)
    Q_PROPERTY(QVariantList users READ users NOTIFY changed)
    Q_PROPERTY(QString moreText READ moreText NOTIFY changed)

public:
    explicit QLChatListAvatarsState(QObject* parent = nullptr);
    QLChatListAvatarsState(ProviderContainer* container, QObject* parent);
    ~QLChatListAvatarsState() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    int shape() const { return int(m_avatars.shape); }
    QVariantList users() const;
    QString moreText() const { return m_avatars.moreText; }

Q_SIGNALS:
    void channelChanged();
    void changed();

private:
    void show(const AsyncValue<ChatUserSet>& state);

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    bool m_loading = true;
    bool m_failed = false;
    QLChatListAvatars m_avatars;
    Subscription m_users;
};

/// A row's last message time, for the chat on `channel`: `hasTime` is false when the chat has none;
/// `label` is the time relative to now.
class QLChatListTimeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(bool hasTime READ hasTime NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)

public:
    explicit QLChatListTimeState(QObject* parent = nullptr);
    QLChatListTimeState(ProviderContainer* container, QObject* parent);
    ~QLChatListTimeState() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    bool hasTime() const { return m_time.has_value(); }
    QString label() const { return m_label; }

Q_SIGNALS:
    void channelChanged();
    void changed();

private:
    void update();

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    std::optional<QDateTime> m_time;
    QString m_label;
    Subscription m_timestamp;
    Subscription m_texts;
};

/// A row's badge, for the chat of `contextString` on `channel`: `count` is unread plus failed messages.
/// A failed unread set is logged and shown as `failed`.
class QLChatListBadgeState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY keyChanged)
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY keyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit QLChatListBadgeState(QObject* parent = nullptr);
    QLChatListBadgeState(ProviderContainer* container, QObject* parent);
    ~QLChatListBadgeState() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);
    bool loading() const { return m_loading; }
    bool failed() const { return m_failed; }
    int count() const { return chatListBadgeCount(m_unread, m_failedMessages); }

Q_SIGNALS:
    void keyChanged();
    void changed();

private:
    void listen();
    void showUnread(const AsyncValue<QSet<QString>>& state);
    void countFailed();

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    QString m_contextString;
    bool m_loading = true;
    bool m_failed = false;
    qsizetype m_unread = 0;
    qsizetype m_failedMessages = 0;
    Subscription m_unreadIds;
    Subscription m_content;
};

} // namespace ql::sm
