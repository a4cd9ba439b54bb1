/*
 * Keeps four pieces of live state about chats: who takes part, a contact's away status, a chat's
 * name and whether a chat was closed. Participants and away status begin as loading and are filled
 * by a spawned build, which reads the cache and turns to the messaging facade when that is not
 * enough. Name and closed flag are worked out from the cache while the object is constructed.
 * Later events change these states through their onReceive and set methods. The factories record
 * their keys in one shared registry, which the invalidate functions at the end use to discard the
 * states.
 */
#include "ql_secure_messaging/state/ql_participants_state.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/extensions/ql_chat_display.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

/// The keys made so far, so that the families can be discarded whole, and the chats seen closed.
struct ParticipantsStateKeys {
    QSet<QString> users;
    QSet<QString> away;
    QSet<QString> names;
    // Channels for which a closed state object was made, whatever its value; needed just for
    // invalidation.
    QSet<QString> closed;
    // Channels actually marked closed. The mark lives here and not in the state object, so it
    // outlasts that object being rebuilt.
    QSet<QString> closedChannels;
};

const Provider<std::shared_ptr<ParticipantsStateKeys>> participantsStateKeysProvider("participantsStateKeysProvider", [](Ref&) {
    return std::make_shared<ParticipantsStateKeys>();
});

// Takes the state by value so that the coroutine owns a share of it. The builds publish a failure
// and also throw it for callers that await them; here nobody awaits the result, so the exception
// ends here.
template<typename N>
QCoro::Task<void> runParticipantsBuild(std::shared_ptr<N> state)
{
    try {
        co_await state->build();
    } catch (...) {
        // Published as the error state.
    }
}

// Stands in for an invited id whose contact is not cached: inactive and without a name, so the
// person still has an entry in the list.
ChatUser unknownParticipant(const QString& id)
{
    ChatUser user;
    user.id = id;
    user.firstName = QString();
    user.lastName = QString();
    user.metadata.isActive = false;
    return user;
}

} // namespace

// Participants

const NotifierProviderFamily<QLSecureMessagingUsersState, QString>
    QLSecureMessagingUsersStateFamily("qLSecureMessagingUsersStateProvider", [](Ref& ref, const QString& channel) {
        ref.read(participantsStateKeysProvider)->users.insert(channel);
        auto state = std::make_shared<QLSecureMessagingUsersState>(ref, channel);
        // Started here and not in the constructor, because build calls shared_from_this, which
        // works only once a shared_ptr owns the object.
        spawn(runParticipantsBuild(state));
        return state;
    });

QLSecureMessagingUsersState::QLSecureMessagingUsersState(Ref ref, QString channel)
    : Notifier(AsyncValue<ChatUserSet>::loading()), m_ref(std::move(ref)), m_channel(std::move(channel))
{
}

// An uncached conversation gives an empty list, not an error. Otherwise the invited contact ids
// are the source, and the list is published without the signed-in member.
QCoro::Task<ChatUserSet> QLSecureMessagingUsersState::build()
{
    const auto self = shared_from_this();
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    std::shared_ptr<QLConversation> cached = cache->getConversationByChannel(m_channel);
    if (!cached) {
        setStateRemovingCurrentUser({});
        co_return ChatUserSet {};
    }
    // Works on a copy, so the answer of a join below replaces this value and leaves the cached
    // object alone.
    QLConversation conversation = *cached;
    try {
        // Without invited ids there is nobody to list, so the chat is joined to obtain a
        // conversation from the service.
        if (conversation.dto.invitedContactIds.isEmpty()) {
            const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
            conversation = (co_await facade->joinChat(conversation.dto.channelName, conversation.dto.contextString)).conversation;
        }
    } catch (...) {
        if (mounted())
            setState(AsyncValue<ChatUserSet>::error(std::current_exception()));
        // Thrown on after being published, so that a caller awaiting build learns of the failure
        // too.
        throw;
    }
    ChatUserSet users;
    for (const qint64 id : std::as_const(conversation.dto.invitedContactIds)) {
        const QString text = QString::number(id);
        const std::optional<rest::QLContact> contact = cache->getContactById(text);
        users.append(contact ? userUiType(*contact) : unknownParticipant(text));
    }
    setStateRemovingCurrentUser(users);
    // Returns the filtered list rather than `users`, which may still contain the member and
    // duplicates.
    co_return currentParticipants();
}

// The one way a participant list gets published, so the member and duplicates are filtered in a
// single place. With member 5, the users 5, 7, 7, 9 become 7, 9, and the first of two equal users
// keeps its position.
void QLSecureMessagingUsersState::setStateRemovingCurrentUser(const ChatUserSet& users)
{
    const QString me = m_ref.read(qlChatUserProvider).id;
    ChatUserSet next;
    for (const ChatUser& user : users) {
        if (user.id != me && !next.contains(user))
            next.append(user);
    }
    // Remembered even when the state is no longer mounted, so currentParticipants can still answer
    // for a coroutine that is finishing.
    m_lastValue = next;
    if (mounted())
        setState(AsyncValue<ChatUserSet>::data(std::move(next)));
}

// Tries the published value, then the last known list, then rethrows the error. A later error thus
// does not hide a list that was known, and a state still loading with no list yet counts as empty.
ChatUserSet QLSecureMessagingUsersState::currentParticipants() const
{
    if (const ChatUserSet* value = state().valueOrNull())
        return *value;
    if (m_lastValue)
        return *m_lastValue;
    if (state().hasError())
        std::rethrow_exception(state().error());
    return {};
}

// Unlike build, which uses a placeholder, this asks the service for an uncached contact, and a
// failure there passes to the caller.
QCoro::Task<ChatUser> QLSecureMessagingUsersState::participantOf(QString contactId)
{
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    if (const std::optional<rest::QLContact> contact = cache->getContactById(contactId))
        co_return userUiType(*contact);
    const std::shared_ptr<QLSecureMessaging> facade = m_ref.read(qlSecureMessagingProvider);
    co_return userUiType(co_await facade->getChatContactDetail(contactId));
}

QCoro::Task<void> QLSecureMessagingUsersState::onReceiveInviteMessage(QLMessage message)
{
    const auto self = shared_from_this();
    // Stored before any lookup, so a failing lookup does not lose the message itself.
    co_await m_ref.read(qlSecureMessagingCacheProvider)->saveMessage(message);
    ChatUserSet added;
    for (const qint64 id : message.payload.newToChatIds.value_or(QList<qint64> {}))
        added.append(co_await participantOf(QString::number(id)));
    // The current list is read after the lookups, so changes made while they were suspended are
    // kept. If one lookup throws, none of the invited people is added.
    setStateRemovingCurrentUser(currentParticipants() + added);
}

QCoro::Task<void> QLSecureMessagingUsersState::onReceiveJoinMessage(QLMessage message)
{
    const auto self = shared_from_this();
    co_await m_ref.read(qlSecureMessagingCacheProvider)->saveMessage(message);
    const QString sender = message.payload.contactId;
    // The member's own join, or an account without an organisation, changes nothing beyond the
    // stored message.
    if (sender == m_ref.read(qlChatUserProvider).id
        || m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId.isEmpty())
        co_return;
    const ChatUser joined = co_await participantOf(sender);
    // Someone already listed may join again; the duplicate is dropped when the list is published.
    setStateRemovingCurrentUser(currentParticipants() << joined);
}

QCoro::Task<void> QLSecureMessagingUsersState::onReceiveLeaveMessage(QLMessage message)
{
    const auto self = shared_from_this();
    co_await m_ref.read(qlSecureMessagingCacheProvider)->saveMessage(message);
    // With no list known there is nobody to remove. Going on would publish an empty list over a
    // loading state, or rethrow the error of a failed build.
    if (!state().hasValue() && !m_lastValue)
        co_return;
    ChatUserSet current = currentParticipants();
    current.removeIf([&message](const ChatUser& user) { return user.id == message.payload.contactId; });
    setStateRemovingCurrentUser(current);
}

// Away status

const NotifierProviderFamily<QLSMUserAwayState, QString>
    QLSMUserAwayStateFamily("qLSMUserAwayStateProvider", [](Ref& ref, const QString& contactId) {
        ref.read(participantsStateKeysProvider)->away.insert(contactId);
        auto state = std::make_shared<QLSMUserAwayState>(ref, contactId);
        spawn(runParticipantsBuild(state));
        return state;
    });

QLSMUserAwayState::QLSMUserAwayState(Ref ref, QString contactId)
    : Notifier(AsyncValue<QLAwayStatus>::loading()), m_ref(std::move(ref)), m_contactId(std::move(contactId))
{
}

// Reads the cached contact first and asks the service only when there is none. The result is
// published just while the state is still loading, so a slow lookup cannot overwrite a status that
// arrived in between.
QCoro::Task<QLAwayStatus> QLSMUserAwayState::build()
{
    const auto self = shared_from_this();
    std::optional<rest::QLContact> contact = m_ref.read(qlSecureMessagingCacheProvider)->getContactById(m_contactId);
    try {
        if (!contact)
            contact = co_await m_ref.read(qlSecureMessagingProvider)->getChatContactDetail(m_contactId);
    } catch (...) {
        // A failed lookup must not replace a status set directly in the meantime either.
        if (mounted() && state().isLoading())
            setState(AsyncValue<QLAwayStatus>::error(std::current_exception()));
        throw;
    }
    const QLAwayStatus status {contact->awayEnabled, contact->awayMessage};
    // A value set directly meanwhile is newer than the contact read here.
    if (mounted() && state().isLoading())
        setState(AsyncValue<QLAwayStatus>::data(status));
    // This is the status read from the contact, even where a newer one was set directly and stays
    // published.
    co_return status;
}

// Ends the loading phase, which is what makes a build still running keep its result to itself.
void QLSMUserAwayState::setStatus(QLAwayStatus status)
{
    if (mounted())
        setState(AsyncValue<QLAwayStatus>::data(std::move(status)));
}

// Chat name

const NotifierProviderFamily<QLChatNameState, QString>
    QLChatNameStateFamily("qLChatNameStateProvider", [](Ref& ref, const QString& channel) {
        ref.read(participantsStateKeysProvider)->names.insert(channel);
        return std::make_shared<QLChatNameState>(ref, channel);
    });

// The base class needs its first value before any member exists, so build is given the ref and
// channel as arguments.
QLChatNameState::QLChatNameState(Ref ref, QString channel) : Notifier(build(ref, channel)) {}

QString QLChatNameState::build(const Ref& ref, const QString& channel)
{
    if (const auto conversation = ref.read(qlSecureMessagingCacheProvider)->getConversationByChannel(channel))
        return conversation->dto.channelName;
    rest::Log::i(logTag(), u"Chat object built with null.. will return blank."_s);
    return {};
}

// Changes the published name alone; the cached conversation is not written here.
void QLChatNameState::setName(QString name)
{
    setState(std::move(name));
}

// Closed chats

const NotifierProviderFamily<QlConversationHasBeenClosedState, QString>
    QlConversationHasBeenClosedStateFamily("qlConversationHasBeenClosedStateProvider", [](Ref& ref, const QString& channel) {
        ref.read(participantsStateKeysProvider)->closed.insert(channel);
        return std::make_shared<QlConversationHasBeenClosedState>(ref, channel);
    });

// The base class is initialised first, so build sees ref and channel before they are moved into
// the members.
QlConversationHasBeenClosedState::QlConversationHasBeenClosedState(Ref ref, QString channel)
    : Notifier(build(ref, channel)), m_ref(std::move(ref)), m_channel(std::move(channel))
{
}

bool QlConversationHasBeenClosedState::build(const Ref& ref, const QString& channel)
{
    // The mark is checked before the cache, because the cached conversation may not have its own
    // flag set yet.
    if (ref.read(participantsStateKeysProvider)->closedChannels.contains(channel))
        return true;
    const auto conversation = ref.read(qlSecureMessagingCacheProvider)->getConversationByChannel(channel);
    return conversation && conversation->hasBeenClosed;
}

void QlConversationHasBeenClosedState::setHasBeenClosed()
{
    // Recorded in the registry as well as published, so a state rebuilt later for this channel
    // starts out closed. Nothing here turns the flag back to false for a single channel.
    m_ref.read(participantsStateKeysProvider)->closedChannels.insert(m_channel);
    setState(true);
}

void invalidateParticipantsStates(const Ref& ref)
{
    // Takes the keys out first, so states made again meanwhile are registered anew and not lost.
    for (const QString& key : std::exchange(ref.read(participantsStateKeysProvider)->users, {}))
        ref.invalidate(QLSecureMessagingUsersStateFamily(key));
}

// Discards all four kinds of state, the participant lists through the function above.
void invalidateParticipantsAwayNameClosedStates(const Ref& ref)
{
    const std::shared_ptr<ParticipantsStateKeys> keys = ref.read(participantsStateKeysProvider);
    invalidateParticipantsStates(ref);
    for (const QString& key : std::exchange(keys->away, {}))
        ref.invalidate(QLSMUserAwayStateFamily(key));
    for (const QString& key : std::exchange(keys->names, {}))
        ref.invalidate(QLChatNameStateFamily(key));
    for (const QString& key : std::exchange(keys->closed, {}))
        ref.invalidate(QlConversationHasBeenClosedStateFamily(key));
    // Dropping the marks as well lets a closed state made later take its answer from the cached
    // conversation again.
    keys->closedChannels.clear();
}

} // namespace ql::sm
