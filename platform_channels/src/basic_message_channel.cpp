/*
 * Puts standard-codec values on a named messenger channel in both directions: incoming bytes are
 * decoded before the handler sees them, and its answer is encoded on the way back. The callbacks
 * capture the name by copy instead of `this`, so they don't depend on the channel object staying
 * alive.
 */
#include "ql_platform_channels/basic_message_channel.h"

#include "ql_platform_channels/standard_message_codec.h"

namespace ql::channels {

BasicMessageChannel::BasicMessageChannel(BinaryMessenger* messenger, QString name)
    : m_messenger(messenger), m_name(std::move(name))
{
}

void BasicMessageChannel::setMessageHandler(MessageHandler handler) const
{
    if (!handler) {
        m_messenger->setMessageHandler(m_name, {});
        return;
    }
    m_messenger->setMessageHandler(
        m_name, [name = m_name, handler = std::move(handler)](const QByteArray& message, BinaryReply reply) {
            // An empty message decodes as null and still reaches the handler; only malformed bytes
            // stop here.
            auto decoded = StandardMessageCodec::decode(message);
            if (!decoded) {
                qWarning("Unreadable message on channel %s: %s", qPrintable(name), qPrintable(decoded.error));
                reply(QByteArray());
                return;
            }
            handler(*decoded.value,
                    [reply = std::move(reply)](const EncodableValue& value) { reply(StandardMessageCodec::encode(value)); });
        });
}

void BasicMessageChannel::send(const EncodableValue& message, MessageReplyCallback onReply) const
{
    BinaryReply reply;
    if (onReply) {
        reply = [name = m_name, onReply = std::move(onReply)](const QByteArray& bytes) {
            // Empty bytes mean nobody answered. A handler that answers null sends one byte, so it
            // arrives as a null value, not as nullopt.
            if (bytes.isEmpty()) {
                onReply(std::nullopt);
                return;
            }
            auto decoded = StandardMessageCodec::decode(bytes);
            if (!decoded)
                qWarning("Unreadable reply on channel %s: %s", qPrintable(name), qPrintable(decoded.error));
            // After a failed decode the value is nullopt, so the caller is told either way.
            onReply(decoded.value);
        };
    }
    m_messenger->send(m_name, StandardMessageCodec::encode(message), std::move(reply));
}

} // namespace ql::channels
