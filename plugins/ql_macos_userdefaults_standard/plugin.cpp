/*
 * Supplies a fixed class name text for the user-defaults plug-in.
 */
#include "ql_macos_userdefaults_standard/plugin.h"

namespace ql::plugins {

QString userDefaultsPluginClassName()
{
    return QStringLiteral("QlMacOsUserDefaultsStandardPlugin");
}

} // namespace ql::plugins
