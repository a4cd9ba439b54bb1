#pragma once

#include "ql_macos_permission_handler/export.h"
#include "ql_macos_permission_handler/permission_environment.h"

#include "ql_platform_channels/method_channel.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QString>

#include <memory>
#include <vector>

namespace ql::plugins {

/// The class name the permission plug-in registers under.
QL_PERMISSION_EXPORT QString permissionPluginClassName();

/// The name of the plug-in's method channel.
QL_PERMISSION_EXPORT QString permissionChannelName();

/// The camera and microphone permission plug-in: reports and requests access to capture devices. The
/// user's answers are kept per user; a request while nobody was asked shows one prompt and keeps the
/// answer.
class QL_PERMISSION_EXPORT QlMacosPermissionHandlerPlugin : public std::enable_shared_from_this<QlMacosPermissionHandlerPlugin> {
public:
    /// The registration entry.
    static void registerWithRegistrar(channels::PluginRegistrar& registrar);
    /// Registration with parts of the environment of one's own (tests).
    static void registerWithRegistrar(channels::PluginRegistrar& registrar, PermissionEnvironment environment);

    explicit QlMacosPermissionHandlerPlugin(PermissionEnvironment environment = {});

    void handle(const channels::MethodCall& call, channels::MethodResult result);

    int authorizationStatus(MediaType type) const;

private:
    void requestAccess(MediaType type, channels::MethodResult result);
    void keepAnswer(MediaType type, bool granted);

    PermissionEnvironment m_environment;
    std::vector<channels::MethodResult> m_waiting[2];
};

} // namespace ql::plugins
