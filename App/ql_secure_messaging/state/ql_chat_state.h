#pragma once

// The app-wide chat state the chat screens and the engine's handlers watch: the chat list, every unread
// message id (whose first build is the chat start-up), one chat's unread ids, connectivity, a chat's last
// message time and the contacts the directory offers. All live as long as the container; the facade's
// sign-out empties the chat list and invalidates the rest.

#include "kernel/async/single_flight.h"
#include "kernel/providers/async_value.h"
#include "kernel/providers/provider.h"
#include "ql_rest_api/models/database/ql_contact.h"
#include "ql_rest_api/models/responses/ql_chat_dto.h"
#include "ql_secure_messaging/models/ql_conversation.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <set>

namespace ql {
class ProviderContainer;
}

namespace ql::sm {

/// A failure of the connection itself: no network, or the request never reached the server.
bool isConnectionFailure(const std::exception_ptr& failure);

/// The chat list's segments: directory chats, incident chats, video and audio calls.
enum class ChatSegments { chats, incidents, calls };
using ChatSegmentSet = std::set<ChatSegments>;

/// The chat types a segment set shows (calls, then incidents, then chats).
QList<rest::QLChatType> chatTypesOf(const ChatSegmentSet& segments);

/// The member's chats: fetched once when online (three attempts), then kept and filtered by the
/// selected segments. Rebuilt when connectivity changes, which fetches again only when nothing is shown.
class QLChatListContentState : public Notifier<AsyncValue<QList<QLConversation>>>,
                               public std::enable_shared_from_this<QLChatListContentState> {
public:
    static QString logTag() { return QStringLiteral("QLChatListContentState"); }

    explicit QLChatListContentState(Ref ref);

    /// Runs the build (the provider starts it; a connectivity change runs it again).
    QCoro::Task<QList<QLConversation>> build();
    /// The current build's list once it is done (its failure rethrown), else the published list.
    QCoro::Task<QList<QLConversation>> future();

    /// Records the segments and publishes the unfiltered chats of their types; while the fetch runs
    /// only records them and gives an empty list.
    QList<QLConversation> filterFor(ChatSegmentSet segments);
    /// A chat not listed yet (by channel and by context string) goes first; otherwise nothing.
    void addChat(QLConversation conversation);
    /// Sorts the published list by last message time, newest first, chats without one last.
    void reorder();
    /// Newest last message first (0 for none); true when `a` goes before `b`.
    bool sortByLastMessageTimestamp(const QLConversation& a, const QLConversation& b) const;
    /// Fetches every chat again (no retry) and filters.
    QCoro::Task<void> refresh();
    /// Removes the chat from the published and the unfiltered list.
    void leaveChat(const QLConversation& conversation);
    /// Empties the list and invalidates the provider, so its next build fetches again.
    void logout();

    const ChatSegmentSet& selectedSegments() const { return m_segments; }
    const QList<QLConversation>& unfiltered() const { return m_all; }

private:
    QCoro::Task<QList<QLConversation>> runBuild();
    void publish(AsyncValue<QList<QLConversation>> next);
    std::optional<QList<QLConversation>> publishedList() const;

    Ref m_ref;
    QList<QLConversation> m_all;
    ChatSegmentSet m_segments {ChatSegments::chats};
    bool m_fetching = false;
    std::optional<QList<QLConversation>> m_published;
    SingleFlight<QList<QLConversation>> m_building;
};

extern const NotifierProvider<QLChatListContentState> qLChatListContentStateProvider;

/// Every unread chat message id. Its build is the chat start-up after sign-in: device registration when
/// needed, contacts, chats, away history, organisation switches, then the server's unread state.
class QLAllUnreadMessageState : public Notifier<AsyncValue<QSet<QString>>>,
                                public std::enable_shared_from_this<QLAllUnreadMessageState> {
public:
    static QString logTag() { return QStringLiteral("QLAllUnreadMessageState"); }

    explicit QLAllUnreadMessageState(Ref ref);

    QCoro::Task<QSet<QString>> build();
    /// The current build's set once it is done (its failure rethrown).
    QCoro::Task<QSet<QString>> future();

    /// POST "/chats/me" for the chats (in order); the answer becomes the per-chat records.
    QCoro::Task<QList<rest::QLUnreadMessageDto>> getAllUnreadMessages(QStringList contextStrings);
    /// A received message counts as unread unless the member already has a receipt of it.
    QCoro::Task<void> setNewEnvelope(QString channel, QString messageId);
    /// As `setNewEnvelope` for each, published once.
    QCoro::Task<void> setNewEnvelopes(QString channel, QStringList messageIds);
    /// Marks the ids read in their chat and in the whole set.
    void removeUnreadFromChannel(const QString& contextString, const QSet<QString>& messageIds);

    const QList<rest::QLUnreadMessageDto>& records() const { return m_records; }
    const QSet<QString>& allUnread() const { return m_all; }

private:
    QCoro::Task<QSet<QString>> runBuild();
    QCoro::Task<QSet<QString>> runAndKeep();
    void publish(AsyncValue<QSet<QString>> next);

    Ref m_ref;
    QList<rest::QLUnreadMessageDto> m_records;
    QSet<QString> m_all;
    // The last build's outcome: an offline start-up publishes an error yet completes with an empty set.
    std::optional<QSet<QString>> m_result;
    std::exception_ptr m_failure;
    SingleFlight<QSet<QString>> m_building;
};

extern const NotifierProvider<QLAllUnreadMessageState> qLAllUnreadMessageStateProvider;

/// The unread ids of one chat (keyed by context string), for its badge.
class QLUnreadMessageState : public Notifier<AsyncValue<QSet<QString>>>,
                             public std::enable_shared_from_this<QLUnreadMessageState> {
public:
    QLUnreadMessageState(Ref ref, QString contextString);

    QCoro::Task<QSet<QString>> build();
    /// Adds an id unless the member's own receipt of it says it was read.
    QCoro::Task<void> addId(QString messageId);
    /// As `addId` for each, published once.
    QCoro::Task<void> addIds(QStringList messageIds);

private:
    void publish(AsyncValue<QSet<QString>> next);

    Ref m_ref;
    QString m_contextString;
};

extern const NotifierProviderFamily<QLUnreadMessageState, QString> QLUnreadMessageStateFamily;

/// Whether the device has a network connection: not when the kinds name "none"; an unknown kind
/// counts as connected. Publishes only changes.
class QLConnectivityState : public Notifier<AsyncValue<bool>> {
public:
    explicit QLConnectivityState(Ref ref);

    static bool isConnected(const QStringList& kinds);

private:
    std::shared_ptr<void> m_subscription;
};

extern const NotifierProvider<QLConnectivityState> qLConnectivityStateProvider;

/// The time of a chat's last message (keyed by channel); it also orders the chat list.
class QLChatLastMessageTimestampState : public Notifier<std::optional<QDateTime>> {
public:
    QLChatLastMessageTimestampState(Ref ref, QString channel);

    /// From the chat's timetoken, else from the cache's messages.
    static std::optional<QDateTime> build(const Ref& ref, const QString& channel);
    /// Keeps the later of the message's time and the published one, reorders the chat list and starts
    /// storing the conversation.
    void updateLastTimestamp(const QLMessage& message);

private:
    Ref m_ref;
    QString m_channel;
    /// Storing the conversation is queued for the end of the event-loop turn.
    std::shared_ptr<bool> m_storePending = std::make_shared<bool>(false);
};

extern const NotifierProviderFamily<QLChatLastMessageTimestampState, QString> QLChatLastMessageTimestampStateFamily;

/// The contacts offered when people are added to a chat (keyed by its channel; empty text while a
/// chat is being made): never the member, the chat's participants or inactive contacts.
class QLDirectoryChatSearchState : public Notifier<AsyncValue<QList<rest::QLContact>>>,
                                   public std::enable_shared_from_this<QLDirectoryChatSearchState> {
public:
    QLDirectoryChatSearchState(Ref ref, QString channel);

    QList<rest::QLContact> build();
    QCoro::Task<void> searchWithTerm(QString term);
    /// The list without the member, the participants and inactive contacts, in its order. Ids are
    /// compared as integers when both are decimal, else as text.
    QList<rest::QLContact> removeExistingUsersInChat(QList<rest::QLContact> contacts) const;

private:
    Ref m_ref;
    QString m_channel;
};

extern const NotifierProviderFamily<QLDirectoryChatSearchState, QString> QLDirectoryChatSearchStateFamily;

/// Empties the chat list and invalidates the other chat states, in the sign-out's order.
void invalidateChatStates(const Ref& ref);

/// The chat start-up for the signed-in member when the organisation's settings have secure chat on:
/// builds the all-unread state (once per sign-in; sign-out invalidates it). Nothing when nobody is
/// signed in or chat is off.
void startChatForSignedInMember(ProviderContainer& container, std::optional<bool> enableSecureChat);

} // namespace ql::sm
