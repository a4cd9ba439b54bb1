/*
 * Builds coordinate pairs that are in range from the start and writes them as text.
 */
#include "ql_maps/ql_lat_lng.h"

#include "kernel/json/codec.h"

#include <algorithm>

namespace ql::maps {

// (95, 190) is stored as (90, 180).
QLLatLng::QLLatLng(double latitude, double longitude)
    : m_latitude(std::clamp(latitude, -90.0, 90.0)), m_longitude(std::clamp(longitude, -180.0, 180.0))
{
}

QString QLLatLng::toString() const
{
    return QStringLiteral("QLLatLng(") + json::realText(m_latitude) + QStringLiteral(", ") + json::realText(m_longitude) + u')';
}

} // namespace ql::maps
