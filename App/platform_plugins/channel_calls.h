#pragma once

#include "ql_platform_channels/basic_message_channel.h"
#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/method_channel.h"

#include <QCoro/QCoroTask>
#include <QVariant>

#include <coroutine>
#include <functional>
#include <optional>

namespace ql::platform_plugins {

/// The messenger App was given by the host program; null before.
channels::BinaryMessenger* defaultMessenger();
void setDefaultMessenger(channels::BinaryMessenger* messenger);

/// Suspends until a callback-style operation calls back. The messenger always calls back from the event
/// loop, never inside the call that started the operation.
template<typename T>
class CallbackAwaiter {
public:
    using Start = std::function<void(std::function<void(T)>)>;

    explicit CallbackAwaiter(Start start) : m_start(std::move(start)) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        m_start([this, handle](T value) {
            m_value.emplace(std::move(value));
            handle.resume();
        });
    }
    T await_resume() { return std::move(*m_value); }

private:
    Start m_start;
    std::optional<T> m_value;
};

/// Sends one message and gives its reply; none when nobody answered.
QCoro::Task<std::optional<channels::EncodableValue>> sendMessage(channels::BasicMessageChannel channel,
                                                                 channels::EncodableValue message);

/// Invokes a method and gives the response.
QCoro::Task<channels::MethodResponse> invokeMethod(channels::MethodChannel channel, QString method,
                                                   channels::EncodableValue arguments);

/// A codec value as a QVariant: integers as int or qlonglong, lists as QVariantList, maps as QVariantMap
/// (keys by their text form), typed arrays as QList of their element type.
QVariant toVariant(const channels::EncodableValue& value);

} // namespace ql::platform_plugins
