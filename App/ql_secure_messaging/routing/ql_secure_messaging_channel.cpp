#include "ql_secure_messaging/routing/ql_secure_messaging_channel.h"

#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "platform_plugins/channel_calls.h"
#include "ql_platform_channels/method_channel.h"
#include "ql_rest_api/ql_log.h"
#include "ql_secure_messaging/routing/ql_push_notification_handler.h"

using namespace Qt::StringLiterals;

namespace ql::sm {

namespace {

const QString kChannelLogTag = u"QLSecureMessaging"_s;

QString valueTypeName(const channels::EncodableValue& value)
{
    if (value.isNull())
        return u"Null"_s;
    if (value.holds<bool>())
        return u"bool"_s;
    if (value.integer())
        return u"int"_s;
    if (value.holds<double>())
        return u"double"_s;
    if (value.holds<QString>())
        return u"String"_s;
    if (value.holds<channels::EncodableList>())
        return u"List"_s;
    if (value.holds<channels::EncodableMap>())
        return u"Map"_s;
    return u"Object"_s;
}

/// The text member `key` of a codec map; none when absent or not a text.
std::optional<QString> mapText(const channels::EncodableMap& map, const QString& key)
{
    for (const auto& [name, value] : map) {
        if (const auto* text = name.getIf<QString>(); text && *text == key) {
            if (const auto* found = value.getIf<QString>())
                return *found;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool shouldPresentChatNotification(const QLSecureMessagingPushNotificationHandler& handler,
                                   const channels::EncodableValue& arguments)
{
    rest::Log::i(kChannelLogTag, u"_nativePlatformCall: Arguments Type: "_s + valueTypeName(arguments));
    const auto* map = arguments.getIf<channels::EncodableMap>();
    if (!map) {
        rest::Log::i(kChannelLogTag, u"_nativePlatformCall: could not cast data to map object"_s);
        return false;
    }
    const std::optional<QString> contextString = mapText(*map, u"conversation"_s);
    std::optional<QString> sender = mapText(*map, u"senderContactId"_s);
    if (!sender)
        sender = mapText(*map, u"contactId"_s);
    rest::Log::i(kChannelLogTag,
                 u"contextString: "_s + contextString.value_or(u"null"_s) + u" senderId: "_s + sender.value_or(u"null"_s));
    if (!contextString) {
        rest::Log::i(kChannelLogTag, u"_nativePlatformCall: context string NULL"_s);
        return false;
    }
    const bool isMe = sender && *sender == handler.getMyContactId();
    rest::Log::i(kChannelLogTag, u"_nativePlatformCall: isMe: "_s + (isMe ? u"true"_s : u"false"_s));
    if (isMe)
        return false;
    const bool onScreen = handler.isChatInView(*contextString);
    rest::Log::i(kChannelLogTag, u"isContextStringCurrentChatPage: "_s + (onScreen ? u"true"_s : u"false"_s));
    return !onScreen;
}

QCoro::Task<void> openChatFromNative(std::shared_ptr<QLSecureMessagingPushNotificationHandler> handler, QString contextString)
{
    co_await handler->navigateToChat(std::move(contextString));
}

void handleNativeCall(const Ref& ref, const channels::MethodCall& call, channels::MethodResult result)
{
    rest::Log::d(kChannelLogTag, call.method);
    try {
        if (call.method == u"shouldPresentChatNotification"_s) {
            const auto handler = ref.read(qlSecureMessagingPushNotificationHandler);
            result.success(shouldPresentChatNotification(*handler, call.arguments));
        } else if (call.method == u"incrementBadgeCount"_s) {
            result.success();
        } else if (call.method == u"navigateToChat"_s) {
            const auto* contextString = call.arguments.getIf<QString>();
            // A context string becomes a route's path segment: an empty one opens nothing.
            if (contextString && !contextString->isEmpty())
                spawn(openChatFromNative(ref.read(qlSecureMessagingPushNotificationHandler), *contextString));
            result.success();
        } else {
            result.error(u"Unimplemented"_s, std::nullopt,
                         channels::EncodableValue(u"Method "_s + call.method + u" not implemented"_s));
        }
    } catch (...) {
        result.error(u"error"_s, QString::fromStdString(describe(std::current_exception())));
    }
}

} // namespace

void installSecureMessagingChannel(Ref ref, channels::BinaryMessenger* messenger)
{
    if (!messenger)
        messenger = platform_plugins::defaultMessenger();
    if (!messenger)
        return;
    const channels::MethodChannel channel(messenger, kSecureMessagingChannelName);
    channel.setMethodCallHandler([ref](const channels::MethodCall& call, channels::MethodResult result) {
        handleNativeCall(ref, call, std::move(result));
    });
}

namespace {
void installOnDefaultMessenger(Ref ref)
{
    installSecureMessagingChannel(std::move(ref));
}
} // namespace

std::shared_ptr<const std::function<void(Ref)>> secureMessagingChannelInstaller()
{
    return std::make_shared<const std::function<void(Ref)>>(&installOnDefaultMessenger);
}

} // namespace ql::sm
