/*
 * Connects the secure chats to PubNub: it subscribes to an organisation channel, to two channels
 * per chat and to push channels, and publishes texts, receipts, typing flags, away status and
 * notifications. Chat envelopes pass through one queue to handlers that decrypt them, check their
 * sender, save them in the messaging cache and then tell the chat state. The operations are
 * coroutines that copy the shared flag m_alive before they suspend and test it after resuming, so
 * work begun before endSession() or destruction stops there. Push registrations take turns through
 * pushTurn(), and m_subscriptions keeps a chat from being subscribed twice.
 */
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"

#include "kernel/async/spawn.h"
#include "kernel/providers/provider_container.h"
#include "platform/push/installation_push_client.h"
#include "ql_logging/log.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/crypto/ql_sealed_payload.h"
#include "ql_secure_messaging/models/ql_push_payload.h"
#include "ql_secure_messaging/pubsub/ql_pubsub_providers.h"
#include "ql_secure_messaging/ql_chat_session_parts.h"
#include "ql_secure_messaging/ql_chat_user_provider.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/state/ql_chat_state_bridge.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTimer>

#include <vector>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// These small wrappers put the service's log tag on each entry, so that the code below passes just
// the text.
void logD(const QString& text)
{
    rest::Log::d(QLPubNubService::logTag(), text);
}

void logI(const QString& text)
{
    rest::Log::i(QLPubNubService::logTag(), text);
}

void logW(const QString& text)
{
    rest::Log::w(QLPubNubService::logTag(), text);
}

// Takes an exception_ptr because much of the code here keeps a failure past its catch block and
// logs it later: C++ does not allow co_await inside a handler.
void logE(const QString& text, std::exception_ptr error)
{
    rest::Log::e(QLPubNubService::logTag(), text, std::move(error));
}

/// "<ms>ms. <local date-time>" of a publish time.
QString publishedAt(std::optional<qint64> createdAt)
{
    // A missing time counts as 0 and so prints as the start of 1970. In a UTC time zone, 1500
    // gives "1500ms. 1970-01-01T00:00:01.500".
    const qint64 ms = createdAt.value_or(0);
    return QString::number(ms) + u"ms. "_s + QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(Qt::ISODateWithMs);
}

QString messageTypeName(QLPubNubMessageType type)
{
    // No default case, so a compiler that checks enum switches can point out a new type that has
    // no name here. A value outside the enum falls through to the empty string.
    switch (type) {
    case QLPubNubMessageType::time:
        return u"time"_s;
    case QLPubNubMessageType::join:
        return u"join"_s;
    case QLPubNubMessageType::text:
        return u"text"_s;
    case QLPubNubMessageType::leave:
        return u"leave"_s;
    case QLPubNubMessageType::attachment:
        return u"attachment"_s;
    case QLPubNubMessageType::chatInvitation:
        return u"chatInvitation"_s;
    case QLPubNubMessageType::nameChange:
        return u"nameChange"_s;
    case QLPubNubMessageType::awayMessage:
        return u"awayMessage"_s;
    }
    return {};
}

void logMissingInvitationPart(const std::optional<QString>& contextString, const std::optional<QString>& title)
{
    // An absent part is printed as null, which keeps it apart from a part that arrived as an empty
    // string.
    const QString none = u"null"_s;
    logD(u"contextString: "_s + contextString.value_or(none) + u" titleOfChat: "_s + title.value_or(none));
}

json::Json envelopeJson(const QMap<QString, QString>& sealed)
{
    json::Json out = json::Json::object();
    // QMap::value gives an empty string for a missing key, so both fields are present in the
    // published object whatever the map holds.
    out["ciphertext"] = sealed.value(u"ciphertext"_s).toStdString();
    out["nonce"] = sealed.value(u"nonce"_s).toStdString();
    return out;
}

bool isNotConnected(const std::exception_ptr& error)
{
    // Rethrowing is how the type behind an exception_ptr is found out. The pointer must not be
    // null, so the caller tests envelope.error first.
    try {
        std::rethrow_exception(error);
    } catch (const QLPubSubException& failure) {
        return failure.isTransport();
    } catch (...) {
        return false;
    }
}

} // namespace

bool QLPubNubService::movesLastMessageTime(QLPubNubMessageType type)
{
    // Decides whether a handled message becomes the chat's last activity. A text or a join moves
    // the time, while a rename is saved and shown without moving it. A new type has to be placed
    // on one side or the other.
    switch (type) {
    case QLPubNubMessageType::join:
    case QLPubNubMessageType::text:
    case QLPubNubMessageType::leave:
    case QLPubNubMessageType::chatInvitation:
        return true;
    case QLPubNubMessageType::nameChange:
    case QLPubNubMessageType::time:
    case QLPubNubMessageType::attachment:
    case QLPubNubMessageType::awayMessage:
        return false;
    }
    return false;
}

QLMessage QLPubNubService::receivedMessage(QLPubNubMessage record, qint64 timetoken, QString channel)
{
    // The creation time comes from the service's timetoken and not from the local clock. The state
    // is delivered from the start, because a message that was received has already passed through
    // the service.
    return QLMessage {std::move(record), Timetoken::toCreatedAt(timetoken), QLPubNubMessageState::delivered, std::move(channel)};
}

// The service sees the chat state as a QLPubSubChatState and reads it through this provider where
// it is needed. Which object stands behind it is decided here, by the bridge.
const Provider<std::shared_ptr<QLPubSubChatState>> qlPubSubChatStateProvider("qlPubSubChatStateProvider",
                                                                             [](Ref& ref) -> std::shared_ptr<QLPubSubChatState> {
                                                                                 return makeChatStateBridge(ref);
                                                                             });

const Provider<std::shared_ptr<QLPubNubService>> qlPubNubServiceProvider("qlPubNubServiceProvider", [](Ref& ref) {
    return std::make_shared<QLPubNubService>(ref);
});

// Opens no connection. Subscriptions begin with subscribe(), subscribeAll() or a joined chat.
QLPubNubService::QLPubNubService(Ref ref) : m_ref(std::move(ref)) {}

// Suspended coroutines and waiting callbacks can outlive the service. They share ownership of the
// flag or watch it through a weak pointer, so they can still read it after the members are gone
// and return without touching them.
QLPubNubService::~QLPubNubService()
{
    *m_alive = false;
}

// Subscribing

QCoro::Task<void> QLPubNubService::subscribeAll()
{
    // A copy, because m_alive itself may be replaced by endSession() or destroyed with the service
    // during the wait. After a co_await, test this copy before using any member; the same pattern
    // runs through the whole class.
    const std::shared_ptr<bool> alive = m_alive;
    co_await subscribeOrgChannel();
    if (!*alive)
        co_return;
    // The cached chats are subscribed side by side, with the flag that makes each one catch up on
    // missed messages. Refused chats are left out, since the service would only refuse them again.
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    for (const auto& conversation : cache->conversations()) {
        if (!m_refusedChats.contains(conversation->dto.channel))
            spawn(subscribeChatChannel(conversation->dto.channel, true));
    }
    // Push channels are listened to again only if a registration has succeeded in this session.
    // The list is built anew from the cache, so mutes changed in the meantime count.
    if (m_pushRegistered)
        listenToPushChannels(unmutedPushChannels());
}

// Unlike endSession(), this leaves m_alive, m_pushRegistered and m_refusedChats as they are, so
// operations under way go on, queued envelopes are still handled, and subscribeAll() can restore
// the subscriptions later.
void QLPubNubService::unsubscribeAll()
{
    try {
        m_ref.read(qlPubNubProvider)->unsubscribeAll();
    } catch (...) {
        logE(u"unsubscribeAll"_s, std::current_exception());
    }
    // Cleared even when the client has thrown. An entry left here would make the next
    // subscribeChatChannel() for that chat return without doing anything.
    m_subscriptions.clear();
    m_pushSubscription.reset();
    m_pushChannels.clear();
}

// The order matters: the old flag goes down before the clients are closed, so an operation woken
// by its aborted request already sees that its session is over and leaves the state of the next
// one alone.
void QLPubNubService::endSession()
{
    // Every operation of the ended session (a catch-up, a handler, a publish) stops at its next
    // resumption; those of the next session get a fresh flag.
    *m_alive = false;
    // A new object and not the old one set back to true: operations of the ended session hold the
    // old object and must go on reading false.
    m_alive = std::make_shared<bool>(true);
    // Its clients send nothing more: requests under way are aborted and not retried.
    for (const Provider<std::shared_ptr<QLPubSubClient>>* client : {&qlPubNubProvider, &qlDevPubNubProvider}) {
        // The existence test keeps sign-out from building a client just to close it. The catch is
        // inside the loop, so a failure with one client does not keep the other from being closed.
        try {
            if (m_ref.exists(*client))
                m_ref.read(*client)->close();
        } catch (...) {
            // A client that could not be built sends nothing either.
        }
    }
    // Paused before the map is cleared, because dropping the entry may not destroy the
    // subscription: a chat that is still catching up holds its own pointer to it.
    for (const auto& subscription : std::as_const(m_subscriptions))
        subscription->pause();
    if (m_pushSubscription)
        m_pushSubscription->pause();
    m_subscriptions.clear();
    m_pushSubscription.reset();
    m_pushChannels.clear();
    m_pendingChatEnvelopes.clear();
    // Receipts waiting for a read-back are the ended session's: they go nowhere.
    finishReadBacks();
    m_pushRegistered = false;
    m_refusedChats.clear();
    // The next session starts from "not typing": a first call with false publishes nothing, and a
    // first call with true is sent.
    m_lastTypingSent = false;
    m_typingInFlight.reset();
}

// Returns the channel name only when this call made the subscription. An unknown channel, one
// already subscribed and a failure all give nullopt, so subscribe() adds the organisation channel
// to its push registration only when it is newly subscribed.
QCoro::Task<std::optional<QString>> QLPubNubService::subscribeOrgChannel()
{
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::shared_ptr<QLPubSubClient> client = m_ref.read(qlPubNubProvider);
    const auto& device = cache->device();
    const QString channel = device && device->pubNub ? device->pubNub->channel : QString();
    if (channel.isEmpty() || m_subscriptions.contains(channel))
        co_return std::nullopt;
    try {
        // The time at which the app was paused is passed as the start, so that invitations and
        // away changes published during the pause are asked for too. Chat channels use catchUp()
        // for this instead.
        const qint64 start = cache->appPausedTime();
        logD(u"Subscibing to org channel "_s + channel);
        QStringList names;
        names.append(channel);
        std::shared_ptr<QLPubSubSubscription> subscription = client->subscribe(names, start);
        subscription->listen([this](const QLPubSubEnvelope& envelope) { onOrganizationEnvelope(envelope); });
        subscription->onRefused([channel](const QStringList&) {
            logW(u"The organisation channel "_s + channel + u" was refused: invitations and away status stop"_s);
        });
        m_subscriptions.insert(channel, subscription);
        co_return channel;
    } catch (...) {
        logE(u"subscribeOrgChannel"_s, std::current_exception());
    }
    co_return std::nullopt;
}

void QLPubNubService::onOrganizationEnvelope(const QLPubSubEnvelope& envelope)
{
    // The handler takes its envelope by value, so the copy lives in the coroutine and stays valid
    // after this callback, and the reference it was given, have ended.
    spawn(handleOrganizationEnvelope(envelope));
}

QCoro::Task<void> QLPubNubService::handleOrganizationEnvelope(QLPubSubEnvelope envelope)
{
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QLPubNubMessage> read;
    try {
        // Both kinds of record handled below arrive encrypted. One that cannot be decrypted is
        // dropped here without a log entry.
        read = co_await decryptMessage(envelope.message, envelope.message.channel);
    } catch (...) {
        co_return;
    }
    if (!*alive)
        co_return;
    const QLPubNubMessage record = *std::move(read);
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const auto state = m_ref.read(qlPubSubChatStateProvider);
    if (record.type == QLPubNubMessageType::awayMessage) {
        // Without this check a member could change another member's away status by putting a
        // foreign contactId into the record.
        if (!fromItsSender(wireValue(record.type), record.contactId, envelope))
            co_return;
        logD(u"Recieved 'awayMessage' message"_s);
        // The cache is asked first and the chat state only when the contact is not there. If
        // neither knows the contact, there is nothing to attach the status to and the record is
        // dropped.
        std::optional<rest::QLContact> contact = cache->getContactById(record.contactId);
        if (!contact)
            contact = co_await state->getChatContactDetail(record.contactId);
        if (!contact || !*alive)
            co_return;
        contact->awayMessage = record.awayMessage;
        // A record without the flag counts as not away, so it switches an earlier away status off.
        contact->awayEnabled = record.awayEnabled.value_or(false);
        QList<rest::QLContact> contacts;
        contacts.append(*contact);
        co_await cache->saveContacts(contacts);
        if (!*alive)
            co_return;
        // Comes after the save: a reader that refreshed earlier would still find the old status in
        // the cache.
        state->invalidateUserAwayState(contact->dto.id);
        co_return;
    }
    if (record.type != QLPubNubMessageType::chatInvitation)
        co_return;
    logD(u"Recieved 'chatInvitation' message"_s);
    const std::optional<QString> contactId = BaseMessageX::contactId(envelope.message);
    // The member's own invitation comes back on this channel as well, and the member needs no
    // joining to that chat.
    if (contactId && *contactId == m_ref.read(qlChatUserProvider).id)
        co_return;
    std::optional<QString> title = BaseMessageX::title(envelope.message);
    const std::optional<QString> contextString = BaseMessageX::contextString(envelope.message);
    std::optional<QString> opened;
    bool openFailed = false;
    try {
        opened = co_await cache->decryptOrgValue(envelope.message, title);
    } catch (...) {
        openFailed = true;
    }
    if (!*alive)
        co_return;
    // Three outcomes: after a failed decryption the title stays as it was read from the message,
    // without a decrypted value the caller's display name takes its place, and otherwise the
    // decrypted title is used.
    if (openFailed) {
        logW(u"error decrypting title of chat from pubnub chat invitation"_s);
    } else if (!opened) {
        title = BaseMessageX::callerDisplayName(envelope.message);
        logI(u"found callerDisplayName which is also the value of the title"_s);
    } else {
        title = opened;
    }
    // Joining needs both the title and the context string. If either is missing the chat is not
    // joined, and the log line shows which one it was.
    if (!title || !contextString) {
        logMissingInvitationPart(contextString, title);
    } else {
        co_await joinFetchHistoryAndSetupSubscription(*title, *contextString);
    }
    logI(u"Chat Invitation Payload: "_s + QString::fromUtf8(json::dump(envelope.message.payload)));
}

QCoro::Task<void> QLPubNubService::subscribeChatChannel(QString channel, bool fromResume)
{
    // One subscription per chat. The map is filled further down before the first suspension, so
    // two calls in a row cannot both get past this test.
    if (m_subscriptions.contains(channel))
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const std::optional<QDateTime> last = m_ref.read(qlPubSubChatStateProvider)->lastMessageTimestamp(channel);
        // Used for the log line only, with 0 when the chat has no message yet. The subscription is
        // opened without a start time, and what was missed comes from catchUp().
        const qint64 lastMs = last ? last->toMSecsSinceEpoch() : 0;
        logD(u"Subscibing to message channel "_s + channel + u" from time: "_s + QString::number(lastMs) + u"ms, "_s
             + QDateTime::fromMSecsSinceEpoch(lastMs).toLocalTime().toString(Qt::ISODateWithMs));
        QStringList names;
        names.append(channel);
        // One subscription covers both channels of a chat. For "abc" these are "abc", which
        // carries texts and membership records, and "abc-utility", which carries typing flags and
        // receipts.
        names.append(channel + u"-utility"_s);
        const std::shared_ptr<QLPubSubSubscription> subscription = m_ref.read(qlPubNubProvider)->subscribe(names);
        m_subscriptions.insert(channel, subscription);
        subscription->listen([this, channel](const QLPubSubEnvelope& envelope) { onChatEnvelope(channel, envelope); },
                             [channel](std::exception_ptr error) {
                                 logE(u"Message stream exception on channel "_s + channel + u". "_s
                                          + QString::fromStdString(describe(error)),
                                      error);
                             });
        // The flag is tested because a refusal may be reported after the session has ended, when
        // chatRefused() would mark and unsubscribe the chat in the next session's state. The weak
        // pointer keeps the callback from prolonging the flag's life.
        subscription->onRefused([this, channel, alive = std::weak_ptr<bool>(m_alive)](const QStringList&) {
            if (const auto held = alive.lock(); held && *held)
                chatRefused(channel);
        });
        // The live subscription is already listening at this point, so a message published while
        // the catch-up runs still has a way in. In the opposite order it could fall between the
        // two.
        if (fromResume)
            co_await catchUp(channel, subscription, catchUpStart(channel));
    } catch (...) {
        // Work of an ended session (a sign-out closed its client) ends quietly.
        if (!*alive || isChatSessionEnded(std::current_exception()))
            logD(u"subscribeChatChannel of "_s + channel + u" ended with its chat session"_s);
        else
            logE(u"subscribeChatChannel error"_s, std::current_exception());
    }
}

void QLPubNubService::onChatEnvelope(const QString& channel, const QLPubSubEnvelope& envelope)
{
    // An error is logged with a note on whether it was a transport failure, which helps to tell a
    // lost connection from a bad message. Logging does not end the method; the channel test below
    // still applies.
    if (envelope.error) {
        logE(u"Recieved message exception on channel "_s + channel + u". IsNotConnectedError: "_s
                 + (isNotConnected(envelope.error) ? u"true"_s : u"false"_s) + u" Message: "_s
                 + QString::fromStdString(describe(envelope.error)),
             envelope.error);
    }
    const QString& name = envelope.message.channel;
    // Lets through just the chat's two channels. An envelope for another channel is logged and
    // ignored, since the handlers take the chat from the channel name.
    if (name != channel + u"-utility"_s && name != channel) {
        logI(u"Handle new channel: "_s + name);
        return;
    }
    // Handled in arrival order, a few milliseconds of them per turn of the event loop: a poll that
    // brings thousands (a flood, a long pause) must not hold the window's frames.
    m_pendingChatEnvelopes.enqueue(envelope);
    // A size of 1 means that the queue was empty before, so a turn has to be scheduled. With more
    // waiting, a turn is already due and will take this envelope along.
    if (m_pendingChatEnvelopes.size() == 1)
        scheduleChatEnvelopes();
}

void QLPubNubService::scheduleChatEnvelopes()
{
    // A zero timer runs on the next pass of the event loop, so painting and input get their share
    // between two batches. The flag stops a turn left over from an ended session from draining the
    // next session's queue.
    QTimer::singleShot(0, [this, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.expired() || !*alive.lock())
            return;
        QElapsedTimer budget;
        budget.start();
        // The time is checked between envelopes, not during one, so a slow handler can overrun the
        // budget. What remains stays queued for the next turn.
        while (!m_pendingChatEnvelopes.isEmpty() && budget.elapsed() < kChatEnvelopeBudgetMs) {
            // Taken out of the queue before its handler starts, so the queue may change while the
            // handler runs. Handlers start in arrival order, but one that suspends may finish
            // after a later one.
            const QLPubSubEnvelope next = m_pendingChatEnvelopes.dequeue();
            if (next.message.channel.endsWith(u"-utility"_s))
                spawn(handleUtilityEnvelopeChannel(next));
            else
                spawn(handleMessageEnvelopeChannel(next));
        }
        // While envelopes remain, the next turn must be booked here, because onChatEnvelope()
        // books one only for an empty queue. Without this the rest would wait forever.
        if (!m_pendingChatEnvelopes.isEmpty())
            scheduleChatEnvelopes();
    });
}

QCoro::Task<void> QLPubNubService::subscribe(QStringList channels, bool catchUp)
{
    // An empty list returns before the organisation channel is subscribed, so a member without
    // chats gets no organisation subscription from this call.
    if (channels.isEmpty())
        co_return;
    try {
        const std::optional<QString> token = m_ref.read(rest::qlInterceptorCacheProvider)->pushToken();
        // The listing names the chats the member is in now: a chat refused earlier may be read again.
        for (const QString& channel : channels)
            m_refusedChats.remove(channel);
        const std::shared_ptr<bool> alive = m_alive;
        const std::optional<QString> organization = co_await subscribeOrgChannel();
        if (!*alive)
            co_return;
        // Each chat catches up on what the member missed (and sends the download receipts), as on a resume:
        // a start hidden in the tray has no resume, and the history's first page is not all.
        for (const QString& channel : channels)
            spawn(subscribeChatChannel(channel, catchUp));
        // Without a push token the chats are still subscribed, and just the push part is skipped.
        if (token && !token->isEmpty()) {
            Log::registerSecret(*token);
            // The turn is held until the end of this block, so registering the channels and
            // starting to listen to them form one step that no other registration can interrupt.
            const auto turn = co_await pushTurn();
            if (!*alive)
                co_return;
            // Only the listed chats: a cached chat the member was taken out of is refused. Read in this
            // turn: a mute or unmute asked before it has changed the cache already.
            QStringList push = unmutedPushChannels(channels);
            if (organization)
                push.append(*organization);
            // May return fewer channels than were asked for, or none. Only channels the service
            // accepted are listened to below.
            const QStringList registered = co_await registerPushChannels(*token, push);
            if (!*alive)
                co_return;
            if (!registered.isEmpty()) {
                m_pushRegistered = true;
                QStringList listened;
                // The cache is read again, because a chat may have been muted while the request
                // was under way. If p1, p2 and the organisation channel were registered and p2 has
                // been muted since, only p1 is listened to. The organisation channel drops out as
                // well, as this list holds chats only.
                for (const QString& channel : unmutedPushChannels(channels)) {
                    if (registered.contains(channel))
                        listened.append(channel);
                }
                listenToPushChannels(listened);
            }
        }
    } catch (...) {
        logE(u"subscribe error"_s, std::current_exception());
    }
}

QCoro::Task<std::shared_ptr<QPromise<void>>> QLPubNubService::pushTurn()
{
    // Finished, never cancelled, when the holder goes: the next turn waits on it.
    std::shared_ptr<QPromise<void>> turn(new QPromise<void>, [](QPromise<void>* promise) {
        // The destructor of QPromise cancels a future that is not finished, so finish() has to
        // come before the delete.
        promise->finish();
        delete promise;
    });
    turn->start();
    const QFuture<void> before = m_pushTail;
    // The tail is replaced before the wait, so a caller arriving in the meantime queues behind
    // this one. With A holding the turn, B waits for A and C waits for B, in the order of their
    // calls.
    m_pushTail = turn->future();
    if (!before.isFinished())
        co_await before;
    co_return turn;
}

// Registers as many of the channels as the service accepts and returns those. For a, b and c with
// b refused, the first request fails, the second asks for a and c, and the result is a and c. An
// empty result means that nothing was registered.
QCoro::Task<QStringList> QLPubNubService::registerPushChannels(QString token, QStringList channels)
{
    const std::shared_ptr<QLPubSubClient> devClient = m_ref.read(qlDevPubNubProvider);
    while (!channels.isEmpty()) {
        QStringList refused;
        try {
            co_await devClient->addPushChannels(token, channels);
            co_return channels;
        } catch (const QLPubSubException& error) {
            logE(u"QLX Push Subscribe Error"_s, std::current_exception());
            // Only names that are still in the request count. This makes each new round shorter
            // than the last, so the loop ends even if the error names channels that were not asked
            // for.
            for (const QString& channel : error.refusedChannels()) {
                if (channels.contains(channel))
                    refused.append(channel);
            }
        } catch (...) {
            logE(u"QLX Push Subscribe Error"_s, std::current_exception());
        }
        // A failure that names none of the requested channels, such as a lost connection, cannot
        // be cured by a shorter list, so it ends the attempts.
        if (refused.isEmpty())
            break;
        // The others are registered without the refused ones.
        for (const QString& channel : std::as_const(refused))
            channels.removeAll(channel);
    }
    co_return QStringList();
}

// Stops everything this service does for a chat the member can no longer read: the chat
// subscription, listening to its push channel and the push registration. A new listing in
// subscribe() or a new join takes the channel off the refused set again.
void QLPubNubService::chatRefused(const QString& channel)
{
    // The chat is handled once, even if the service reports the refusal again.
    if (m_refusedChats.contains(channel))
        return;
    // Marked before the clean-up, so that subscribeAll() and unmutedPushChannels() already leave
    // the chat out.
    m_refusedChats.insert(channel);
    logW(u"The service refused chat channel "_s + channel + u": the chat is treated as left"_s);
    unsubscribeChannel(channel);
    const auto conversation = m_ref.read(qlSecureMessagingCacheProvider)->getConversationByChannel(channel);
    if (!conversation)
        return;
    const QString push = conversation->pushChannel();
    // Listening is stopped at once, without waiting for the request that removes the registration,
    // which may take time or fail.
    if (m_pushChannels.contains(push)) {
        QStringList channels = m_pushChannels;
        channels.removeAll(push);
        listenToPushChannels(channels);
    }
    if (m_pushRegistered) {
        // The lambda gets its values as parameters and not as captures. The closure is a temporary
        // that is gone after this statement, so captures would dangle after the first suspension,
        // while parameters are copied into the coroutine.
        spawn([](QLPubNubService* self, QLConversation left, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
            try {
                co_await self->removeChatPushChannel(std::move(left));
            } catch (...) {
                if (const auto held = alive.lock(); held && *held)
                    logE(u"removeChatPushChannel"_s, std::current_exception());
            }
        }(this, *conversation, m_alive));
    }
}

void QLPubNubService::unsubscribeChannel(const QString& channel)
{
    // Paused first, because a running catch-up may hold the subscription beyond its removal from
    // the map. A channel without an entry passes through with no effect.
    if (const auto subscription = m_subscriptions.value(channel))
        subscription->pause();
    m_subscriptions.remove(channel);
}

// Joins a chat from an invitation and returns it once it has been added to the chat state. A
// failure, or a session that ended on the way, gives nullopt; errors are logged here and do not
// reach the caller.
QCoro::Task<std::optional<QLConversation>> QLPubNubService::joinFetchHistoryAndSetupSubscription(QString title,
                                                                                                 QString contextString)
{
    try {
        const std::shared_ptr<bool> alive = m_alive;
        const auto state = m_ref.read(qlPubSubChatStateProvider);
        const QLConversation conversation = co_await state->joinChat(title, contextString);
        if (!*alive)
            co_return std::nullopt;
        // A chat refused earlier can be joined again by invitation. If the mark stayed,
        // subscribeAll() would pass over the chat after the next resume.
        m_refusedChats.remove(conversation.dto.channel);
        // Started before the history is fetched, so messages published during the fetch can arrive
        // on the subscription.
        spawn(subscribeChatChannel(conversation.dto.channel));
        // Called for its effect on the chat state; the returned page is not used.
        // getChannelHistory() catches errors of the fetch itself, so in that case the chat is
        // still added below, without its first page.
        co_await getChannelHistory(conversation.dto.channel);
        if (!*alive)
            co_return std::nullopt;
        co_await state->addChat(conversation);
        co_return conversation;
    } catch (...) {
        logE(u"joinFetchHistoryAndSetupSubscription error"_s, std::current_exception());
    }
    co_return std::nullopt;
}

QCoro::Task<QList<QLMessage>> QLPubNubService::getChannelHistory(QString channel)
{
    logD(u"getChannelHistory for "_s + channel);
    // Without an organisation no account is active and no request is made. The caller gets an
    // empty list here, after an error and when there is no page, and cannot tell these cases
    // apart.
    if (m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId.isEmpty())
        co_return {};
    try {
        const std::optional<QList<QLMessage>> page = co_await m_ref.read(qlPubSubChatStateProvider)->firstHistoryPage(channel);
        co_return page.value_or(QList<QLMessage>());
    } catch (...) {
        logE(u"history"_s, std::current_exception());
    }
    co_return {};
}

// Receiving

bool QLPubNubService::fromItsSender(const QString& kind, const QString& contactId, const QLPubSubEnvelope& envelope) const
{
    // Compares the contactId written inside the record with the publisher named on the envelope.
    // With publisher "u1" and contactId "u2" the record is dropped, and so is one whose envelope
    // has no publisher at all.
    if (envelope.publisher && *envelope.publisher == contactId)
        return true;
    // Any member can publish these: a warning of its own kind, never a crash report.
    rest::Log::refused(logTag(), u"Dropped a "_s + kind + u" record on channel "_s + envelope.message.channel
                                     + u": its contactId is not its publisher"_s);
    return false;
}

QCoro::Task<void> QLPubNubService::handleMessageEnvelopeChannel(QLPubSubEnvelope envelope)
{
    if (!BaseMessageX::isEncrypted(envelope.message)) {
        // Any member can publish one: a warning of its own kind, never a crash report.
        rest::Log::refused(logTag(), u"No payload for handling PubNub message, ignoring."_s);
        co_return;
    }
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<QLPubNubMessage> record;
    try {
        // A record that cannot be decrypted is dropped without being saved, so it leaves no trace
        // in the chat.
        record = co_await decryptMessage(envelope.message, envelope.message.channel);
    } catch (...) {
        co_return;
    }
    if (!*alive)
        co_return;
    // Every record names its sender; membership records (JOIN, LEAVE, CHAT_INVITATION, NAME_CHANGE) as
    // much as texts: another member must not make the member "leave" a chat.
    if (!fromItsSender(wireValue(record->type), record->contactId, envelope))
        co_return;
    // Read before the record is moved into the call below, because the log line at the end still
    // needs it.
    const QString type = wireValue(record->type);
    std::exception_ptr failure;
    try {
        // The timetoken goes in twice: converted, as the message's creation time, and raw as the
        // last argument, which is handed to the text handler.
        co_await handleMessage(envelope.message.channel,
                               receivedMessage(*std::move(record), envelope.message.timetoken, envelope.message.channel), true,
                               envelope.message.timetoken);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    // A record refused as malformed (a text without content) is another member's junk, not a fault.
    if (!isMalformedRecord(failure))
        std::rethrow_exception(failure);
    rest::Log::refused(logTag(), u"Dropped a malformed "_s + type + u" record on channel "_s + envelope.message.channel + u": "_s
                                     + QString::fromStdString(describe(failure)));
}

QCoro::Task<void> QLPubNubService::handleMessageChannel(QString channel, QLMessage message)
{
    // For messages that come without an envelope: no raw timetoken is passed, so handleMessage()
    // uses its default for it.
    co_await handleMessage(std::move(channel), std::move(message), true);
}

// The common path of received messages: save, hand over to the chat state by type, then move the
// chat's last message time. The sender is not checked here; handleMessageEnvelopeChannel() does
// that before it calls.
QCoro::Task<void> QLPubNubService::handleMessage(QString channel, QLMessage message, bool logEach, qint64 timetoken)
{
    const std::shared_ptr<bool> alive = m_alive;
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const auto state = m_ref.read(qlPubSubChatStateProvider);
    // Saved before the chat state hears of it, so that a handler looking in the cache finds the
    // message there.
    co_await cache->saveMessage(message);
    if (!*alive)
        co_return;
    switch (message.payload.type) {
    case QLPubNubMessageType::join:
        if (logEach)
            logD(u"Recieved 'join' message. Published at: "_s + publishedAt(message.createdAt));
        // Joining and leaving share a first handler, followed by one of their own. They are
        // awaited one after the other, so the second starts when the first is done.
        co_await state->onReceiveJoinOrLeaveMessage(channel, message);
        co_await state->onReceiveJoinMessage(channel, message);
        break;
    case QLPubNubMessageType::text:
        if (logEach)
            logD(u"Recieved 'text' message. Published at: "_s + publishedAt(message.createdAt));
        co_await state->onReceiveTextMessage(channel, message, timetoken);
        break;
    case QLPubNubMessageType::leave:
        if (logEach)
            logD(u"Recieved 'leave' message. Published at: "_s + publishedAt(message.createdAt));
        co_await state->onReceiveJoinOrLeaveMessage(channel, message);
        co_await state->onReceiveLeaveMessage(channel, message);
        break;
    case QLPubNubMessageType::chatInvitation:
        if (logEach)
            logD(u"Recieved 'chatInvitation' message. Published at: "_s + publishedAt(message.createdAt));
        // Spawned and not awaited, so this message counts as handled, and its time is moved,
        // without waiting for the invitation's own work.
        spawn(state->onReceiveChatInvitation(channel, message));
        break;
    case QLPubNubMessageType::nameChange:
        if (logEach)
            logD(u"Recieved 'nameChange' message. Published at: "_s + publishedAt(message.createdAt));
        // A rename without a new name changes nothing in the chat state, although the message has
        // been saved above.
        if (message.payload.newName)
            co_await state->onReceiveNameChange(channel, message, *message.payload.newName);
        break;
    // These types have no handler on a chat channel and are just logged. Away messages take effect
    // through the organisation channel instead.
    case QLPubNubMessageType::time:
    case QLPubNubMessageType::attachment:
    case QLPubNubMessageType::awayMessage:
        logW(u"Unhandled QLPubNubMessageType."_s + messageTypeName(message.payload.type)
             + u" envelopes in pub nub service file."_s);
        break;
    }
    // Tested again because the handlers above may have suspended. The time moves last, so a
    // handler that throws leaves it where it was.
    if (*alive && movesLastMessageTime(message.payload.type))
        state->updateLastTimestamp(channel, message);
}

QCoro::Task<void> QLPubNubService::handleUtilityEnvelopeChannel(QLPubSubEnvelope envelope)
{
    const std::shared_ptr<bool> alive = m_alive;
    const QString& name = envelope.message.channel;
    // Takes the 8 characters of the suffix off to get back to the chat: "abc-utility" becomes
    // "abc", the key under which the chat state knows it.
    const QString chat = name.endsWith(u"-utility"_s) ? name.chopped(int(QStringLiteral("-utility").size())) : name;
    const auto state = m_ref.read(qlPubSubChatStateProvider);
    const BaseMessage& message = envelope.message;
    const QString at = publishedAt(Timetoken::toCreatedAt(message.timetoken));
    // Records on this channel carry no common type field for typing, so the typing key itself
    // decides. A null value does not count, and such a message goes on to the receipt test.
    if (message.payload.is_object() && message.payload.contains("typing") && !message.payload.at("typing").is_null()) {
        // A missing contactId becomes an empty string, which does not match a real publisher, so
        // the record is dropped.
        if (!fromItsSender(u"typing"_s, BaseMessageX::contactId(message).value_or(QString()), envelope))
            co_return;
        logD(u"Recieved 'typing' message. Published at: "_s + at);
        co_await state->onReceiveTypingPayload(chat, message);
        co_return;
    }
    if (!BaseMessageX::isReceiptType(message))
        co_return;
    if (!fromItsSender(BaseMessageX::type(message).value_or(QString()), BaseMessageX::contactId(message).value_or(QString()),
                       envelope))
        co_return;
    logD(u"Recieved 'receipt' message. Published at: "_s + at);
    const std::optional<QLPubNubReceiptPayload> receipt = BaseMessageX::receiptPayload(message);
    if (!receipt)
        co_return;
    BaseMessage forChat = message;
    // One receipt can cover several messages, and the chat state is told of them one at a time.
    // The flag is tested on every round, as each call may suspend.
    for (const QString& id : receipt->messageIds) {
        if (!*alive)
            co_return;
        co_await state->onReceiveReceiptPayload(chat, id, forChat);
    }
}

void QLPubNubService::onPushEnvelope(const QLPubSubEnvelope& envelope)
{
    QString own;
    try {
        // The member's own id is needed to recognise the member's own pushes. If it cannot be
        // read, nothing is delivered.
        own = m_ref.read(keySetProvider).userId;
    } catch (...) {
        return;
    }
    // The member's own messages also produce pushes on these channels, and they must not notify
    // the member. A push without a publisher cannot be told apart from them and is dropped too.
    if (!envelope.publisher || *envelope.publisher == own)
        return;
    m_ref.read(pushClientProvider)->deliverPublishedPush(envelope.message.payload, QString::number(envelope.message.timetoken));
}

// Publishing

QCoro::Task<void> QLPubNubService::sendTextMessage(QString channel, QLOutgoingText text)
{
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const std::optional<QString> contactId = cache->contactId();
    if (!contactId || contactId->isEmpty())
        throw QLPublishException(u"Could not get the contactId from the active account."_s);
    QLPubNubMessage record;
    // The id comes from the caller and stays the same through saving, state changes and receipts,
    // so the row saved as sending is the one updated later.
    record.id = text.id;
    record.contactId = *contactId;
    record.type = QLPubNubMessageType::text;
    record.fromOs = QLPubNubMessage::ownOs();
    record.content = text.text;
    const QLMessage message {record, text.createdAt, QLPubNubMessageState::sending, channel};
    const std::shared_ptr<bool> alive = m_alive;
    // Encrypted before anything is saved: if this fails, the caller gets the exception and no
    // message is left behind in the sending state.
    const QMap<QString, QString> sealed = co_await encryptMessage(channel, record);
    if (!*alive)
        throw QLChatSessionEnded("The chat session ended before the message was sent");
    // Saved as sending before the publish, so the text exists locally while the request runs. It
    // then goes to delivered or to error.
    co_await cache->saveMessage(message);

    std::exception_ptr failure;
    try {
        co_await m_ref.read(qlPubNubProvider)->publish(channel, envelopeJson(sealed));
        if (!*alive)
            throw QLChatSessionEnded("The chat session ended while the message was sent");
        co_await cache->setMessageState(record.id, QLPubNubMessageState::delivered);
    } catch (...) {
        failure = std::current_exception();
    }
    // When the session has ended, the exception goes out before the cache is touched, since the
    // cache may already belong to the next session.
    if (failure && !*alive)
        std::rethrow_exception(failure);
    if (failure) {
        // Done outside the handler because co_await is not allowed in one. The caller gets the
        // same exception after the state has been saved as error.
        co_await cache->setMessageState(record.id, QLPubNubMessageState::error);
        logE(u"sendTextMessage"_s, failure);
        std::rethrow_exception(failure);
    }
    try {
        QStringList ids;
        ids.append(record.id);
        // A QCoro task starts running when it is created, so both receipts are on their way before
        // the first is awaited. A failure here is logged only, as the text itself has been
        // delivered.
        QCoro::Task<QList<qint64>> downloaded = sendDownloadReceipt(channel, ids, *contactId);
        QCoro::Task<QList<qint64>> read = sendReadReceipt(channel, ids, *contactId);
        co_await std::move(downloaded);
        co_await std::move(read);
    } catch (...) {
        logE(u"sendTextMessage:sendReceipts"_s, std::current_exception());
    }
}

QCoro::Task<void> QLPubNubService::sendChannelNotification(QString newSecureMessage, QString channel)
{
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const auto conversation = cache->getConversationByChannel(channel);
    // The push channel is derived from the cached conversation, so without one there is nowhere to
    // publish.
    if (!conversation)
        co_return;
    const QString sender = cache->contactId().value_or(QString());
    if (sender.isEmpty())
        logW(u"smCache.deviceInfo.contactId is null so senderContactId will be an empty string in push payload"_s);
    const json::Json payload = QlNotificationPayload::make(conversation->dto.contextString, sender, newSecureMessage).toJson();
    logI(u"Notification JSON: "_s + QString::fromUtf8(json::dump(payload)));
    // A failed notification is logged and not passed on: it accompanies a message and must not
    // make the sending of that message look failed.
    try {
        co_await m_ref.read(qlPubNubProvider)->publish(conversation->pushChannel(), payload);
    } catch (...) {
        logE(u"sendChannelNotification"_s, std::current_exception());
    }
}

QCoro::Task<qint64> QLPubNubService::sendReceipt(QString channel, QLPubNubReceiptPayload receipt)
{
    // Returns the publish timetoken, which sendReceipts() then stores as the download or read
    // time.
    co_return co_await m_ref.read(qlPubNubProvider)->publish(channel + u"-utility"_s, receipt.toJson());
}

QCoro::Task<QList<qint64>> QLPubNubService::sendDownloadReceipt(QString channel, QStringList messageIds, QString contactId)
{
    co_return co_await sendReceipts(channel, QLPubNubReceiptType::downloaded, messageIds, contactId);
}

QCoro::Task<QList<qint64>> QLPubNubService::sendReadReceipt(QString channel, QStringList messageIds, QString contactId)
{
    co_return co_await sendReceipts(channel, QLPubNubReceiptType::read, messageIds, contactId);
}

// Sends the receipts in slices and returns the timetokens of the slices. Slices that went through
// are recorded even if another fails; after that the first failure is thrown. A caller that gets
// an exception therefore cannot assume that nothing was sent.
QCoro::Task<QList<qint64>> QLPubNubService::sendReceipts(QString channel, QLPubNubReceiptType type, QStringList messageIds,
                                                         QString contactId)
{
    const std::shared_ptr<bool> alive = m_alive;
    if (type == QLPubNubReceiptType::downloaded && m_readingBack.contains(channel)) {
        // The catch-up reads back what the member received on other devices or before a sign-out: those
        // texts are not receipted twice.
        co_await ownReceiptsReadBack(channel);
        if (!*alive)
            throw QLChatSessionEnded("The chat session ended while its receipts waited");
        const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
        // Keeps only messages without a stored download time. If a has one and b has none, only b
        // is sent; if both have one, the call returns an empty list and publishes nothing.
        QStringList unreceipted;
        for (const QString& id : std::as_const(messageIds)) {
            const std::optional<rest::QLMessageReceiptDto> held = co_await cache->getReceipt(id, contactId);
            if (!held || !held->downloadedAt)
                unreceipted.append(id);
        }
        if (!*alive)
            throw QLChatSessionEnded("The chat session ended while its receipts waited");
        messageIds = unreceipted;
        if (messageIds.isEmpty())
            co_return QList<qint64>();
    }
    const QList<QLPubNubReceiptPayload> slices = QLPubNubReceiptPayload::split(type, contactId, messageIds);
    std::vector<QCoro::Task<qint64>> publishing;
    for (const QLPubNubReceiptPayload& receipt : slices)
        publishing.push_back(sendReceipt(channel, receipt));
    QList<qint64> results;
    QList<QPair<QString, qint64>> sent;
    std::exception_ptr failure;
    // Awaits the remaining slices after a failure too, so their ids are recorded. If the slice
    // with a and b succeeds at 100 and the slice with c fails, sent holds a and b with 100, and c
    // stays open for a later attempt.
    for (qsizetype i = 0; i < qsizetype(publishing.size()); ++i) {
        try {
            const qint64 timetoken = co_await std::move(publishing[size_t(i)]);
            results.append(timetoken);
            for (const QString& id : slices[i].messageIds)
                sent.append({id, timetoken});
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!*alive)
        throw QLChatSessionEnded("The chat session ended while its receipts were sent");
    // The member's own receipts are kept (the other time stays), so no later history page, catch-up or
    // start sends them again.
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    // Records just the receipts of the signed-in member. For another contactId the publish above
    // is the whole effect.
    if (cache->contactId() == contactId) {
        for (const auto& [id, timetoken] : std::as_const(sent)) {
            rest::QLMessageReceiptDto receipt =
                cache->getReceiptFromMemory(id, contactId).value_or(rest::QLMessageReceiptDto {id, contactId, {}, {}});
            // What is in memory is used at once, and the awaited lookup runs only when it is
            // missing there. Without it, a new receipt would be written that lacks a read or
            // download time stored earlier.
            if (!cache->getReceiptFromMemory(id, contactId)) {
                if (const auto stored = co_await cache->getReceipt(id, contactId))
                    receipt = *stored;
            }
            (type == QLPubNubReceiptType::read ? receipt.readAt : receipt.downloadedAt) = json::Number(timetoken);
            co_await cache->upsertReceipt(receipt);
        }
    }
    if (failure) {
        rest::Log::e(logTag(), type == QLPubNubReceiptType::downloaded ? u"sendDownloadReceipt"_s : u"sendReadReceipt"_s,
                     failure);
        std::rethrow_exception(failure);
    }
    co_return results;
}

QCoro::Task<std::optional<qint64>> QLPubNubService::sendTypingIndicator(bool typing, QString channel)
{
    // Compares with the flag being sent, or with the last one sent if none is under way. While
    // true is in flight, another true is dropped, but false goes out, because it differs from the
    // value about to arrive.
    if (typing == m_typingInFlight.value_or(m_lastTypingSent))
        co_return std::nullopt;
    const std::optional<QString> contactId = m_ref.read(qlSecureMessagingCacheProvider)->contactId();
    if (!contactId || contactId->isEmpty())
        throw QLPublishException(u"No contact id."_s);
    const json::Json payload = QLTypingPayload {*contactId, typing, {}}.toJson();
    const std::shared_ptr<bool> alive = m_alive;
    // Set before the publish suspends, so that quick repeated calls from typing do not each send a
    // message.
    m_typingInFlight = typing;
    std::exception_ptr failure;
    qint64 timetoken = 0;
    try {
        timetoken = co_await m_ref.read(qlPubNubProvider)->publish(channel + u"-utility"_s, payload);
    } catch (...) {
        failure = std::current_exception();
    }
    // Thrown before the typing members are written: endSession() has already reset them for the
    // next session.
    if (!*alive)
        throw QLChatSessionEnded("The chat session ended while the typing flag was published");
    // Clears the mark only if it is still this call's value. If false was started while true was
    // in flight, the mark says false, and the end of the true request must leave it in place.
    if (m_typingInFlight == typing)
        m_typingInFlight.reset();
    if (failure)
        std::rethrow_exception(failure);
    // Remembered only once published: a flag that failed is sent again on the next call.
    m_lastTypingSent = typing;
    co_return timetoken;
}

QCoro::Task<qint64> QLPubNubService::sendAwayPayload(bool awayEnabled, std::optional<QString> awayText)
{
    const rest::QLAccount account = m_ref.read(rest::qlInterceptorCacheProvider)->currentAccount();
    const auto cache = m_ref.read(qlSecureMessagingCacheProvider);
    const auto& device = cache->device();
    const QString contactId = device ? device->contactId : QString();
    const QString channel = device && device->pubNub ? device->pubNub->channel : QString();
    // Both checks come before any request, so a missing contact or channel throws with nothing
    // sent or changed.
    if (contactId.isEmpty())
        throw QLPublishException(u"No contact id."_s);
    if (channel.isEmpty())
        throw QLPublishException(u"No channel id."_s);
    const QLPubNubMessage record = QLPubNubMessage::away(contactId, awayText, awayEnabled);
    const std::shared_ptr<bool> alive = m_alive;
    try {
        const QMap<QString, QString> sealed = co_await encryptMessage(channel, record);
        if (!*alive)
            throw QLChatSessionEnded("The chat session ended before the away status was sent");
        const QLAwayMetadata metadata =
            QLAwayMetadata::make(account.region, account.organizationId, contactId, awayText, awayEnabled);
        const std::shared_ptr<QLPubSubClient> client = m_ref.read(qlPubNubProvider);
        // The stored status is set before the message is published. If it fails, nothing is
        // published, and a member who reads the metadata on receiving the message finds the new
        // status.
        co_await client->setUuidMetadata(metadata.userId, metadata.custom.toJson());
        co_return co_await client->publish(channel, envelopeJson(sealed));
    } catch (...) {
        rest::Log::e(logTag(), u"sendAwayPayload"_s, std::current_exception());
        throw;
    }
}

QCoro::Task<QMap<QString, QString>> QLPubNubService::encryptMessage(QString channel, QLPubNubMessage message)
{
    // The cache does the encryption. The map it returns is what envelopeJson() reads its
    // ciphertext and nonce from.
    co_return co_await m_ref.read(qlSecureMessagingCacheProvider)->encryptMessage(channel, message);
}

QCoro::Task<QLPubNubMessage> QLPubNubService::decryptMessage(BaseMessage envelope, QString channel)
{
    co_return co_await m_ref.read(qlSecureMessagingCacheProvider)->decryptEnvelope(envelope, channel);
}

// Push channels

QStringList QLPubNubService::unmutedPushChannels() const
{
    // Built from the cache on every call, so it follows mutes and refusals without being told. The
    // result holds push channels, not chat channels.
    QStringList channels;
    for (const auto& conversation : m_ref.read(qlSecureMessagingCacheProvider)->conversations()) {
        if (!conversation->mutedNotifications && !m_refusedChats.contains(conversation->dto.channel))
            channels.append(conversation->pushChannel());
    }
    return channels;
}

QStringList QLPubNubService::unmutedPushChannels(const QStringList& channels) const
{
    // Here the given chat channels decide and m_refusedChats is not asked. The argument holds chat
    // channels, while the result holds the push channels belonging to them.
    QStringList push;
    for (const auto& conversation : m_ref.read(qlSecureMessagingCacheProvider)->conversations()) {
        if (!conversation->mutedNotifications && channels.contains(conversation->dto.channel))
            push.append(conversation->pushChannel());
    }
    return push;
}

// Replaces the whole list, so a caller that wants to add or remove one channel starts from a copy
// of m_pushChannels.
void QLPubNubService::listenToPushChannels(QStringList channels)
{
    // Kept even if subscribing fails below, so later additions and removals build on the intended
    // list.
    m_pushChannels = channels;
    if (channels.isEmpty()) {
        if (m_pushSubscription)
            m_pushSubscription->pause();
        m_pushSubscription.reset();
        return;
    }
    // A running subscription just gets the new channel list. One that is paused or has ended is
    // replaced by a new subscription.
    if (m_pushSubscription && !m_pushSubscription->isPaused() && !m_pushSubscription->hasEnded()) {
        m_pushSubscription->setChannels(channels);
        return;
    }
    try {
        m_pushSubscription = m_ref.read(qlPubNubProvider)->subscribe(channels);
        m_pushSubscription->listen([this](const QLPubSubEnvelope& envelope) { onPushEnvelope(envelope); });
        m_pushSubscription->onRefused([this, alive = std::weak_ptr<bool>(m_alive)](const QStringList& refused) {
            if (const auto held = alive.lock(); !held || !*held)
                return;
            for (const QString& channel : refused)
                m_pushChannels.removeAll(channel);
            logW(u"The service refused push channels "_s + refused.join(u',') + u": their pushes stop"_s);
        });
    } catch (...) {
        logE(u"subscribe error"_s, std::current_exception());
    }
}

QCoro::Task<void> QLPubNubService::addChatPushChannel(QLConversation conversation)
{
    const std::optional<QString> token = m_ref.read(rest::qlInterceptorCacheProvider)->pushToken();
    if (!token || token->isEmpty()) {
        logI(u"Push token null - cannot add push channel."_s);
        co_return;
    }
    Log::registerSecret(*token);
    QStringList added;
    added.append(conversation.pushChannel());
    const std::shared_ptr<bool> alive = m_alive;
    // Waits for registrations asked for earlier, so that two changes to the same token do not
    // overlap. The turn is held until the method returns.
    const auto turn = co_await pushTurn();
    if (!*alive)
        co_return;
    // An exception goes to the caller and leaves m_pushRegistered and the listened channels
    // unchanged, so listening starts only for a channel that was registered.
    co_await m_ref.read(qlDevPubNubProvider)->addPushChannels(*token, added);
    if (!*alive)
        co_return;
    m_pushRegistered = true;
    // Copied after the waits and not before, because a refused chat may have changed the list in
    // the meantime, and an older copy would bring its channel back.
    QStringList channels = m_pushChannels;
    if (!channels.contains(conversation.pushChannel()))
        channels.append(conversation.pushChannel());
    listenToPushChannels(channels);
}

QCoro::Task<void> QLPubNubService::removeChatPushChannel(QLConversation conversation)
{
    const std::optional<QString> token = m_ref.read(rest::qlInterceptorCacheProvider)->pushToken();
    if (!token || token->isEmpty()) {
        logI(u"Push token null - cannot remove push channel."_s);
        co_return;
    }
    Log::registerSecret(*token);
    QStringList removed;
    removed.append(conversation.pushChannel());
    const std::shared_ptr<bool> alive = m_alive;
    const auto turn = co_await pushTurn();
    if (!*alive)
        co_return;
    // The registration goes first. If the request throws, the channel stays in m_pushChannels and
    // is still listened to, and the caller decides what to do.
    co_await m_ref.read(qlDevPubNubProvider)->removePushChannels(*token, removed);
    if (!*alive)
        co_return;
    // Again read after the waits. Removing a channel that is no longer in the list is harmless,
    // which happens when chatRefused() has already taken it out.
    QStringList channels = m_pushChannels;
    channels.removeAll(conversation.pushChannel());
    listenToPushChannels(channels);
}

} // namespace ql::sm
