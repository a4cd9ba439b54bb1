/*
 * Asks the macOS side for camera and microphone permission over a method channel.
 * QlMacosPermissionHandler forwards to the current platform object, which is the method-channel
 * implementation unless another was installed. That implementation sends the method name without
 * arguments and turns the response into a Boolean or an exception.
 */
#include "platform_plugins/ql_macos_permission_handler.h"

#include "platform_plugins/channel_calls.h"
#include "platform_plugins/platform_exception.h"

using namespace Qt::StringLiterals;
using ql::channels::EncodableValue;
using ql::channels::MethodResponse;

namespace ql::platform_plugins {
namespace {

std::unique_ptr<QlMacosPermissionHandlerPlatform>& current()
{
    static std::unique_ptr<QlMacosPermissionHandlerPlatform> platform;
    return platform;
}

} // namespace

QlMacosPermissionHandlerPlatform& QlMacosPermissionHandlerPlatform::instance()
{
    // Created on first use, and again after setInstance() was given null, so the reference
    // returned is always to a live object.
    if (!current())
        current() = std::make_unique<MethodChannelQlMacosPermissionHandler>();
    return *current();
}

void QlMacosPermissionHandlerPlatform::setInstance(std::unique_ptr<QlMacosPermissionHandlerPlatform> platform)
{
    // Destroys the previous platform object, so references obtained earlier from instance() must
    // not be used afterwards.
    current() = std::move(platform);
}

MethodChannelQlMacosPermissionHandler::MethodChannelQlMacosPermissionHandler(channels::BinaryMessenger* messenger)
    : m_messenger(messenger)
{
}

QCoro::Task<bool> MethodChannelQlMacosPermissionHandler::requestCameraPermission()
{
    return request(u"requestCameraPermission"_s);
}

QCoro::Task<bool> MethodChannelQlMacosPermissionHandler::requestMicrophonePermission()
{
    return request(u"requestMicrophonePermission"_s);
}

QCoro::Task<bool> MethodChannelQlMacosPermissionHandler::request(QString method)
{
    const QString channelName = u"ql_macos_permission_handler"_s;
    // Looked up for every request, so an instance created before the default messenger was set
    // still finds it later.
    channels::BinaryMessenger* messenger = m_messenger ? m_messenger : defaultMessenger();
    // Since this is a coroutine, the exception reaches the caller when the task is awaited, not at
    // the call itself.
    if (!messenger)
        throw MissingPluginException(method, channelName);
    const MethodResponse response =
        co_await invokeMethod(channels::MethodChannel(messenger, channelName), method, EncodableValue());
    switch (response.kind) {
    case MethodResponse::Kind::NotImplemented:
        throw MissingPluginException(method, channelName);
    case MethodResponse::Kind::Error:
        throw PlatformException(response.code, response.message, toVariant(response.details));
    case MethodResponse::Kind::Success:
        break;
    }
    // A successful reply without a value counts as not granted, whereas a value of another type,
    // such as the text "true", is an error.
    if (response.result.isNull())
        co_return false;
    const auto* granted = response.result.getIf<bool>();
    if (!granted)
        throw TypeError("the permission reply is not a Boolean");
    co_return *granted;
}

QCoro::Task<bool> QlMacosPermissionHandler::requestCameraPermission()
{
    return QlMacosPermissionHandlerPlatform::instance().requestCameraPermission();
}

QCoro::Task<bool> QlMacosPermissionHandler::requestMicrophonePermission()
{
    return QlMacosPermissionHandlerPlatform::instance().requestMicrophonePermission();
}

} // namespace ql::platform_plugins
