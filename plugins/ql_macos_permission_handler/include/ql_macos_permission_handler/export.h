/*
 * Marks the permission plug-in's public symbols as exported in its own build and imported
 * elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QL_MACOS_PERMISSION_HANDLER_BUILDING)
#define QL_PERMISSION_EXPORT Q_DECL_EXPORT
#else
#define QL_PERMISSION_EXPORT Q_DECL_IMPORT
#endif
