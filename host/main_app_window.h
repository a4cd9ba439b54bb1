#pragma once

#include "ql_platform_channels/plugin_registry.h"

class QWindow;

namespace ql::host {

/// Sets up the main window that App gave: places it at the top right of the primary screen's
/// available area (its size unchanged), opens the host's user-defaults channel and registers every
/// native plug-in.
void setUpMainWindow(QWindow& window, channels::PluginRegistry& registry);

} // namespace ql::host
