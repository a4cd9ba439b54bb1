#pragma once

#include "ql_platform_channels/binary_messenger.h"
#include "ql_platform_channels/export.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace ql::channels {

/// What one plug-in registers through: its key (the plug-in's class name) and the messenger on which
/// it creates its channels.
class QL_CHANNELS_EXPORT PluginRegistrar {
public:
    PluginRegistrar(QString key, BinaryMessenger* messenger) : m_key(std::move(key)), m_messenger(messenger) {}

    const QString& key() const { return m_key; }
    BinaryMessenger* messenger() const { return m_messenger; }

private:
    QString m_key;
    BinaryMessenger* m_messenger;
};

/// Hands out one registrar per plug-in key, in the order they are asked for.
class QL_CHANNELS_EXPORT PluginRegistry {
public:
    explicit PluginRegistry(BinaryMessenger* messenger) : m_messenger(messenger) {}

    /// The registrar for `key`; asking again for a key gives the same registrar.
    PluginRegistrar& registrarForPlugin(const QString& key);
    /// Every key asked for, first request first.
    QStringList keys() const;
    BinaryMessenger* messenger() const { return m_messenger; }

private:
    BinaryMessenger* m_messenger;
    std::vector<std::unique_ptr<PluginRegistrar>> m_registrars;
};

} // namespace ql::channels
