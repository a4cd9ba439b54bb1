/*
 * Marks classes for export when QL_PLATFORM_CHANNELS_BUILDING is defined, for import otherwise.
 */
#pragma once

#include <QtGlobal>

#if defined(QL_PLATFORM_CHANNELS_BUILDING)
#define QL_CHANNELS_EXPORT Q_DECL_EXPORT
#else
#define QL_CHANNELS_EXPORT Q_DECL_IMPORT
#endif
