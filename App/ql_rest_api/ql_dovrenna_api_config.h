#pragma once

#include "kernel/providers/provider.h"
#include "ql_rest_api/ql_api_config.h"
#include "ql_rest_api/ql_environment.h"

#include <functional>

namespace ql::rest {

/// Holds the member API's environment and region and publishes the QLApiConfig they give. Every
/// setter computes the address afresh from both settings and publishes it; whatever watches
/// qLDovrennaApiConfigProvider is rebuilt when the address changes. The region is not persisted here.
class QLDovrennaApiConfig : public Notifier<QLApiConfig> {
public:
    /// qa1 in region us.
    QLDovrennaApiConfig();

    /// The last address computed.
    const QString& baseUrl() const { return m_baseUrl; }
    QLEnvironment environment() const { return m_environment; }
    QLRegion region() const { return m_region; }
    QLDovrennaVersion version() const { return m_version; }

    /// Keeps the environment and publishes the address of it in the current region.
    void setEnvironment(QLEnvironment value);
    /// Keeps the region and publishes the address of it in the current environment.
    void setRegion(QLRegion value);

    /// What the provider runs on its first read: applies the stored environment (see
    /// qLStoredEnvironmentProvider); the region stays us.
    static std::shared_ptr<QLDovrennaApiConfig> build(Ref& ref);

private:
    void publish(QLEnvironment environment, QLRegion region);

    QString m_baseUrl;
    QLEnvironment m_environment = QLEnvironment::qa1;
    QLRegion m_region = QLRegion::us;
    QLDovrennaVersion m_version = QLDovrennaVersion::v2;
};

/// The account store's environment (QLInterceptorCache::environment: qa1 until its init restored the
/// stored one), read through qlInterceptorCacheProvider.
std::function<QLEnvironment()> accountStoreEnvironment(Ref& ref);

/// The environment the account store holds, as a function read when the API configuration is first
/// built; tests override it.
inline const Provider<std::function<QLEnvironment()>> qLStoredEnvironmentProvider("qLStoredEnvironmentProvider", [](Ref& ref) {
    return accountStoreEnvironment(ref);
});

/// The process-wide API configuration: watch it for the QLApiConfig, or take its notifier to change
/// the environment or the region.
inline const NotifierProvider<QLDovrennaApiConfig> qLDovrennaApiConfigProvider("qLDovrennaApiConfigProvider",
                                                                               &QLDovrennaApiConfig::build);

} // namespace ql::rest
