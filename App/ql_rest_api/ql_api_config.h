#pragma once

#include "kernel/json/record.h"
#include "ql_rest_api/ql_environment.h"

namespace ql::rest {

/// Where the member API is reached: its root, always ending in "/api/v2". JSON {"baseUrl": text}.
struct QLApiConfig {
    QString baseUrl;
    QL_RECORD(QLApiConfig);
};

/// The member API root of an environment and a region: the member-API origin that the hosts
/// configuration names for them, then "/api/" and the version. Throws ql::StateError when the
/// configuration names no host for them.
QString memberApiBaseUrl(QLEnvironment environment, QLRegion region, QLDovrennaVersion version = QLDovrennaVersion::v2);

} // namespace ql::rest
