#pragma once

#include "ql_platform_channels/basic_message_channel.h"
#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/method_channel.h"

#include <QCoreApplication>

#include <optional>

namespace ql::test {

/// Runs posted events until `done()` holds; false if it never does. Channel traffic needs only a few
/// rounds, so the bound only guards against a reply that never comes.
template <typename Done>
bool spinUntil(Done done)
{
    for (int round = 0; round < 1000 && !done(); ++round)
        QCoreApplication::processEvents();
    return done();
}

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
inline std::optional<channels::MethodResponse> invokeAndWait(channels::BinaryMessenger& messenger,
    const QString& channel, const QString& method, const channels::EncodableValue& arguments = {})
{
    std::optional<channels::MethodResponse> response;
    channels::MethodChannel(&messenger, channel)
        .invokeMethod(method, arguments, [&response](const channels::MethodResponse& r) { response = r; });
    spinUntil([&] { return response.has_value(); });
    return response;
}

} // namespace ql::test
