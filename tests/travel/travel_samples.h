/*
 * Builds travel model records straight in memory, with no JSON or server in between. The two end
 * builders fill a location from an instant and a place, and the record builders put two such ends
 * together: a segment takes its ends from the caller, while an itinerary always runs from Boston
 * to Paris and varies only in locator and instants. Fields that are not set keep the model's own
 * defaults.
 */
#pragma once

// Small travel records for the travel tests: segments and itineraries built from instants and zones.

#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace ql::test {

inline QDateTime utc(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC);
}

inline data::travel::segment::Location segmentEnd(QDateTime instant, std::optional<QString> zone,
                                                  QString city = QStringLiteral("London"), QString country = QStringLiteral("GB"))
{
    data::travel::segment::Location location;
    location.dateTime = std::move(instant);
    location.timezone = std::move(zone);
    location.city = city;
    location.country = country;
    // Only GB gets a full country name; another code stands for itself, so "FR" gives the name
    // "FR".
    location.countryName = country == QStringLiteral("GB") ? QStringLiteral("United Kingdom") : country;
    location.locationName = city + QStringLiteral(" Airport");
    return location;
}

inline data::travel::TravelSegment travelSegment(const QString& type, data::travel::segment::Location from,
                                                 data::travel::segment::Location to)
{
    data::travel::TravelSegment segment;
    segment.type = type;
    segment.fromLocation = std::move(from);
    segment.toLocation = std::move(to);
    return segment;
}

inline data::travel::itinerary::Location itineraryEnd(QDateTime instant, QString city, QString country,
                                                      std::optional<QString> state = std::nullopt)
{
    data::travel::itinerary::Location location;
    location.dateTime = std::move(instant);
    location.city = city;
    location.state = std::move(state);
    location.country = country;
    location.countryName = country;
    return location;
}

inline data::travel::Itinerary itinerary(const QString& pnr, QDateTime start, QDateTime end)
{
    data::travel::Itinerary made;
    made.pnrLocator = pnr;
    // Both instants are used twice, so they are copied into the locations here and moved into the
    // itinerary dates only afterwards; moving first would leave the locations without their times.
    made.fromLocation = itineraryEnd(start, QStringLiteral("Boston"), QStringLiteral("US"), QStringLiteral("MA"));
    made.toLocation = itineraryEnd(end, QStringLiteral("Paris"), QStringLiteral("FR"));
    made.itineraryStartDate = std::move(start);
    made.itineraryEndDate = std::move(end);
    made.itineraryStartTimezone = QStringLiteral("America/New_York");
    made.itineraryEndTimezone = QStringLiteral("Europe/Paris");
    return made;
}

} // namespace ql::test
