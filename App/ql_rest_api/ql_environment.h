#pragma once

#include "kernel/json/enum_table.h"

#include <QString>

namespace ql::rest {

/// The member server environment. The account store keeps its text form ("QLEnvironment.qa1").
enum class QLEnvironment { dev3, qa1, stage, prod };

constexpr auto jsonEnumTable(QLEnvironment)
{
    return json::enumTable<QLEnvironment>("QLEnvironment",
        {{QLEnvironment::dev3, "dev3", "dev3"},
         {QLEnvironment::qa1, "qa1", "qa1"},
         {QLEnvironment::stage, "stage", "stage"},
         {QLEnvironment::prod, "prod", "prod"}});
}

/// The data region of an organisation; "US" or "EU" in JSON.
enum class QLRegion { us, eu };

constexpr auto jsonEnumTable(QLRegion)
{
    return json::enumTable<QLRegion>("QLRegion", {{QLRegion::us, "us", "US"}, {QLRegion::eu, "eu", "EU"}});
}

/// The member API version: the last segment of the base address.
enum class QLDovrennaVersion { v2 };

constexpr auto jsonEnumTable(QLDovrennaVersion)
{
    return json::enumTable<QLDovrennaVersion>("QLDovrennaVersion", {{QLDovrennaVersion::v2, "v2", "v2"}});
}

/// The value's name ("qa1", "eu", "v2").
template <json::WireEnum E>
QString enumName(E value)
{
    const auto* entry = jsonEnumTable(value).find(value);
    return entry ? QString::fromUtf8(entry->name.data(), qsizetype(entry->name.size())) : QString();
}

/// The text form of a value: "QLEnvironment.prod", "QLRegion.eu", "QLDovrennaVersion.v2".
using json::enumText;

} // namespace ql::rest
