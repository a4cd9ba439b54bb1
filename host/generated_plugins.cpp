/*
 * Lists the native plug-ins in a fixed order and walks that list to register them. A row pairs a
 * key with an optional function: the registry is asked for a registrar under the key, and the
 * function, where there is one, then receives it. A plug-in is added or filled in by editing its
 * row, with no change to the loop.
 */
#include "generated_plugins.h"

#include "ql_macos_permission_handler/plugin.h"
#include "ql_macos_userdefaults_standard/plugin.h"
#include "ql_video_bridge/plugin.h"

using namespace Qt::StringLiterals;

namespace ql::host {

QList<PluginRow> generatedPluginRows()
{
    // A row with a key alone keeps the null default of registerWith. The rows with a function also
    // take their key from the plug-in's code, so that name is not spelled out a second time here.
    return {
        {u"IncomingAppLinksPlugin"_s},
        {u"AudioSessionPlugin"_s},
        {u"ConnectivityPlugin"_s},
        {u"DeviceInfoPlugin"_s},
        {plugins::permissionPluginClassName(), &plugins::QlMacosPermissionHandlerPlugin::registerWithRegistrar},
        {plugins::userDefaultsPluginClassName(), &plugins::QlMacosUserdefaultsStandardPlugin::registerWithRegistrar},
        {u"FileSelectorPlugin"_s},
        {u"AnalyticsPlugin"_s},
        {u"InstallationIdentityPlugin"_s},
        {u"PushAnalyticsCorePlugin"_s},
        {u"CrashReportsPlugin"_s},
        {u"PushMessagingPlugin"_s},
        {u"BluetoothLePlugin"_s},
        {u"LocalNotificationsPlugin"_s},
        {u"AppBadgePlugin"_s},
        {u"SecureStoragePlugin"_s},
        {u"TimeZonePlugin"_s},
        {u"GeolocationPlugin"_s},
        {u"AudioPlaybackPlugin"_s},
        {u"ManagedConfigurationPlugin"_s},
        {u"MapsLauncherPlugin"_s},
        {plugins::videoBridgePluginClassName(), &plugins::VideoBridgePlugin::registerWithRegistrar},
        {u"PackageInfoPlugin"_s},
        {u"StandardFoldersPlugin"_s},
        {u"AutomationDriverPlugin"_s},
        {u"ScreensPlugin"_s},
        {u"ShareSheetPlugin"_s},
        {u"PreferencesPlugin"_s},
        {u"SodiumPlugin"_s}, // libsodium needs no channel: the registrar is asked for and left unused
        {u"SqlitePlugin"_s},
        {u"DateTimeFormatsPlugin"_s},
        {u"SystemTrayPlugin"_s},
        {u"UrlSchemesPlugin"_s},
        {u"UrlLauncherPlugin"_s},
        {u"VideoPlaybackPlugin"_s},
        {u"WakeLockPlugin"_s},
        {u"WindowManagerPlugin"_s},
        {u"WindowSizePlugin"_s},
    };
}

void RegisterGeneratedPlugins(channels::PluginRegistry& registry)
{
    for (const PluginRow& row : generatedPluginRows()) {
        // Asked for before the null check, so that rows without a function get a registrar too.
        channels::PluginRegistrar& registrar = registry.registrarForPlugin(row.key);
        if (row.registerWith)
            row.registerWith(registrar);
    }
}

} // namespace ql::host
