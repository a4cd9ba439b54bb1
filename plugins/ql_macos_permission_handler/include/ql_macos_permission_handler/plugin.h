#pragma once

#include <QString>
#include <QtGlobal>

#if defined(QL_MACOS_PERMISSION_HANDLER_BUILDING)
#define QL_PERMISSION_EXPORT Q_DECL_EXPORT
#else
#define QL_PERMISSION_EXPORT Q_DECL_IMPORT
#endif

namespace ql::plugins {

/// The class name the permission plug-in registers under.
QL_PERMISSION_EXPORT QString permissionPluginClassName();

} // namespace ql::plugins
