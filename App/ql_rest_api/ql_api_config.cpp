/*
 * Builds the root address of the member API from the host configured for an environment and a
 * region, and defines the JSON form of the record that carries it.
 */
#include "ql_rest_api/ql_api_config.h"

#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/json/record_impl.h"

namespace ql::rest {

QL_RECORD_DEFINE(QLApiConfig, required("baseUrl", &QLApiConfig::baseUrl));

QString memberApiBaseUrl(QLEnvironment environment, QLRegion region, QLDovrennaVersion version)
{
    QString origin = HostsConfig::instance().memberApiHost(enumName(environment), enumName(region));
    if (origin.isEmpty()) {
        // An address without a host would send the member's token nowhere sensible.
        throw StateError("No member API host is configured for " + enumName(environment).toStdString() + '/'
                         + enumName(region).toStdString());
    }
    // Slashes at the end are dropped because the path brings its own; otherwise the address would
    // contain "//api/v2".
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin + QLatin1String("/api/") + enumName(version);
}

} // namespace ql::rest
