#pragma once

#include "ql_maps/ql_location.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace ql::maps {

/// Reverse geocoding with the geocoding service of the hosts file ("geocoding": {"origin", "key"}).
/// The key travels in the request's address: it is registered with the log redactor and the address is
/// never logged. One HTTP client for every lookup, without the member API's credentials or cookies,
/// with a time-out of `kTimeoutMs`.
class LocationUtils {
public:
    static constexpr int kTimeoutMs = 20000;

    /// Registers the key with the log redactor. The shared client is made at the first lookup.
    static void initialize();

    /// The place at a position, or none (a status other than 200, or no results: error lines through
    /// the logger). Fails on a transport failure or time-out, or an answer that is not a JSON object.
    static QCoro::Task<std::optional<QLLocation>> reverseGeocodePosition(double latitude, double longitude);
};

} // namespace ql::maps
