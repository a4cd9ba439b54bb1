#pragma once

#include "data/models/safety/safety_requests.h"
#include "ql_maps/ql_lat_lng.h"

namespace ql::location {

/// The automatic check-in of a position: button -1 "Auto check-in enabled", no journey, no phone number.
data::safety::CheckInRequestModel toAutoCheckInRequest(const maps::QLLatLng& position);

} // namespace ql::location
