/*
 * Turns a timeline row into the string-keyed map that QML draws, together with a nested map for
 * the details sheet behind it. segmentRowMap is the entry point: it fills the keys shared by all
 * rows, ends early for a transit, and otherwise adds the texts and one of two detail maps, for a
 * hotel or for any other kind. Wording and formatting come from the travel rules and the current
 * localization, so a map holds finished text and has to be built again when either the row or the
 * language changes.
 */
#include "ui/mobile/travel/segment_rows.h"

#include "core/utils/date_util.h"
#include "ql_localization/localization.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

// The sheet covers the whole segment, so an "Air" row gets the neutral "flight" here, where
// rowIcon tells take-off from landing. Hotels set their own "bed" in travelHotelDetails.
QString travelSheetIcon(const QString& type)
{
    if (type == u"Air"_s)
        return u"flight"_s;
    if (type == u"Rail"_s)
        return u"train"_s;
    if (type == u"Car"_s)
        return u"car"_s;
    return u"warning"_s;
}

// Describes one end of a segment. The place and city come from `end`, the date, time and zone from
// `location`, so a caller must pass both for the same end, or the clock of one place appears
// beside the name of another.
QVariantMap travelBlockMap(const TravelSegmentUiModel& end, const data::travel::segment::Location& location)
{
    const QDateTime shown = getBlockDateTime(location);
    return {{u"date"_s, fullDate(shown)},
            {u"time"_s, hourMinute(shown)},
            {u"zone"_s, getBlockTimeZoneName(location)},
            {u"place"_s, getLocationAndIataString(end)},
            {u"city"_s, getLocationString(end, false)}};
}

QVariantMap travelHotelDetails(const TravelSegmentUiModel& row)
{
    const TravelSegment& segment = row.segment;
    const auto& extra = segment.carHotelExtraInfo;
    const QString phone = extra ? extra->telephoneNo.value_or(QString()) : QString();
    // Each date is taken in the time zone of its own location, because the calendar day can differ
    // between zones. A location without a zone passes an empty string.
    const QDateTime checkIn =
        DateUtil::getDateInTimeZone(segment.fromLocation.dateTime, segment.fromLocation.timezone.value_or(QString()));
    const QDateTime checkOut =
        DateUtil::getDateInTimeZone(segment.toLocation.dateTime, segment.toLocation.timezone.value_or(QString()));
    // Missing extra information becomes empty strings, not missing keys, so the sheet finds the
    // same keys for every hotel.
    return {{u"hotel"_s, true},
            {u"title"_s, getSupplier(row)},
            {u"icon"_s, u"bed"_s},
            {u"checkIn"_s, fullDate(checkIn)},
            {u"checkOut"_s, fullDate(checkOut)},
            {u"address"_s, getHotelFullAddress(row)},
            // A number that is no valid number is not shown at all.
            {u"phone"_s, isValidPhoneNumber(phone) ? phone : QString()},
            {u"confirmation"_s, extra ? extra->confirmationNo.value_or(QString()) : QString()},
            {u"nights"_s, extra && extra->noOfNights ? QString::number(*extra->noOfNights) : QString()},
            {u"rate"_s, getRateInfo(row)},
            {u"countryCode"_s, segment.toLocation.country},
            {u"countryName"_s, segment.toLocation.countryName}};
}

// Builds the sheet for every kind except hotels and transits. A type that is not Air, Rail or Car
// keeps its raw type as the title, takes the "from" and "to" labels used for flights, and has an
// empty travel time.
QVariantMap travelSegmentDetails(const TravelSegmentUiModel& row, const QString& pnrLocator)
{
    const TravelSegment& segment = row.segment;
    const L10n& texts = Localization::current();
    const bool airRail = row.type == u"Air"_s || row.type == u"Rail"_s;
    const bool car = row.type == u"Car"_s;
    QString title = row.type;
    if (airRail)
        title = getAirRailThirdLine(row);
    else if (car)
        title = getSupplier(row);
    // The country keys name the destination, so a security brief opened with them is about the
    // place of arrival, not of departure.
    return {{u"hotel"_s, false},
            {u"title"_s, title},
            {u"icon"_s, travelSheetIcon(row.type)},
            {u"fromLabel"_s, car ? texts.travelCarFrom() : texts.travelDetailsAirFrom()},
            {u"toLabel"_s, car ? texts.travelCarTo() : texts.travelDetailsAirTo()},
            {u"from"_s, travelBlockMap(toUIFromLocation(segment), segment.fromLocation)},
            {u"to"_s, travelBlockMap(toUIToLocation(segment), segment.toLocation)},
            {u"confirmation"_s, getConfirmation(row, pnrLocator)},
            {u"travelTime"_s, airRail ? travelDuration(segment.fromLocation.dateTime, segment.toLocation.dateTime) : QString()},
            {u"countryCode"_s, segment.toLocation.country},
            {u"countryName"_s, segment.toLocation.countryName}};
}

} // namespace

QString rowIcon(const TravelSegmentUiModel& row)
{
    // A flight has a row for either end: From shows the take-off icon, and any other location type
    // shows the landing icon.
    if (row.type == u"Air"_s)
        return row.locationType == LocationType::From ? u"flight_takeoff"_s : u"flight_land"_s;
    if (row.type == u"Rail"_s)
        return u"train"_s;
    if (row.type == u"Car"_s)
        return u"car"_s;
    if (row.type == u"Hotel"_s)
        return u"bed"_s;
    if (row.type == u"Transit"_s)
        return u"sync"_s;
    return u"warning"_s;
}

QVariantMap segmentRowMap(const TravelSegmentUiModel& row, const QString& pnrLocator)
{
    const bool transit = row.type == u"Transit"_s;
    const bool hotel = row.type == u"Hotel"_s;
    // These keys exist for every row. The next leg differs from other rows by its badge colour and
    // its `nextLeg` mark.
    QVariantMap map {{u"kind"_s, row.type},
                     {u"transit"_s, transit},
                     {u"nextLeg"_s, row.isNextLeg},
                     {u"icon"_s, rowIcon(row)},
                     {u"badgeColor"_s, QColor::fromRgba(row.isNextLeg ? kTravelHighlight : kTravelBadge)},
                     {u"pnrLocator"_s, pnrLocator}};
    // A transit shows the layover text where other rows show their time. It returns here without
    // zoneLabel, status, second, third or details, so a reader of the map must test `transit`
    // before using those.
    if (transit) {
        map.insert(u"time"_s, Localization::current().layover());
        map.insert(u"place"_s, row.locationName.value_or(QString()));
        return map;
    }
    map.insert(u"time"_s, getRowTime(row));
    // A hotel row shows no time zone, but the key is still set, as an empty string.
    map.insert(u"zoneLabel"_s, hotel ? QString() : getRowTimeZoneName(row));
    map.insert(u"status"_s, getStatusText(row));
    map.insert(u"place"_s, getLocationNameToDisplay(row));
    map.insert(u"second"_s, getSecondLineToDisplay(row));
    map.insert(u"third"_s, getThirdLineToDisplay(row));
    map.insert(u"details"_s, hotel ? travelHotelDetails(row) : travelSegmentDetails(row, pnrLocator));
    return map;
}

} // namespace ql::travel
