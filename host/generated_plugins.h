#pragma once

#include "ql_platform_channels/plugin_registry.h"

#include <QList>
#include <QString>

namespace ql::host {

/// One row of the native plug-ins, in registration order: the key a registrar is asked for, and the
/// plug-in's registration entry (none while that plug-in does not exist here yet).
struct PluginRow {
    QString key;
    void (*registerWith)(channels::PluginRegistrar& registrar) = nullptr;
};

QList<PluginRow> generatedPluginRows();

/// Asks the registry for a registrar for every row, in order, and registers the plug-ins that exist.
void RegisterGeneratedPlugins(channels::PluginRegistry& registry);

} // namespace ql::host
