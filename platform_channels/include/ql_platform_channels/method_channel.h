#pragma once

#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/export.h"
#include "ql_platform_channels/standard_method_codec.h"

#include <functional>

namespace ql::channels {

/// The answer a method-call handler owes: call exactly one of the three, now or later.
class QL_CHANNELS_EXPORT MethodResult {
public:
    explicit MethodResult(BinaryReply reply) : m_reply(std::move(reply)) {}

    void success(const EncodableValue& result = {});
    void error(const QString& code, const std::optional<QString>& message = std::nullopt, const EncodableValue& details = {});
    void notImplemented();

private:
    BinaryReply m_reply;
};

using MethodCallHandler = std::function<void(const MethodCall& call, MethodResult result)>;
using MethodResponseCallback = std::function<void(const MethodResponse& response)>;

/// A named channel of method calls over the messenger, with the standard method codec.
class QL_CHANNELS_EXPORT MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, QString name);

    const QString& name() const { return m_name; }

    /// Installs the handler; an empty one removes it. A call that cannot be decoded gets the
    /// not-implemented reply and never reaches the handler.
    void setMethodCallHandler(MethodCallHandler handler) const;
    /// Calls `method`. A reply that cannot be decoded arrives as the error "channel-error".
    void invokeMethod(const QString& method, const EncodableValue& arguments, MethodResponseCallback onResponse = {}) const;

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace ql::channels
