/*
 * Marks the video bridge's public symbols as exported in its own build and imported elsewhere.
 */
#pragma once

#include <QtGlobal>

#if defined(QL_VIDEO_BRIDGE_BUILDING)
#define QL_VIDEO_BRIDGE_EXPORT Q_DECL_EXPORT
#else
#define QL_VIDEO_BRIDGE_EXPORT Q_DECL_IMPORT
#endif
