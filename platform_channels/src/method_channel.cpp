/*
 * Turns method calls and their answers into messages on a named channel. A call is encoded and
 * sent, decoded on the handler's side and passed on with a MethodResult, whose envelope travels
 * back to be decoded for the caller.
 */
#include "ql_platform_channels/method_channel.h"

using namespace Qt::StringLiterals;

namespace ql::channels {

void MethodResult::success(const EncodableValue& result)
{
    // The messenger's reply accepts one answer, shared by all copies of this object; later ones
    // are logged and dropped.
    m_reply(StandardMethodCodec::encodeSuccessEnvelope(result));
}

void MethodResult::error(const QString& code, const std::optional<QString>& message, const EncodableValue& details)
{
    m_reply(StandardMethodCodec::encodeErrorEnvelope(code, message, details));
}

void MethodResult::notImplemented()
{
    // decodeEnvelope reads empty bytes as not-implemented. The messenger also answers empty when
    // there is no handler or the reply is dropped, so the caller can't tell these apart.
    m_reply(QByteArray());
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name) : m_messenger(messenger), m_name(std::move(name)) {}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [name = m_name, handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            auto call = StandardMethodCodec::decodeMethodCall(message);
            if (!call) {
                qWarning("Unreadable method call on channel %s: %s", qPrintable(name), qPrintable(call.error));
                reply(QByteArray());
                return;
            }
            // The handler owns the result and may keep it to answer after returning.
            handler(*call.value, MethodResult(std::move(reply)));
        });
}

void MethodChannel::invokeMethod(const QString& method, const EncodableValue& arguments, MethodResponseCallback onResponse) const
{
    // Stays empty without a callback; the messenger then discards whatever answer comes.
    BinaryReply reply;
    if (onResponse) {
        reply = [name = m_name, onResponse = std::move(onResponse)](const QByteArray& bytes) {
            auto response = StandardMethodCodec::decodeEnvelope(bytes);
            if (!response) {
                onResponse(
                    MethodResponse::error(u"channel-error"_s, u"Unreadable reply on channel %1: %2"_s.arg(name, response.error)));
                return;
            }
            onResponse(*response.value);
        };
    }
    m_messenger->send(m_name, StandardMethodCodec::encodeMethodCall({method, arguments}), std::move(reply));
}

} // namespace ql::channels
