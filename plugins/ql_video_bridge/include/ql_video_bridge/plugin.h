#pragma once

#include "ql_platform_channels/encodable_value.h"
#include "ql_platform_channels/plugin_registry.h"
#include "ql_video_bridge/export.h"

#include <QString>

namespace ql::plugins {

/// The key the video bridge registers under.
QL_VIDEO_BRIDGE_EXPORT QString videoBridgePluginClassName();

/// The text of the error report that follows every session start.
QL_VIDEO_BRIDGE_EXPORT QString videoStreamingUnavailableText();

/// The video bridge on a system without a video SDK. "initSession" (a list holding one session record:
/// code 128, then [app key, session id, token]) is answered with success and followed by the report
/// `error` with `videoStreamingUnavailableText()`; "endSession" is answered with success and followed by
/// the report `loggedOut`. A start message that is not such a record is answered with the error
/// "invalid-argument" and reports nothing.
class QL_VIDEO_BRIDGE_EXPORT VideoBridgePlugin {
public:
    static void registerWithRegistrar(channels::PluginRegistrar& registrar);
};

} // namespace ql::plugins
