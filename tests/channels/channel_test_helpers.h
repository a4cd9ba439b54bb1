#pragma once

#include "kit/task_outcome.h"
#include "ql_platform_channels/basic_message_channel.h"
#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/method_channel.h"

#include <optional>

namespace ql::test {

/// The reply to a raw message; none if no reply came at all.
inline std::optional<QByteArray> sendAndWait(channels::BinaryMessenger& messenger, const QString& channel,
                                             const QByteArray& message)
{
    std::optional<QByteArray> reply;
    messenger.send(channel, message, [&reply](const QByteArray& bytes) { reply = bytes; });
    spinUntil([&] { return reply.has_value(); });
    return reply;
}

/// The response to a method call; none if the callback never ran.
inline std::optional<channels::MethodResponse> invokeAndWait(channels::BinaryMessenger& messenger, const QString& channel,
                                                             const QString& method,
                                                             const channels::EncodableValue& arguments = {})
{
    std::optional<channels::MethodResponse> response;
    channels::MethodChannel(&messenger, channel).invokeMethod(method, arguments, [&response](const channels::MethodResponse& r) {
        response = r;
    });
    spinUntil([&] { return response.has_value(); });
    return response;
}

} // namespace ql::test
