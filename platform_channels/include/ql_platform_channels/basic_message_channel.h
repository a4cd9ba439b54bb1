#pragma once

#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/export.h"

#include <functional>
#include <optional>

namespace ql::channels {

using MessageReply = std::function<void(const EncodableValue& reply)>;
using MessageHandler = std::function<void(const EncodableValue& message, MessageReply reply)>;
/// Gets the reply to a sent message; none when nobody answered (or the answer was unreadable).
using MessageReplyCallback = std::function<void(const std::optional<EncodableValue>& reply)>;

/// A named channel of single messages with the standard message codec (the typed channel form).
class QL_CHANNELS_EXPORT BasicMessageChannel {
public:
    BasicMessageChannel(BinaryMessenger* messenger, QString name);

    const QString& name() const { return m_name; }

    /// Installs the handler; an empty one removes it, so that messages get no reply. A message that
    /// cannot be decoded gets no reply and never reaches the handler.
    void setMessageHandler(MessageHandler handler) const;
    void send(const EncodableValue& message, MessageReplyCallback onReply = {}) const;

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace ql::channels
