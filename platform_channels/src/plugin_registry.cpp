/*
 * Keeps one registrar per key in a vector, created on first request and not removed afterwards, so
 * its order is the order of first requests.
 */
#include "ql_platform_channels/plugin_registry.h"

namespace ql::channels {

PluginRegistrar& PluginRegistry::registrarForPlugin(const QString& key)
{
    for (const auto& registrar : m_registrars) {
        if (registrar->key() == key)
            return *registrar;
    }
    // Held by pointer so that references handed out earlier stay valid when the vector grows.
    m_registrars.push_back(std::make_unique<PluginRegistrar>(key, m_messenger));
    return *m_registrars.back();
}

QStringList PluginRegistry::keys() const
{
    QStringList keys;
    for (const auto& registrar : m_registrars)
        keys.append(registrar->key());
    return keys;
}

} // namespace ql::channels
