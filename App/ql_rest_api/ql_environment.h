#pragma once

#include "kernel/json/enum_table.h"

#include <QString>

namespace ql::rest {

/// The member server environment. The account store keeps its text form ("QLEnvironment.qa1").
enum class QLEnvironment { dev3, qa1, stage, prod };

inline constexpr auto kQLEnvironmentTable =
    json::enumTable<QLEnvironment>("QLEnvironment", {{QLEnvironment::dev3, "dev3", "dev3"},
                                                     {QLEnvironment::qa1, "qa1", "qa1"},
                                                     {QLEnvironment::stage, "stage", "stage"},
                                                     {QLEnvironment::prod, "prod", "prod"}});

// By reference: callers may keep a pointer to an entry.
constexpr const auto& jsonEnumTable(QLEnvironment)
{
    return kQLEnvironmentTable;
}

/// The data region of an organisation; "US" or "EU" in JSON.
enum class QLRegion { us, eu };

inline constexpr auto kQLRegionTable =
    json::enumTable<QLRegion>("QLRegion", {{QLRegion::us, "us", "US"}, {QLRegion::eu, "eu", "EU"}});

// By reference: callers may keep a pointer to an entry.
constexpr const auto& jsonEnumTable(QLRegion)
{
    return kQLRegionTable;
}

/// The member API version: the last segment of the base address.
enum class QLDovrennaVersion { v2 };

inline constexpr auto kQLDovrennaVersionTable =
    json::enumTable<QLDovrennaVersion>("QLDovrennaVersion", {{QLDovrennaVersion::v2, "v2", "v2"}});

// By reference: callers may keep a pointer to an entry.
constexpr const auto& jsonEnumTable(QLDovrennaVersion)
{
    return kQLDovrennaVersionTable;
}

/// The value's name ("qa1", "eu", "v2").
template<json::WireEnum E>
QString enumName(E value)
{
    const auto* entry = jsonEnumTable(value).find(value);
    return entry ? QString::fromUtf8(entry->name.data(), qsizetype(entry->name.size())) : QString();
}

/// The text form of a value: "QLEnvironment.prod", "QLRegion.eu", "QLDovrennaVersion.v2".
using json::enumText;

} // namespace ql::rest
