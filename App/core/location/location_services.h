#pragma once

// The app's location services as the start-up, the router and the shell reach them.

#include "core/location/background_location_manager.h"
#include "core/location/desktop_location_tracker.h"
#include "core/location/location_switches.h"
#include "core/location/location_tracker.h"
#include "core/location/ql_location.h"
#include "core/location/report_location_provider.h"
#include "core/location/server_properties.h"
#include "ql_maps/location_utils.h"

namespace ql::location {

/// The maps package's set-up, as the start-up calls it.
using LocationUtils = maps::LocationUtils;

} // namespace ql::location
