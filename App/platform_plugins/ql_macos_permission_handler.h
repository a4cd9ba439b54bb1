#pragma once

#include "ql_platform_channels/binary_messenger.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace ql::platform_plugins {

/// Where QlMacosPermissionHandler's calls go; the channel implementation unless replaced.
class QlMacosPermissionHandlerPlatform {
public:
    virtual ~QlMacosPermissionHandlerPlatform() = default;

    virtual QCoro::Task<bool> requestCameraPermission() = 0;
    virtual QCoro::Task<bool> requestMicrophonePermission() = 0;

    /// The current implementation (created on first use).
    static QlMacosPermissionHandlerPlatform& instance();
    static void setInstance(std::unique_ptr<QlMacosPermissionHandlerPlatform> platform);
};

/// Asks the native permission plug-in over the "ql_macos_permission_handler" method channel.
class MethodChannelQlMacosPermissionHandler : public QlMacosPermissionHandlerPlatform {
public:
    /// Uses `messenger`, or the default messenger at the time of each call when none is given.
    explicit MethodChannelQlMacosPermissionHandler(channels::BinaryMessenger* messenger = nullptr);

    QCoro::Task<bool> requestCameraPermission() override;
    QCoro::Task<bool> requestMicrophonePermission() override;

private:
    QCoro::Task<bool> request(QString method);

    channels::BinaryMessenger* m_messenger;
};

/// Camera and microphone access for the features that need it. True when access is granted; a null
/// answer counts as false; an error or not-implemented reply fails with PlatformException.
class QlMacosPermissionHandler {
public:
    QCoro::Task<bool> requestCameraPermission();
    QCoro::Task<bool> requestMicrophonePermission();
};

} // namespace ql::platform_plugins
