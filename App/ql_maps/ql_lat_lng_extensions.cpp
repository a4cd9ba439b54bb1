/*
 * Passes a position's latitude and longitude on as an automatic check-in request.
 */
#include "ql_maps/ql_lat_lng_extensions.h"

namespace ql::maps {

data::safety::CheckInRequestModel toAutoCheckInRequest(const QLLatLng& position)
{
    return data::safety::CheckInRequestModel::automatic(position.latitude(), position.longitude());
}

} // namespace ql::maps
