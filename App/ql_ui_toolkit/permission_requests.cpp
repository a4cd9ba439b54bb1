#include "ql_ui_toolkit/permission_requests.h"

#include "kernel/errors.h"
#include "platform_plugins/ql_macos_permission_handler.h"

namespace ql::ui {

QCoro::Task<bool> requestPermission(PermissionKind kind, QString, std::optional<double>, std::optional<double>, bool)
{
    co_return co_await simpleRequestPermission(kind);
}

QCoro::Task<bool> simpleRequestPermission(PermissionKind kind)
{
    platform_plugins::QlMacosPermissionHandler handler;
    switch (kind) {
    case PermissionKind::camera:
        co_return co_await handler.requestCameraPermission();
    case PermissionKind::microphone:
        co_return co_await handler.requestMicrophonePermission();
    default:
        throw UnsupportedError("for mac only supporting camera and microphone with this method");
    }
}

} // namespace ql::ui
