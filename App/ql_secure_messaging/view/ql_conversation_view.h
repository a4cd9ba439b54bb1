#pragma once

// The conversation screen's state: the chat's messages with their layout (date headers, grouping,
// names, times), the app bar's name and participant count, the typing line, the closed flag, and the
// screen's actions (send, a tapped message, older history, details, adding people). The screen's
// effects run while it exists.

#include "kernel/providers/provider_container.h"
#include "ql_secure_messaging/models/ql_chat_user.h"
#include "ql_secure_messaging/models/ql_chat_view_message.h"
#include "ql_secure_messaging/state/ql_content_list_model.h"

#include <QDateTime>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <memory>

namespace ql::sm {

class QLMarkReadEffect;

/// The engine's message list model, as QML sees it (made by the conversation state only).
struct QLChatMessageListModelForeign {
    Q_GADGET
    QML_FOREIGN(ql::sm::QLChatMessageListModel)
    QML_NAMED_ELEMENT(QLChatMessageListModel)
    QML_UNCREATABLE("made by the conversation state")
};

/// The chat's messages (newest first) with what the chat view shows around each.
class QLConversationMessagesModel : public QIdentityProxyModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the conversation state")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role {
        /// The header above the message (between it and the older one); empty when none.
        DateHeaderRole = Qt::UserRole + 100,
        OwnRole,
        /// The member's newest delivered message's marker.
        MarkerRole,
        MarkedMessageIdRole,
        /// The sender's name, over the oldest message of a group of another person's messages.
        ShowNameRole,
        /// The sender's avatar, beside the newest message of a group of another person's messages.
        ShowAvatarRole,
        AuthorNameRole,
        AuthorInitialsRole,
        TimeTextRole,
        /// Whether sliding reveals the time (not without a creation time).
        CanSlideRole,
    };
    Q_ENUM(Role)

    QLConversationMessagesModel(ProviderContainer& container, QString channel, QObject* parent = nullptr);
    ~QLConversationMessagesModel() override;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const;

    /// The member whose messages are "own".
    void setMember(ChatUser member);
    /// The "today" of the date headers.
    void setNow(QDateTime now) { m_now = std::move(now); }

Q_SIGNALS:
    void countChanged();

private:
    void allRowsChanged();
    /// The rows `first` to `last` (those that exist) show their neighbours: their derived roles changed.
    void neighboursChanged(int first, int last);

    std::unique_ptr<QLChatMessageListModel> m_source;
    ProviderContainer& m_container;
    ChatUser m_member;
    QDateTime m_now;
    QLocale m_locale = QLocale::system();
};

/// The state of one conversation screen (`QLSecureMessagingView`).
class QLConversationViewState : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QString channel READ channel WRITE setChannel NOTIFY inputsChanged)
    Q_PROPERTY(QString contextString READ contextString WRITE setContextString NOTIFY inputsChanged)
    Q_PROPERTY(QString organizationId READ organizationId WRITE setOrganizationId NOTIFY inputsChanged)
    /// False while the chat is not cached (still being joined): the screen shows only a spinner.
    Q_PROPERTY(bool cached READ cached NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    /// The other participants; 0 while unknown.
    Q_PROPERTY(int peopleCount READ peopleCount NOTIFY changed)
    Q_PROPERTY(bool directoryChat READ directoryChat NOTIFY changed)
    Q_PROPERTY(bool fetchingHistory READ fetchingHistory NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
    Q_PROPERTY(QString typingText READ typingText NOTIFY changed)
    /// The users typing: maps of "id", "initials", "name", "firstName", "lastName", "active".
    Q_PROPERTY(QVariantList typingUsers READ typingUsers NOTIFY changed)
    Q_PROPERTY(QString memberInitials READ memberInitials NOTIFY changed)
    /// The member as the avatar shows them: "id", "firstName", "lastName", "active".
    Q_PROPERTY(QVariantMap member READ member NOTIFY changed)
    Q_PROPERTY(QString memberId READ memberId NOTIFY changed)
    Q_PROPERTY(ql::sm::QLConversationMessagesModel* messages READ messages NOTIFY messagesChanged)
    /// Whether the main window is shown; marking read waits while it is not.
    Q_PROPERTY(bool windowShown READ windowShown WRITE setWindowShown NOTIFY windowShownChanged)

public:
    explicit QLConversationViewState(QObject* parent = nullptr);
    /// A state on `container`; it follows the chat once started (tests and C++ callers).
    QLConversationViewState(ProviderContainer* container, QString channel, QString contextString, QString organizationId,
                            QObject* parent = nullptr);
    ~QLConversationViewState() override;

    void classBegin() override {}
    void componentComplete() override;

    QString channel() const { return m_channel; }
    void setChannel(const QString& channel);
    QString contextString() const { return m_contextString; }
    void setContextString(const QString& contextString);
    QString organizationId() const { return m_organizationId; }
    void setOrganizationId(const QString& organizationId);

    bool cached() const { return m_cached; }
    QString title() const { return m_title; }
    int peopleCount() const { return m_peopleCount; }
    bool directoryChat() const { return m_directoryChat; }
    bool fetchingHistory() const { return m_fetchingHistory; }
    bool closed() const { return m_closed; }
    QString typingText() const { return m_typingText; }
    QVariantList typingUsers() const { return m_typingUsers; }
    QString memberInitials() const { return m_memberInitials; }
    QVariantMap member() const { return m_member; }
    QString memberId() const { return m_memberId; }
    QLConversationMessagesModel* messages() const { return m_messages.get(); }
    bool windowShown() const { return m_windowShown; }
    void setWindowShown(bool shown);

    /// Sends a text through the chat's content state (shown at once, then sent or failed).
    QCoro::Task<void> sendMessage(QString text);
    /// A tapped or long-pressed message: the failed-message sheet for a failed one.
    Q_INVOKABLE void tapMessage(int row);
    /// The oldest message was reached: the next page of history.
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void openDetails();
    Q_INVOKABLE void openDirectory();

    /// Starts following the chat (QML: once its properties are set).
    void start();

Q_SIGNALS:
    void inputsChanged();
    void changed();
    void messagesChanged();
    void windowShownChanged();

private:
    void refresh();
    Ref ref() const;

    ProviderContainer* m_container = nullptr;
    QString m_channel;
    QString m_contextString;
    QString m_organizationId;
    bool m_started = false;
    bool m_cached = false;
    QString m_title;
    int m_peopleCount = 0;
    bool m_directoryChat = false;
    bool m_fetchingHistory = false;
    bool m_closed = false;
    QString m_typingText;
    QVariantList m_typingUsers;
    QString m_memberInitials;
    QVariantMap m_member;
    QString m_memberId;
    bool m_windowShown = true;
    bool m_opened = false;
    bool m_loadingMore = false;
    std::unique_ptr<QLConversationMessagesModel> m_messages;
    std::unique_ptr<QLMarkReadEffect> m_markRead;
    std::vector<Subscription> m_subscriptions;
};

} // namespace ql::sm
