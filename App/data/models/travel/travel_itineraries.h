#pragma once

#include "kernel/json/record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The travel records of the itinerary lists. Required members fail the read (ql::TypeError) when
// missing or null; optional ones are absent then. Integers take any JSON number, truncated; reals any
// JSON number. Date-times are ISO 8601 texts: with "Z" or an offset they read as a UTC moment, without
// one as local time; an unreadable text fails with ql::FormatException. They are written back with
// milliseconds, and with "Z" for a UTC moment.

namespace ql::data::travel {

namespace itinerary {

/// One end of a trip. A type of its own: the segment location (segment::Location) holds the same
/// fields in another order and never equals it.
struct Location {
    QDateTime dateTime;
    /// The wall-clock time at the place; when absent the travel pages convert dateTime into timezone.
    std::optional<QDateTime> dateTimeLocal;
    std::optional<QString> timezone;
    QString country;
    QString countryName;
    std::optional<QString> state;
    std::optional<QString> city;
    std::optional<QString> iataCode;
    std::optional<QString> locationName;
    std::optional<QString> streetAddress;
    std::optional<QString> postalCode;
    double longitude = 0;
    double latitude = 0;
    std::optional<bool> isTransit;
    std::optional<QString> diStatus;
    std::optional<QString> localTravelStatus;
    QL_RECORD(Location);
};

} // namespace itinerary

/// One trip.
struct Itinerary {
    /// The booking reference; also the itinerary's id in the segments request.
    QString pnrLocator;
    std::optional<QString> displaySegmentType;
    itinerary::Location fromLocation;
    itinerary::Location toLocation;
    QDateTime itineraryStartDate;
    std::optional<QString> itineraryStartTimezone;
    QDateTime itineraryEndDate;
    std::optional<QString> itineraryEndTimezone;
    std::optional<QString> extPlanStatus;
    std::optional<QString> diStatus;
    std::optional<QString> bookedBy;
    std::optional<QString> ticketingStatus;
    QL_RECORD(Itinerary);
};

/// The answer of an itinerary list (upcoming or past).
struct TravelItineraries {
    qint64 status = 0;
    QString message;
    qint64 code = 0;
    QList<Itinerary> data;
    QL_RECORD(TravelItineraries);
};

} // namespace ql::data::travel
