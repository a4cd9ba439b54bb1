/*
 * Builds the automatic check-in request from a map position, latitude first, then longitude.
 */
#include "core/location/auto_check_in_request.h"

namespace ql::location {

data::safety::CheckInRequestModel toAutoCheckInRequest(const maps::QLLatLng& position)
{
    return data::safety::CheckInRequestModel::automatic(position.latitude(), position.longitude());
}

} // namespace ql::location
