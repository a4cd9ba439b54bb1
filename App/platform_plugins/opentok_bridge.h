#pragma once

// App's side of the video bridge plug-in: three typed message channels whose messages use the standard
// message codec extended by one record type (code 128, the record written as a standard list).

#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/standard_message_codec.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace ql::platform_plugins {

/// The code under which the bridge's records travel.
inline constexpr quint8 kOpenTokRecordType = 128;

/// The video session to join: app key, session id and token, all required.
struct OpenTokConfig {
    QString apiKey;
    QString sessionId;
    QString token;
    friend bool operator==(const OpenTokConfig&, const OpenTokConfig&) = default;
};

/// The native session's state; the index travels on the channel.
enum class ConnectionState { loggedOut = 0, loggedIn = 1, wait = 2, onCall = 3, error = 4 };

/// "ConnectionState.<name>".
QString connectionStateName(ConnectionState state);

/// A state report of the native side.
struct ConnectionStateCallback {
    ConnectionState state = ConnectionState::wait;
    std::optional<QString> errorDescription;
    friend bool operator==(const ConnectionStateCallback&, const ConnectionStateCallback&) = default;
};

/// The extended codec. Outside bytes are untrusted: a record value must be a list of exactly the
/// record's member types (texts and the index present, the index a known state), otherwise the
/// conversion gives none and the message is refused.
class OpenTokCodec {
public:
    static QByteArray encode(const channels::EncodableValue& value);
    static channels::Decoded<channels::EncodableValue> decode(QByteArrayView bytes);

    static channels::EncodableValue toValue(const OpenTokConfig& config);
    static channels::EncodableValue toValue(const ConnectionStateCallback& report);
    static std::optional<OpenTokConfig> configFrom(const channels::EncodableValue& value);
    static std::optional<ConnectionStateCallback> reportFrom(const channels::EncodableValue& value);
};

/// Starts and ends the native session.
class OpenTokHostApi {
public:
    static const QString kInitSessionChannel;
    static const QString kEndSessionChannel;

    /// Uses `messenger`, or the default messenger when none is given.
    explicit OpenTokHostApi(channels::BinaryMessenger* messenger = nullptr);

    /// Fails with PlatformException: "channel-error" ("Unable to establish connection on channel.")
    /// when nobody answers, or the native side's code, message and details.
    QCoro::Task<void> initSession(OpenTokConfig config);
    QCoro::Task<void> endSession();

private:
    QCoro::Task<void> call(QString channel, channels::EncodableValue message);

    channels::BinaryMessenger* m_messenger;
};

/// State reports from the native side.
class OpenTokPlatformApi {
public:
    static const QString kOnStateUpdateChannel;
    using Handler = std::function<void(const ConnectionStateCallback&)>;

    /// Installs `handler` on the report channel, replacing the previous one (an empty handler removes
    /// it). A message whose element 0 is not a present report is refused: no call, no reply.
    static void setup(Handler handler, channels::BinaryMessenger* messenger = nullptr);
};

} // namespace ql::platform_plugins
