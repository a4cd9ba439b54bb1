#pragma once

#include "kernel/json/record.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The travel records of the itinerary count and of an itinerary's segments, read as the itinerary-list
// records are (travel_itineraries.h).

namespace ql::data::travel {

/// The count answer's data: the number of the member's itineraries.
struct Data {
    qint64 count = 0;
    QL_RECORD(Data);
};

/// The answer of the itinerary count.
struct TravelItinerariesCountResponse {
    qint64 status = 0;
    QString message;
    qint64 code = 0;
    Data data;
    QL_RECORD(TravelItinerariesCountResponse);
};

namespace segment {

/// One end of a segment (check-in or check-out for a hotel). The itinerary location's fields in
/// another order; a type of its own.
struct Location {
    QDateTime dateTime;
    std::optional<QDateTime> dateTimeLocal;
    std::optional<QString> timezone;
    QString country;
    QString countryName;
    std::optional<QString> state;
    std::optional<QString> city;
    std::optional<QString> locationName;
    std::optional<QString> streetAddress;
    std::optional<QString> postalCode;
    double longitude = 0;
    double latitude = 0;
    std::optional<QString> diStatus;
    std::optional<QString> localTravelStatus;
    std::optional<QString> iataCode;
    std::optional<bool> isTransit;
    QL_RECORD(Location);
};

} // namespace segment

/// Booking details of a car or hotel segment.
struct CarHotelExtraInfo {
    std::optional<QString> telephoneNo;
    std::optional<QString> confirmationNo;
    std::optional<QString> rateInfo;
    std::optional<qint64> noOfNights;
    std::optional<QString> currencyCode;
    std::optional<QString> chainCode;
    std::optional<qint64> guestCount;
    std::optional<qint64> noOfRooms;
    std::optional<QString> roomType;
    QL_RECORD(CarHotelExtraInfo);
};

/// One leg or stay of a trip.
struct TravelSegment {
    /// "Air", "Rail", "Car", "Hotel" or another kind, as the server sends it.
    QString type;
    std::optional<QString> supplierCode;
    std::optional<QString> supplierName;
    std::optional<QString> airRailNumber;
    std::optional<QString> airRailCodeAndNumber;
    std::optional<QString> diStatus;
    std::optional<qint64> externalSegmentId;
    std::optional<qint64> externalSegmentIndex;
    std::optional<CarHotelExtraInfo> carHotelExtraInfo;
    segment::Location fromLocation;
    segment::Location toLocation;
    QL_RECORD(TravelSegment);
};

/// The answer of the segments request.
struct ItinerarySegmentsResponseModel {
    qint64 status = 0;
    QString message;
    qint64 code = 0;
    QList<TravelSegment> data;
    QL_RECORD(ItinerarySegmentsResponseModel);
};

} // namespace ql::data::travel
