/*
 * Supplies the fixed class name text of the permission plug-in.
 */
#include "ql_macos_permission_handler/plugin.h"

namespace ql::plugins {

QString permissionPluginClassName()
{
    return QStringLiteral("QlMacosPermissionHandlerPlugin");
}

} // namespace ql::plugins
