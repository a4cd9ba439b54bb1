#pragma once

#include "kernel/providers/provider.h"
#include "ql_maps/ql_lat_lng.h"

#include <optional>

namespace ql::location {

/// One location report of a position to the location-batch service, when the incident zone is on for the
/// device and enabled by the organisation. None, or exactly (0, 0), reports nothing. Never fails: a failed
/// send is logged under "BGL". Auto-disposed; one member per position.
extern const FutureProviderFamily<void, std::optional<maps::QLLatLng>> reportLocationProvider;

/// Makes the report of `reportLocationProvider(position)` and waits for it.
QCoro::Task<void> reportLocation(Ref ref, std::optional<maps::QLLatLng> position);

} // namespace ql::location
