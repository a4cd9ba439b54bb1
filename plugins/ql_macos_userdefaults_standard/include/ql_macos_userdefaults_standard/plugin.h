#pragma once

#include <QString>
#include <QtGlobal>

#if defined(QL_MACOS_USERDEFAULTS_STANDARD_BUILDING)
#define QL_USERDEFAULTS_EXPORT Q_DECL_EXPORT
#else
#define QL_USERDEFAULTS_EXPORT Q_DECL_IMPORT
#endif

namespace ql::plugins {

/// The class name the user-defaults plug-in registers under.
QL_USERDEFAULTS_EXPORT QString userDefaultsPluginClassName();

} // namespace ql::plugins
