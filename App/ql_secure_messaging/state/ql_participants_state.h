#pragma once

// Per-chat and per-contact states the chat screens watch: a chat's participants (never the member), a
// contact's away status, a chat's display name and whether an incident chat was closed.

#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_secure_messaging/models/ql_chat_user.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace ql::sm {

using ChatUserSet = QList<ChatUser>; // ordered, one user per distinct record

/// The participants of one chat other than the member (keyed by channel; empty text for a chat not
/// created yet). Every handler stores its message first, then builds on the value published last.
class QLSecureMessagingUsersState : public Notifier<AsyncValue<ChatUserSet>>,
                                    public std::enable_shared_from_this<QLSecureMessagingUsersState> {
public:
    QLSecureMessagingUsersState(Ref ref, QString channel);

    /// The cached chat's invited contacts (a chat without any is joined first); none without a chat.
    QCoro::Task<ChatUserSet> build();
    /// Stores the invitation, then adds the contacts new to the chat (cached, else fetched).
    QCoro::Task<void> onReceiveInviteMessage(QLMessage message);
    /// Stores the join, then adds its sender (not the member; not while no organisation is set).
    QCoro::Task<void> onReceiveJoinMessage(QLMessage message);
    /// Stores the departure, then removes its sender.
    QCoro::Task<void> onReceiveLeaveMessage(QLMessage message);
    /// Publishes `users` in order, without duplicates and without the member.
    void setStateRemovingCurrentUser(const ChatUserSet& users);

private:
    /// The value, else the one held before loading or failing; rethrows a failure without one.
    ChatUserSet currentParticipants() const;
    QCoro::Task<ChatUser> participantOf(QString contactId);

    Ref m_ref;
    QString m_channel;
    std::optional<ChatUserSet> m_lastValue;
};

extern const NotifierProviderFamily<QLSecureMessagingUsersState, QString> QLSecureMessagingUsersStateFamily;

/// Whether a contact is away, and its away message.
struct QLAwayStatus {
    bool enabled = false;
    std::optional<QString> message;
    friend bool operator==(const QLAwayStatus&, const QLAwayStatus&) = default;
};

/// A contact's away status (keyed by contact id): from the cached contact, else the fetched one.
class QLSMUserAwayState : public Notifier<AsyncValue<QLAwayStatus>>, public std::enable_shared_from_this<QLSMUserAwayState> {
public:
    QLSMUserAwayState(Ref ref, QString contactId);

    QCoro::Task<QLAwayStatus> build();
    /// Sets the value directly (the replay of the organisation's away messages).
    void setStatus(QLAwayStatus status);

private:
    Ref m_ref;
    QString m_contactId;
};

extern const NotifierProviderFamily<QLSMUserAwayState, QString> QLSMUserAwayStateFamily;

/// A chat's display name (keyed by channel): the cached chat's name, empty text without one.
class QLChatNameState : public Notifier<QString> {
public:
    static QString logTag() { return QStringLiteral("QLChatNameState"); }

    QLChatNameState(Ref ref, QString channel);

    static QString build(const Ref& ref, const QString& channel);
    /// A name change of the chat.
    void setName(QString name);
};

extern const NotifierProviderFamily<QLChatNameState, QString> QLChatNameStateFamily;

/// Whether an incident chat was closed (keyed by channel). Once set it stays set until sign-out, also
/// when the state is built again.
class QlConversationHasBeenClosedState : public Notifier<bool> {
public:
    QlConversationHasBeenClosedState(Ref ref, QString channel);

    static bool build(const Ref& ref, const QString& channel);
    void setHasBeenClosed();

private:
    Ref m_ref;
    QString m_channel;
};

extern const NotifierProviderFamily<QlConversationHasBeenClosedState, QString> QlConversationHasBeenClosedStateFamily;

/// Discards every participants state (after the chats were reloaded).
void invalidateParticipantsStates(const Ref& ref);
/// Discards every state of this file and forgets the closed chats (sign-out).
void invalidateParticipantsAwayNameClosedStates(const Ref& ref);

} // namespace ql::sm
