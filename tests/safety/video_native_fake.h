#pragma once

// The native side of the video bridge as a test scripts it: it records the sessions asked for, answers
// (or holds the answer of) a start, and sends the state reports the test asks for.

#include "platform_plugins/opentok_bridge.h"
#include "ql_platform_channels/binary_messenger.h"

#include <QList>

namespace ql::test {

class FakeVideoNative {
public:
    explicit FakeVideoNative(channels::BinaryMessenger& messenger) : m_messenger(messenger)
    {
        using platform_plugins::OpenTokCodec;
        using platform_plugins::OpenTokHostApi;
        messenger.setMessageHandler(
            OpenTokHostApi::kInitSessionChannel, [this](const QByteArray& bytes, channels::BinaryReply reply) {
                const auto decoded = OpenTokCodec::decode(bytes);
                const auto* list = decoded.value ? decoded.value->getIf<channels::EncodableList>() : nullptr;
                if (list && !list->empty())
                    configs.append(OpenTokCodec::configFrom(list->front()));
                if (holdStart) {
                    heldStart = std::move(reply);
                    return;
                }
                reply(startReply);
            });
        messenger.setMessageHandler(OpenTokHostApi::kEndSessionChannel, [this](const QByteArray&, channels::BinaryReply reply) {
            ++ends;
            reply(success());
            if (loggedOutOnEnd)
                report({platform_plugins::ConnectionState::loggedOut, std::nullopt});
        });
    }

    ~FakeVideoNative()
    {
        // A video session of an earlier state may still end after the test: it finds no native side.
        using platform_plugins::OpenTokHostApi;
        m_messenger.setMessageHandler(OpenTokHostApi::kInitSessionChannel, {});
        m_messenger.setMessageHandler(OpenTokHostApi::kEndSessionChannel, {});
    }
    FakeVideoNative(const FakeVideoNative&) = delete;
    FakeVideoNative& operator=(const FakeVideoNative&) = delete;

    static QByteArray success()
    {
        return platform_plugins::OpenTokCodec::encode(
            channels::EncodableValue(channels::EncodableList {channels::EncodableValue()}));
    }

    /// Sends a report; its reply bytes are kept (empty: refused).
    void report(const platform_plugins::ConnectionStateCallback& state)
    {
        using platform_plugins::OpenTokCodec;
        sendRaw(OpenTokCodec::encode(channels::EncodableValue(channels::EncodableList {OpenTokCodec::toValue(state)})));
    }

    void sendRaw(const QByteArray& bytes)
    {
        m_messenger.send(platform_plugins::OpenTokPlatformApi::kOnStateUpdateChannel, bytes,
                         [this](const QByteArray& reply) { reportReplies.append(reply); });
    }

    QList<std::optional<platform_plugins::OpenTokConfig>> configs;
    QByteArray startReply = success();
    bool holdStart = false;
    channels::BinaryReply heldStart;
    int ends = 0;
    bool loggedOutOnEnd = true;
    QList<QByteArray> reportReplies;

private:
    channels::BinaryMessenger& m_messenger;
};

} // namespace ql::test
