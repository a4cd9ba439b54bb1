/*
 * Answers session calls where no video can be streamed. Each handler replies to the call first and
 * then sends a state report on a separate channel. A start message is checked for its shape alone,
 * and its three texts are not used. No session state is kept, so ending succeeds with or without a
 * start before it.
 */
#include "ql_video_bridge/plugin.h"

#include "ql_platform_channels/standard_message_codec.h"

#include <memory>

using namespace Qt::StringLiterals;
using ql::channels::CustomEncodableValue;
using ql::channels::EncodableList;
using ql::channels::EncodableValue;

namespace ql::plugins {
namespace {

constexpr quint8 kRecordType = 128;
constexpr qint32 kLoggedOut = 0;
constexpr qint32 kError = 4;

const QString kInitSessionChannel = u"opentok_bridge.OpenTokHostApi.initSession"_s;
const QString kEndSessionChannel = u"opentok_bridge.OpenTokHostApi.endSession"_s;
const QString kStateChannel = u"opentok_bridge.OpenTokPlatformApi.onStateUpdate"_s;

/// Whether the start message is a list whose first element is a session record of three texts.
bool isSessionStart(const QByteArray& bytes)
{
    const auto decoded = channels::StandardMessageCodec::decode(bytes, {kRecordType});
    const auto* list = decoded.value ? decoded.value->getIf<EncodableList>() : nullptr;
    // Bytes that do not decode, a value that is not a list and an empty list all end here;
    // elements after the first are not looked at.
    if (!list || list->empty())
        return false;
    const auto* custom = list->front().getIf<CustomEncodableValue>();
    if (!custom || custom->type != kRecordType || !custom->value)
        return false;
    const auto* members = custom->value->getIf<EncodableList>();
    if (!members || members->size() != 3)
        return false;
    // Only the type counts: ["k", "s", ""] passes, while ["k", "s", 5] fails.
    for (const EncodableValue& member : *members) {
        if (!member.holds<QString>())
            return false;
    }
    return true;
}

QByteArray successReply()
{
    // A list holding a single null means success without a value; an error reply has three
    // elements instead.
    return channels::StandardMessageCodec::encode(EncodableValue(EncodableList {EncodableValue()}));
}

void report(channels::BinaryMessenger* messenger, qint32 state, const EncodableValue& description)
{
    // A report is a list of one record, whose content is [state, description]; for a logout that
    // is [0, null].
    const EncodableValue record(CustomEncodableValue {
        kRecordType, std::make_shared<const EncodableValue>(EncodableList {EncodableValue(state), description})});
    messenger->send(kStateChannel, channels::StandardMessageCodec::encode(EncodableValue(EncodableList {record})));
}

} // namespace

QString videoBridgePluginClassName()
{
    return u"VideoBridgePlugin"_s;
}

QString videoStreamingUnavailableText()
{
    return u"video streaming is not available on this system"_s;
}

void VideoBridgePlugin::registerWithRegistrar(channels::PluginRegistrar& registrar)
{
    // The handlers keep the messenger as a bare pointer and use it at each call, so it must still
    // exist whenever they run.
    channels::BinaryMessenger* messenger = registrar.messenger();
    messenger->setMessageHandler(kInitSessionChannel, [messenger](const QByteArray& bytes, channels::BinaryReply reply) {
        if (!isSessionStart(bytes)) {
            reply(channels::StandardMessageCodec::encode(
                EncodableValue(EncodableList {EncodableValue(u"invalid-argument"_s),
                                              EncodableValue(u"initSession needs a session record"_s), EncodableValue()})));
            return;
        }
        // The reply goes out before the report, so the start is acknowledged before the error is
        // announced.
        reply(successReply());
        report(messenger, kError, EncodableValue(videoStreamingUnavailableText()));
    });
    messenger->setMessageHandler(kEndSessionChannel, [messenger](const QByteArray&, channels::BinaryReply reply) {
        reply(successReply());
        report(messenger, kLoggedOut, EncodableValue());
    });
}

} // namespace ql::plugins
