/*
 * Carries the video session's calls and state reports over binary message channels. Outgoing calls
 * wrap their arguments in a list, encode it, wait for the reply bytes and turn an error reply into
 * a PlatformException. Incoming reports take the opposite path: the bytes are decoded, the first
 * list element is checked and converted, and the handler runs before the reply goes out. Both
 * directions share the codec functions, where toValue and the matching From function must agree on
 * the number and order of members.
 */
#include "platform_plugins/opentok_bridge.h"

#include "platform_plugins/channel_calls.h"
#include "platform_plugins/platform_exception.h"

#include <memory>

using namespace Qt::StringLiterals;

namespace ql::platform_plugins {

using channels::CustomEncodableValue;
using channels::EncodableList;
using channels::EncodableValue;

// Messages are routed by these names, so the native side must use exactly the same spelling.
const QString OpenTokHostApi::kInitSessionChannel = u"opentok_bridge.OpenTokHostApi.initSession"_s;
const QString OpenTokHostApi::kEndSessionChannel = u"opentok_bridge.OpenTokHostApi.endSession"_s;
const QString OpenTokPlatformApi::kOnStateUpdateChannel = u"opentok_bridge.OpenTokPlatformApi.onStateUpdate"_s;

namespace {

/// The members of a record value: its list when `value` is a record of the bridge's code.
const EncodableList* openTokRecordMembers(const EncodableValue& value)
{
    // The result points into the value that was passed in and is valid only as long as that value
    // lives. A plain list without the record wrapper gives null, even when its members would fit.
    const auto* custom = value.getIf<CustomEncodableValue>();
    if (!custom || custom->type != kOpenTokRecordType || !custom->value)
        return nullptr;
    return custom->value->getIf<EncodableList>();
}

EncodableValue openTokRecord(EncodableList members)
{
    return EncodableValue(CustomEncodableValue {kOpenTokRecordType, std::make_shared<const EncodableValue>(std::move(members))});
}

/// Waits for the reply bytes of one message (empty: nobody answered).
QCoro::Task<QByteArray> sendBytes(channels::BinaryMessenger* messenger, QString channel, QByteArray message)
{
    // No messenger looks the same to the caller as nobody answering: both give empty bytes, which
    // call() reports as "channel-error".
    if (!messenger)
        co_return QByteArray();
    co_return co_await CallbackAwaiter<QByteArray>([&](std::function<void(QByteArray)> done) {
        messenger->send(channel, message, [done = std::move(done)](const QByteArray& reply) { done(reply); });
    });
}

std::optional<QString> optionalText(const EncodableValue& value)
{
    if (const auto* text = value.getIf<QString>())
        return *text;
    return std::nullopt;
}

} // namespace

QString connectionStateName(ConnectionState state)
{
    switch (state) {
    case ConnectionState::loggedOut:
        return u"ConnectionState.loggedOut"_s;
    case ConnectionState::loggedIn:
        return u"ConnectionState.loggedIn"_s;
    case ConnectionState::wait:
        return u"ConnectionState.wait"_s;
    case ConnectionState::onCall:
        return u"ConnectionState.onCall"_s;
    case ConnectionState::error:
        return u"ConnectionState.error"_s;
    }
    // Reached only by a number cast to the enum that names no state. With no default label in the
    // switch, a compiler can warn when a new state lacks its case.
    return u"ConnectionState.unknown"_s;
}

QByteArray OpenTokCodec::encode(const EncodableValue& value)
{
    return channels::StandardMessageCodec::encode(value);
}

channels::Decoded<EncodableValue> OpenTokCodec::decode(QByteArrayView bytes)
{
    // Decoding has to be told which record type to accept, while encoding needs no such list
    // because a record value carries its own type.
    return channels::StandardMessageCodec::decode(bytes, {kOpenTokRecordType});
}

EncodableValue OpenTokCodec::toValue(const OpenTokConfig& config)
{
    // Members are identified by position alone, so this order must stay the one configFrom reads:
    // 0 is the key, 1 the session id, 2 the token.
    return openTokRecord({EncodableValue(config.apiKey), EncodableValue(config.sessionId), EncodableValue(config.token)});
}

EncodableValue OpenTokCodec::toValue(const ConnectionStateCallback& report)
{
    // A missing description is sent as an explicit null rather than left out, because reportFrom
    // insists on exactly two members.
    return openTokRecord({EncodableValue(qint32(report.state)),
                          report.errorDescription ? EncodableValue(*report.errorDescription) : EncodableValue()});
}

std::optional<OpenTokConfig> OpenTokCodec::configFrom(const EncodableValue& value)
{
    const EncodableList* members = openTokRecordMembers(value);
    if (!members || members->size() != 3)
        return std::nullopt;
    const auto* apiKey = (*members)[0].getIf<QString>();
    const auto* sessionId = (*members)[1].getIf<QString>();
    const auto* token = (*members)[2].getIf<QString>();
    if (!apiKey || !sessionId || !token)
        return std::nullopt;
    return OpenTokConfig {*apiKey, *sessionId, *token};
}

std::optional<ConnectionStateCallback> OpenTokCodec::reportFrom(const EncodableValue& value)
{
    const EncodableList* members = openTokRecordMembers(value);
    if (!members || members->size() != 2)
        return std::nullopt;
    const std::optional<qint64> index = (*members)[0].integer();
    // The range is checked on the 64-bit value before the cast, so 4 becomes
    // ConnectionState::error while 5 or -1 is refused. A state added after error needs this upper
    // bound moved.
    if (!index || *index < qint64(ConnectionState::loggedOut) || *index > qint64(ConnectionState::error))
        return std::nullopt;
    const EncodableValue& description = (*members)[1];
    // Null and text are both accepted here, and anything else refuses the whole report. That
    // leaves optionalText below with null as its only case for "no description".
    if (!description.isNull() && !description.holds<QString>())
        return std::nullopt;
    return ConnectionStateCallback {ConnectionState(*index), optionalText(description)};
}

// The default messenger is looked up once, here. Setting another default later does not reach an
// object that already exists.
OpenTokHostApi::OpenTokHostApi(channels::BinaryMessenger* messenger) : m_messenger(messenger ? messenger : defaultMessenger()) {}

QCoro::Task<void> OpenTokHostApi::initSession(OpenTokConfig config)
{
    // The record is the single element of an argument list, the same shape in which setup()
    // expects its report.
    EncodableList message {OpenTokCodec::toValue(config)};
    co_await call(kInitSessionChannel, EncodableValue(std::move(message)));
}

QCoro::Task<void> OpenTokHostApi::endSession()
{
    co_await call(kEndSessionChannel, EncodableValue());
}

QCoro::Task<void> OpenTokHostApi::call(QString channel, EncodableValue message)
{
    const QByteArray reply = co_await sendBytes(m_messenger, channel, OpenTokCodec::encode(message));
    // The decoded value stays in a local because the list pointer below points into it. An empty
    // reply, undecodable bytes and a reply that is not a list all end in the same "channel-error".
    const auto decoded = reply.isEmpty() ? channels::Decoded<EncodableValue> {} : OpenTokCodec::decode(reply);
    const EncodableList* list = decoded.value ? decoded.value->getIf<EncodableList>() : nullptr;
    if (!list)
        throw PlatformException(u"channel-error"_s, u"Unable to establish connection on channel."_s);
    // The length of the list tells the outcome: none or one element is success, two or more are
    // code, message and optional details. A code that is not text becomes an empty string, and the
    // error is still thrown.
    if (list->size() > 1) {
        const auto* code = (*list)[0].getIf<QString>();
        const QVariant details = list->size() > 2 ? toVariant((*list)[2]) : QVariant();
        throw PlatformException(code ? *code : QString(), optionalText((*list)[1]), details);
    }
}

void OpenTokPlatformApi::setup(Handler handler, channels::BinaryMessenger* messenger)
{
    channels::BinaryMessenger* used = messenger ? messenger : defaultMessenger();
    if (!used)
        return;
    if (!handler) {
        used->setMessageHandler(kOnStateUpdateChannel, {});
        return;
    }
    used->setMessageHandler(kOnStateUpdateChannel,
                            [handler = std::move(handler)](const QByteArray& bytes, channels::BinaryReply reply) {
                                const auto decoded = OpenTokCodec::decode(bytes);
                                const EncodableList* list = decoded.value ? decoded.value->getIf<EncodableList>() : nullptr;
                                // The emptiness check must come before front(). Elements after the
                                // first are ignored.
                                const std::optional<ConnectionStateCallback> report =
                                    list && !list->empty() ? OpenTokCodec::reportFrom(list->front()) : std::nullopt;
                                if (!report)
                                    return; // refused: the dropped reply answers empty
                                // The handler runs first, so the null reply tells the sender that
                                // the report has been handled, not just received.
                                handler(*report);
                                reply(OpenTokCodec::encode(EncodableValue()));
                            });
}

} // namespace ql::platform_plugins
