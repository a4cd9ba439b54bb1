#pragma once

// The travel screens' display rules: itinerary lines, trip status, the rows of an itinerary's segments
// with their lines and zone labels, the day-by-day timeline, and the hotel sheet's values. "Now" is
// always passed in; dates are formatted with the default locale's patterns.

#include "data/models/travel/itinerary_segments.h"
#include "data/models/travel/travel_itineraries.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace ql::travel {

using data::travel::Itinerary;
using data::travel::ItinerarySegmentsResponseModel;
using data::travel::TravelItineraries;
using data::travel::TravelSegment;

/// The value of the "X-QL-Source-System-Id" header of every travel request.
inline constexpr auto kTravelSourceSystem = "QLX";

/// The highlight colour of the next leg and of the first trip's status.
inline constexpr quint32 kTravelHighlight = 0xFF41A716;
/// The badge colour of every other row.
inline constexpr quint32 kTravelBadge = 0xFF44516B;

/// Which end of a segment a row shows.
enum class LocationType { From, To };

/// One row of an itinerary's timeline: one end of a segment, or a layover ("Transit").
struct TravelSegmentUiModel {
    bool isNextLeg = false;
    QString type;
    std::optional<QString> supplierName;
    std::optional<QString> supplierCode;
    /// The row's instant; orders the rows.
    QDateTime dateTime;
    std::optional<QDateTime> dateTimeLocalFromAPI;
    QDateTime displayDateTime;
    std::optional<QString> timezone;
    std::optional<QString> locationName;
    std::optional<QString> city;
    std::optional<QString> state;
    std::optional<QString> country;
    std::optional<QString> iataCode;
    std::optional<QString> address;
    std::optional<QString> postcode;
    std::optional<QString> airRailNo;
    std::optional<bool> isTransit;
    LocationType locationType = LocationType::From;
    TravelSegment segment;
};

/// A day of the timeline: its rows in order; headed by the first row's `displayDateTime`.
struct TimelineSection {
    QList<TravelSegmentUiModel> rows;
};

// ---- itineraries ----

/// The list requests' "queryDate": `now` in UTC as "yyyy-MM-ddTHH:mm:ssZ", ASCII digits in any locale.
QString travelQueryDate(const QDateTime& now);

/// "Boston, MA", "Paris, FR"; without a city the IATA code, else the country code.
QString getLocationToDisplay(const data::travel::itinerary::Location& location);

/// "Mon Jan 5 - Fri Jan 9, 2026"; across years "Mon Dec 29, 2025 - Fri Jan 2, 2026". Both ends in
/// their own zones.
QString formatDateTimeRange(const QDateTime& start, const QString& startZone, const QDateTime& end, const QString& endZone);

/// "In n days", "In n hours", "Ongoing", or empty after the end.
QString getTripStatus(const QDateTime& start, const QDateTime& end, const QDateTime& now);

/// Started and not ended.
bool checkIfTripIsOngoing(const QDateTime& start, const QDateTime& end, const QDateTime& now);
/// Started and ended.
bool checkIfTripIsPast(const QDateTime& start, const QDateTime& end, const QDateTime& now);

// ---- rows ----

TravelSegmentUiModel toUIFromLocation(const TravelSegment& segment);
TravelSegmentUiModel toUIToLocation(const TravelSegment& segment);
/// Two rows per segment, From then To, in the segments' order.
QList<TravelSegmentUiModel> convertToTravelSegmentUiModels(const QList<TravelSegment>& segments);
/// Earliest first; rows of equal instants keep their order.
QList<TravelSegmentUiModel> sortedByTime(QList<TravelSegmentUiModel> rows);
/// The banner's next leg: the index of the first sorted row after `now`, or -1.
qsizetype nextLegIndex(const QList<TravelSegmentUiModel>& sortedRows, const QDateTime& now);

/// The timeline of an itinerary: sorted rows, the next leg marked, layovers inserted, cut into days.
QList<TimelineSection> buildTimeline(const QList<TravelSegment>& segments, bool ongoing, bool past, const QDateTime& now);

/// The place line, the second and the third line of a row.
QString getLocationNameToDisplay(const TravelSegmentUiModel& row);
QString getSecondLineToDisplay(const TravelSegmentUiModel& row);
QString getThirdLineToDisplay(const TravelSegmentUiModel& row);
/// "Heathrow (LHR)".
QString getLocationAndIataString(const TravelSegmentUiModel& row);
/// "London, GB"; with `withPostcode` the postcode after the state.
QString getLocationString(const TravelSegmentUiModel& row, bool withPostcode);
/// "UA 123 (United Airlines)".
QString getAirRailThirdLine(const TravelSegmentUiModel& row);
/// The first non-empty of supplier name, supplier code and location name, else the kind.
QString getSupplier(const TravelSegmentUiModel& row);

/// "Depart", "Arrive", "Pick-up", "Drop-off", "Check-in", "Check-out", or empty.
QString getStatusText(const TravelSegmentUiModel& row);
/// The row's time ("10:00 AM"); empty for a hotel or a layover.
QString getRowTime(const TravelSegmentUiModel& row);
/// The row's zone label: "Local Time" or "UTC" (an unknown zone is logged).
QString getRowTimeZoneName(const TravelSegmentUiModel& row);

/// The date-time the departure or arrival block shows: "dateTimeLocal", else the instant in its zone.
QDateTime getBlockDateTime(const data::travel::segment::Location& location);
/// The block's zone label: the zone's name, "UTC" or "Local Time".
QString getBlockTimeZoneName(const data::travel::segment::Location& location);

/// The gap as the localised "2 hr 35 min": whole hours cut toward zero, a negative remainder plus 60.
QString travelDuration(const QDateTime& from, const QDateTime& to);

/// The locale's full date ("Thursday, January 5, 2023") and hour and minute ("10:00 AM").
QString fullDate(const QDateTime& time);
QString hourMinute(const QDateTime& time);

// ---- sheets ----

/// Car: the rental's confirmation number; any other kind: the itinerary's locator.
QString getConfirmation(const TravelSegmentUiModel& row, const QString& pnrLocator);
/// Address, city, state and postcode joined by ", ", then the country code.
QString getHotelFullAddress(const TravelSegmentUiModel& row);
/// "<rateInfo> <currencyCode>", or empty.
QString getRateInfo(const TravelSegmentUiModel& row);
/// An optional "+", an optional "1", then 10 to 15 ASCII digits, nothing else.
bool isValidPhoneNumber(const QString& number);
/// "tel:<number>" for a valid number; an empty address otherwise.
QUrl telAddress(const QString& number);
/// The public web-map search of a text: the hosts file's "webMapSearch" with the text as its "q" value;
/// empty when the hosts file names none.
QUrl mapSearchAddress(const QString& text);

} // namespace ql::travel
