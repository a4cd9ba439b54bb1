#pragma once

#include "kernel/json/json.h"

#include <QString>

#include <optional>

namespace ql::maps {

/// A reverse-geocoded place: the long names of the first address components of each type.
struct QLLocation {
    std::optional<QString> locality;
    std::optional<QString> neighborhood;
    std::optional<QString> sublocalityLevel1;
    std::optional<QString> administrativeAreaLevel1;
    std::optional<QString> administrativeAreaLevel2;
    std::optional<QString> country;
    std::optional<QString> postalCode;

    bool operator==(const QLLocation&) const = default;

    /// From one result of the geocoding answer; throws `TypeError` when "address_components" is not a
    /// list (or a component is not an object with a list of "types").
    static QLLocation fromGoogleResultsJson(const json::Json& result);

    /// "QLLocation(locality: …, neighborhood: …, …)" for diagnostics.
    QString toString() const;
};

} // namespace ql::maps
