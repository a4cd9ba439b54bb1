#pragma once

#include "ui/mobile/travel/travel_rules.h"

#include <QVariantMap>

namespace ql::travel {

/// What `SegmentListItem.qml` shows of a row, and the details sheet it opens:
/// kind, transit, nextLeg, time, zoneLabel, status, icon, badgeColor, place, second, third, pnrLocator
/// and details (hotel, title, icon, countryCode, countryName, then for a hotel checkIn, checkOut,
/// address, phone, confirmation, nights, rate; for other kinds fromLabel, toLabel, from and to (date,
/// time, zone, place, city), confirmation, travelTime).
QVariantMap segmentRowMap(const TravelSegmentUiModel& row, const QString& pnrLocator);

/// The icon of a row's badge ("flight_takeoff", "flight_land", "train", "car", "bed", "sync", "warning").
QString rowIcon(const TravelSegmentUiModel& row);

} // namespace ql::travel
