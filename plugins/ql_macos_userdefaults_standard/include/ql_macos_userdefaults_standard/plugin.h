#pragma once

#include "ql_macos_userdefaults_standard/export.h"

#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/plugin_registry.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ql::plugins {

/// The class name the user-defaults plug-in registers under.
QL_USERDEFAULTS_EXPORT QString userDefaultsPluginClassName();

/// The name of the typed channel on which App asks for the user defaults.
QL_USERDEFAULTS_EXPORT QString userDefaultsChannelName();

/// What getStandardUserDefaults completes with: the map, or an error (code, message, details).
struct UserDefaultsResult {
    std::optional<channels::EncodableMap> map;
    QString code;
    std::optional<QString> message;
    channels::EncodableValue details;
};

/// The native side of the typed user-defaults channel.
class QL_USERDEFAULTS_EXPORT QlMacOsUserDefaultsStandardApi {
public:
    virtual ~QlMacOsUserDefaultsStandardApi() = default;
    virtual void getStandardUserDefaults(std::function<void(const UserDefaultsResult&)> completion) = 0;
};

/// Binds an implementation of QlMacOsUserDefaultsStandardApi to the typed channel.
class QL_USERDEFAULTS_EXPORT QlMacOsUserDefaultsStandardApiSetup {
public:
    /// With `api`, installs the channel's handler (which keeps `api` alive); without, removes it, so
    /// that calls get no reply.
    static void setUp(channels::BinaryMessenger* messenger, std::shared_ptr<QlMacOsUserDefaultsStandardApi> api);
};

/// The plug-in: answers with the standard user defaults whose values are integers, texts or Booleans.
class QL_USERDEFAULTS_EXPORT QlMacosUserdefaultsStandardPlugin : public QlMacOsUserDefaultsStandardApi {
public:
    /// The registration entry.
    static void registerWithRegistrar(channels::PluginRegistrar& registrar);

    void getStandardUserDefaults(std::function<void(const UserDefaultsResult&)> completion) override;

    /// The store's entries of integer, text or Boolean value, in the store's order. Every other value
    /// is written to standard output and left out.
    static channels::EncodableMap filteredUserDefaults();
};

} // namespace ql::plugins
