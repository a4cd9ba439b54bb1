/*
 * Keeps the chosen environment and region together with the API address they give, and publishes
 * that address to watchers. Both setters go through one method, which computes the address, stores
 * the settings and publishes last.
 */
#include "ql_rest_api/ql_dovrenna_api_config.h"

#include "kernel/providers/provider_container.h"

namespace ql::rest {

QLDovrennaApiConfig::QLDovrennaApiConfig()
    : Notifier<QLApiConfig>(QLApiConfig {memberApiBaseUrl(QLEnvironment::qa1, QLRegion::us)})
{
    // The base class is built before the members, so its address comes from literals, which must
    // match the header's defaults for environment and region.
    m_baseUrl = state().baseUrl;
}

void QLDovrennaApiConfig::setEnvironment(QLEnvironment value)
{
    publish(value, m_region);
}

void QLDovrennaApiConfig::setRegion(QLRegion value)
{
    publish(m_environment, value);
}

void QLDovrennaApiConfig::publish(QLEnvironment environment, QLRegion region)
{
    // Computed before anything is kept, so a missing host changes nothing.
    QString address = memberApiBaseUrl(environment, region, m_version);
    m_environment = environment;
    m_region = region;
    // Copied here because the next line moves the text away.
    m_baseUrl = address;
    setState(QLApiConfig {std::move(address)});
}

std::shared_ptr<QLDovrennaApiConfig> QLDovrennaApiConfig::build(Ref& ref)
{
    auto config = std::make_shared<QLDovrennaApiConfig>();
    const auto storedEnvironment = ref.read(qLStoredEnvironmentProvider);
    // An empty function cannot be called, so qa1 stands in for it.
    config->setEnvironment(storedEnvironment ? storedEnvironment() : QLEnvironment::qa1);
    return config;
}

} // namespace ql::rest
