/*
 * Turns incoming pushes into desktop notifications and taps on those into navigation. A push is
 * sorted by its JSON data, dropped when it comes from the member's own contact, and shown under an
 * id derived from the chat's context string. The push data travels inside the notification payload
 * next to a time stamp; a tap parses it again, uses the stamp to ignore repeats and takes the
 * context string from the data to open the chat. Providers are read at the time of use through an
 * optional Ref. Work started with spawn has no awaiting caller, so failures are caught inside
 * those coroutines.
 */
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"

#include "kernel/async/spawn.h"
#include "kernel/clock_provider.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform/window_manager/window_manager.h"
#include "ql_notification/local_notifications_client.h"
#include "ql_rest_api/ql_interceptor_cache.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/pubsub/ql_pubnub_service.h"
#include "ql_secure_messaging/ql_secure_messaging.h"
#include "ql_secure_messaging/ql_secure_messaging_cache.h"
#include "ql_secure_messaging/routing/ql_router_extension.h"
#include "ql_secure_messaging/routing/ql_secure_messaging_routes.h"

#include <QHash>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

// Gives no value for data that is not an object, for a missing key and for a value that is not a
// string. An id sent as the number 42 therefore counts as absent and is not converted to "42".
std::optional<QString> dataTextOf(const json::Json& data, const char* key)
{
    if (!data.is_object())
        return std::nullopt;
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string())
        return std::nullopt;
    return QString::fromStdString(found->get<std::string>());
}

QString dumped(const json::Json& value)
{
    return QString::fromUtf8(json::dump(value));
}

} // namespace

const Provider<std::shared_ptr<QLSecureMessagingPushNotificationHandler>>
    qlSecureMessagingPushNotificationHandler("qlSecureMessagingPushNotificationHandler", [](Ref& ref) {
        return std::make_shared<QLSecureMessagingPushNotificationHandler>(ref);
    });

QLSecureMessagingPushNotificationHandler::QLSecureMessagingPushNotificationHandler(Ref ref) : m_ref(std::move(ref)) {}

// The predicates

bool QLSecureMessagingPushNotificationHandler::doesFirebasePushNotificationMessageConcernSecureMessaging(
    const RemoteMessage& message)
{
    return isMessageDataOfTypeChatInvitation(message.data) || isMessageDataOfTypeNewMessage(message.data);
}

// The comparison is exact and case-sensitive. A missing "type" yields an empty optional, which
// equals no string, so the answer is then false.
bool QLSecureMessagingPushNotificationHandler::isMessageDataOfTypeChatInvitation(const json::Json& data)
{
    return dataTextOf(data, "type") == u"CHAT_INVITATION"_s;
}

// The key alone decides: neither "type" nor the kind of value under "conversation" is looked at.
// Data can thus be an invitation and a new message at once.
bool QLSecureMessagingPushNotificationHandler::isMessageDataOfTypeNewMessage(const json::Json& data)
{
    return data.is_object() && data.contains("conversation");
}

QString QLSecureMessagingPushNotificationHandler::extractChatContextStringFromMessageData(const json::Json& data)
{
    // An invitation's own "contextString" wins, but one without it falls through to
    // "conversation". With type CHAT_INVITATION, contextString "c9" and conversation "c1" the
    // result is "c9"; without contextString it is "c1". An empty result means that the data names
    // no chat.
    if (isMessageDataOfTypeChatInvitation(data)) {
        if (const auto context = dataTextOf(data, "contextString"))
            return *context;
    }
    if (isMessageDataOfTypeNewMessage(data))
        return dataTextOf(data, "conversation").value_or(QString());
    return {};
}

bool QLSecureMessagingPushNotificationHandler::isContactIncludedInInvite(const json::Json& data) const
{
    const std::optional<QString> ids = dataTextOf(data, "newToChatIds");
    if (!ids)
        return false;
    const QString me = getMyContactId();
    // Whole entries are compared, without trimming. For "12,34" the id "34" is found and "3" is
    // not; "12, 34" would yield the entry " 34", which does not match "34".
    return ids->split(u',').contains(me);
}

// Each kind of push names its sender under a different key: "contactId" for an invitation,
// "senderContactId" for a message. A missing key is an empty optional and so does not equal even
// the empty id returned when no device is cached.
bool QLSecureMessagingPushNotificationHandler::didCurrentContactInitiatePush(const json::Json& data) const
{
    const QString me = getMyContactId();
    if (isMessageDataOfTypeChatInvitation(data) && dataTextOf(data, "contactId") == me)
        return true;
    return isMessageDataOfTypeNewMessage(data) && dataTextOf(data, "senderContactId") == me;
}

QString QLSecureMessagingPushNotificationHandler::getMyContactId() const
{
    if (!m_ref)
        return {};
    const auto& device = m_ref->read(qlSecureMessagingCacheProvider)->device();
    return device ? device->contactId : QString();
}

bool QLSecureMessagingPushNotificationHandler::isCurrentRouteChatScreen(const QString& contextString) const
{
    if (!m_ref)
        return false;
    const std::shared_ptr<router::AppRouter> router = m_ref->read(qlRouterProvider);
    // Only that chat's own route or its detail page: "/<org>/chat/<context>" or ".../detail".
    const QStringList segments = RouterExtension::currentSegments(*router);
    // The leading slash yields an empty first segment, so "/o1/chat/c1" splits into "", "o1",
    // "chat", "c1": four segments with the context string at index 3. The detail page adds a
    // fifth. Testing the size first keeps the index accesses in range.
    const bool chatRoute = segments.size() == 4 && segments.at(2) == u"chat"_s;
    const bool detailRoute = segments.size() == 5 && segments.at(2) == u"chat"_s && segments.at(4) == u"detail"_s;
    return (chatRoute || detailRoute) && segments.at(3) == contextString;
}

// A provider that throws and a provider that gives a null window are different cases: the first
// counts as shown, the second as not shown.
bool QLSecureMessagingPushNotificationHandler::isWindowShown() const
{
    if (!m_ref)
        return false;
    std::shared_ptr<platform::WindowManager> window;
    try {
        window = m_ref->read(platform::windowManagerProvider);
    } catch (const std::exception&) {
        return true; // no main window installed: the route alone decides
    }
    return window && window->isVisible() && !window->isMinimized();
}

// The window matters too: a chat left open in a minimised window is not in view, so a push for it
// still gives a notification.
bool QLSecureMessagingPushNotificationHandler::isChatInView(const QString& contextString) const
{
    return isCurrentRouteChatScreen(contextString) && isWindowShown();
}

// Pushes

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::handleFirebaseMessage(QString kind, RemoteMessage message)
{
    try {
        m_message = message;
        if (!doesFirebasePushNotificationMessageConcernSecureMessaging(message))
            co_return;
        if (kind == u"onMessage"_s) {
            // The data is copied into the spawned coroutine, which may outlive this call's
            // message. Its failures no longer reach the catch below, so it needs its own.
            spawn(onForegroundMessage(message.data));
        } else if (kind == u"onBackgroundMessage"_s) {
            // Awaited, so this task lasts through the facade's initialisation. The notification
            // itself is spawned by show() and may finish later.
            co_await onBackgroundMessage(message.data);
        } else if (kind == u"getInitialMessage"_s) {
            rest::Log::d(logTag(), u"====[this shouldn't be called] _getInitialMessage, "_s + dumped(message.data));
        } else if (kind == u"onMessageOpenedApp"_s) {
            rest::Log::d(logTag(), u"====[this shouldn't be called] _onMessageOpenedApp, "_s + dumped(message.data));
        }
    } catch (...) {
        // A push that cannot be handled shows nothing.
    }
}

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::onForegroundMessage(json::Json data)
{
    try {
        rest::Log::d(logTag(), u"==== _onMessage, data: "_s + dumped(data));
        const QString contextString = extractChatContextStringFromMessageData(data);
        const bool mine = didCurrentContactInitiatePush(data);
        // An invitation must list the member among the newly added contacts; one that merely
        // concerns others in the chat is not shown. The new-message test below is independent, so
        // data matching both kinds calls show() twice with the same context string.
        if (isMessageDataOfTypeChatInvitation(data) && isContactIncludedInInvite(data) && !mine && !isChatInView(contextString))
            show(contextString, invitationBody(), data);
        if (isMessageDataOfTypeNewMessage(data) && !mine && !isChatInView(contextString))
            show(contextString, newMessageBody(), data);
    } catch (...) {
        // Swallowed: nothing is shown.
    }
    co_return;
}

// Unlike the foreground path, this one does not ask whether the chat is in view.
QCoro::Task<void> QLSecureMessagingPushNotificationHandler::onBackgroundMessage(json::Json data)
{
    try {
        if (!m_ref)
            co_return;
        const std::shared_ptr<QLSecureMessaging> facade = m_ref->read(qlSecureMessagingProvider);
        // Comes before the sender test, which needs the contact id from the cached device record.
        // If initialisation throws, the catch below ends the handling and no notification is
        // shown.
        co_await facade->initialize();
        if (didCurrentContactInitiatePush(data))
            co_return;
        const QString contextString = extractChatContextStringFromMessageData(data);
        if (isMessageDataOfTypeChatInvitation(data) && isContactIncludedInInvite(data))
            show(contextString, invitationBody(), data);
        if (isMessageDataOfTypeNewMessage(data))
            show(contextString, newMessageBody(), data);
    } catch (...) {
        // Swallowed: nothing more is shown.
    }
}

void QLSecureMessagingPushNotificationHandler::show(const QString& contextString, const QString& body, const json::Json& data)
{
    // The id depends on the context string alone, so an invitation and a message for the same chat
    // use the same notification id.
    spawn(showLocalNotification(notificationIdentifier(contextString), body, data));
}

// Notifications and taps

int QLSecureMessagingPushNotificationHandler::notificationIdentifier(const QString& contextString)
{
    // Above the app's own ids (random ones below 10000), within a positive int.
    constexpr quint32 kFirst = 10'000;
    constexpr quint32 kSpan = 0x7FFFFFFFu - kFirst;
    // The remainder lies between 0 and kSpan - 1, so the id lies between 10000 and 2147483646 and
    // the cast to int cannot overflow. A hash of 5 gives 10005. The fixed seed 0 keeps the id
    // equal between calls; two chats may still share one, as different hashes can leave the same
    // remainder.
    return static_cast<int>(kFirst + static_cast<quint32>(qHash(contextString, 0) % kSpan));
}

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::showLocalNotification(int id, QString body, json::Json data)
{
    if (!m_ref)
        co_return;
    const Ref ref = *m_ref;
    json::Json payload = json::Json::object();
    payload["data"] = std::move(data);
    // This stamp is what handleNotificationTapPayload compares to recognise a repeated tap. It
    // must stay a whole number, since a payload without an integer "_ts" is rejected there.
    payload["_ts"] = ref.read(clockProvider)->nowMsSinceEpoch();
    const auto client = ref.read(notification::localNotificationsClientProvider);
    try {
        co_await client->show(id, notificationTitle(), std::move(body), dumped(payload));
    } catch (...) {
        // A notification that cannot be shown does not reach the push service.
    }
}

// Tests just for the presence of both keys. The tap handler is stricter: it also wants an integer
// "_ts" and an object under "data", so a payload accepted here can still open nothing.
bool QLSecureMessagingPushNotificationHandler::isChatNotificationPayload(const QString& payload)
{
    const std::optional<json::Json> object = json::tryParse(payload.toUtf8());
    return object && object->is_object() && object->contains("data") && object->contains("_ts");
}

void QLSecureMessagingPushNotificationHandler::handleNotificationTapPayload(const QString& payload)
{
    const std::optional<json::Json> object = json::tryParse(payload.toUtf8());
    if (!object || !object->is_object()) {
        rest::Log::w(logTag(), u"A tapped notification opens no chat: its payload is not a JSON object"_s);
        return;
    }
    const auto stamp = object->find("_ts");
    if (stamp == object->end() || !stamp->is_number_integer()) {
        rest::Log::w(logTag(), u"A tapped notification opens no chat: its payload has no whole \"_ts\""_s);
        return;
    }
    const qint64 timestamp = stamp->get<qint64>();
    // Just the latest stamp is remembered. Taps stamped 100, 100, 200, 100 are handled, ignored,
    // handled and handled again.
    if (timestamp == m_lastTapTimestamp) {
        rest::Log::d(logTag(), u"A tapped notification was handled already (_ts "_s + QString::number(timestamp) + u")"_s);
        return;
    }
    // Stored before "data" is examined, so a payload with unusable data also counts as handled,
    // and a second tap on it is logged as a repeat.
    m_lastTapTimestamp = timestamp;
    const auto data = object->find("data");
    if (data == object->end() || !data->is_object()) {
        rest::Log::w(logTag(), u"A tapped notification opens no chat: its \"data\" is not an object"_s);
        return;
    }
    const QString contextString = extractChatContextStringFromMessageData(*data);
    if (contextString.isEmpty()) {
        rest::Log::w(logTag(), u"A tapped notification opens no chat: its data names no chat"_s);
        return;
    }
    spawn(openTappedChat(contextString));
}

// The outermost coroutine of a tap: it is spawned, so an exception from navigateToChat has to be
// caught and logged here. The describe call belongs inside the catch block, where
// std::current_exception() still refers to that failure.
QCoro::Task<void> QLSecureMessagingPushNotificationHandler::openTappedChat(QString contextString)
{
    try {
        co_await navigateToChat(contextString);
    } catch (...) {
        rest::Log::e(logTag(), u"A tapped notification could not open the chat "_s + contextString + u": "_s
                                   + QString::fromStdString(describe(std::current_exception())));
    }
}

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::checkLocalNotificationAppLaunchDetails()
{
    co_return;
}

// Opening a chat

QCoro::Task<void> QLSecureMessagingPushNotificationHandler::navigateToChat(QString contextString)
{
    if (!m_ref || contextString.isEmpty())
        co_return;
    const Ref ref = *m_ref;
    const std::shared_ptr<router::AppRouter> router = ref.read(qlRouterProvider);
    const std::shared_ptr<QLSecureMessaging> facade = ref.read(qlSecureMessagingProvider);
    co_await facade->initialize();
    // Asked after the wait, because the member may have reached the chat while the facade was
    // initialising. Only the route counts here, not whether the window is shown.
    if (isCurrentRouteChatScreen(contextString)) {
        rest::Log::i(u"navigateToChat"_s, u"isCurrentRouteChatScreen is true.."_s);
        co_return;
    }
    const std::shared_ptr<QLSecureMessagingCache> cache = ref.read(qlSecureMessagingCacheProvider);
    QLConversation conversation;
    QString organizationId;
    if (const std::shared_ptr<QLConversation> cached = cache->getConversationByContextString(contextString)) {
        // Copies the cached conversation, so the values used for the push no longer depend on the
        // shared object.
        conversation = *cached;
        organizationId = cached->organizationId;
    } else {
        // The context string is the one real detail known of an uncached chat. It is enough for
        // pushChat, which joins a chat still missing from the cache and then replaces the route
        // with one carrying the joined channel and title.
        conversation.dto.channel = u""_s;
        conversation.dto.channelName = u""_s;
        conversation.dto.chatType = rest::QLChatType::directory;
        conversation.dto.contextString = contextString;
        // A push does not supply the organisation here, so an uncached chat is opened under the
        // current account's; a cached one keeps its own.
        organizationId = ref.read(rest::qlInterceptorCacheProvider)->currentAccount().organizationId;
    }
    co_await RouterExtension::pushChat(router, organizationId, conversation, cache, ref.read(qlPubNubServiceProvider));
}

} // namespace ql::sm
