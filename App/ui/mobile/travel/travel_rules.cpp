/*
 * Turns travel segments and itineraries into the rows, lines, labels and links that the travel
 * screens show. A segment becomes two rows in travelRowOf, one for each end; buildTimeline sorts
 * these, marks the next leg, inserts layovers and cuts the result into days. A row carries two
 * times: `dateTime` decides order, next leg and layover length, while `displayDateTime` decides
 * the printed time and the day heading. The text functions then read a finished row and choose
 * their content by its `type`, so a kind they do not know falls through to a plain fallback.
 * Nothing here reads the clock; `now` comes from the caller.
 */
#include "ui/mobile/travel/travel_rules.h"

#include "core/utils/date_util.h"
#include "core/utils/icu_date_format.h"
#include "kernel/errors.h"
#include "kernel/hosts_config.h"
#include "kernel/net/percent_encoding.h"
#include "ql_localization/localization.h"
#include "ql_logging/log.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace ql::travel {

namespace {

// 64-bit, like the result of msecsTo, so the divisions below are not narrowed before their
// quotient is taken.
constexpr qint64 kTravelMsPerMinute = 60 * 1000;
constexpr qint64 kTravelMsPerHour = 60 * kTravelMsPerMinute;
constexpr qint64 kTravelMsPerDay = 24 * kTravelMsPerHour;

// Absent and empty text count as the same, which keeps stray separators and empty brackets out of
// the joined lines.
bool hasTravelText(const std::optional<QString>& value)
{
    return value && !value->isEmpty();
}

// A skeleton names only the wanted fields; the locale's pattern decides their order and
// punctuation. Pattern and formatting must use the same locale, hence the one local object.
QString travelSkeleton(const QDateTime& time, const QString& skeleton)
{
    const QLocale locale;
    return icu_date::format(time, icu_date::patternForSkeleton(skeleton, locale), locale);
}

// QTimeZone becomes invalid for an id it cannot resolve. Callers test for empty text first, so
// that a missing zone is not reported as an unknown one.
bool travelKnownZone(const QString& zone)
{
    return QTimeZone(zone.toUtf8()).isValid();
}

// The exception is never thrown; it is only wrapped so that the log entry carries an error object.
void logUnknownRowZone(const QString& zone)
{
    Log::e(u"SegmentListItemWidget"_s, u"Location not found for "_s + zone + u' ',
           std::make_exception_ptr(Exception("Unknown time zone: " + zone.toStdString())));
}

// `location` must be the end of `segment` that `end` names: the place and time come from it, the
// supplier and kind from the segment. The row also keeps a copy of the whole segment, from which
// getConfirmation and getRateInfo read later.
TravelSegmentUiModel travelRowOf(const TravelSegment& segment, const data::travel::segment::Location& location, LocationType end)
{
    TravelSegmentUiModel row;
    row.type = segment.type;
    row.supplierName = segment.supplierName;
    row.supplierCode = segment.supplierCode;
    row.airRailNo = segment.airRailNumber;
    row.dateTime = location.dateTime;
    row.dateTimeLocalFromAPI = location.dateTimeLocal;
    row.timezone = location.timezone;
    row.locationName = location.locationName;
    row.city = location.city;
    row.state = location.state;
    row.country = location.country;
    row.iataCode = location.iataCode;
    row.address = location.streetAddress;
    row.postcode = location.postalCode;
    row.isTransit = location.isTransit;
    row.locationType = end;
    row.segment = segment;
    // Only the check-in moves; a check-out keeps its instant. The late time keeps the check-in
    // after `now` in nextLegIndex until the day is over.
    if (segment.type == u"Hotel"_s && end == LocationType::From) {
        // A check-in counts until the end of its day: 23:59 device time on the date as received.
        row.dateTime = QDateTime(location.dateTime.date(), QTime(23, 59), Qt::LocalTime);
    }
    // The received local time wins because it needs no conversion. A hotel skips the zone step, as
    // it could change the day: 23:59 in New York is already 05:59 of the next day in Paris.
    if (row.dateTimeLocalFromAPI)
        row.displayDateTime = *row.dateTimeLocalFromAPI;
    else if (row.type == u"Hotel"_s)
        row.displayDateTime = row.dateTime;
    else
        row.displayDateTime = DateUtil::getDateInTimeZone(row.dateTime, row.timezone.value_or(QString()));
    return row;
}

// Weekday and date are formatted separately and joined by a space; a single skeleton would bring
// in the locale's own separator, such as the comma in "Mon, Jan 5".
QString travelShortDay(const QDateTime& time)
{
    return travelSkeleton(time, u"E"_s) + u' ' + travelSkeleton(time, u"MMMd"_s);
}

} // namespace

QString travelDuration(const QDateTime& from, const QDateTime& to)
{
    const qint64 ms = from.msecsTo(to);
    // 155 minutes give 155 % 60 = 35 here and 2 whole hours below. In C++ the remainder takes the
    // sign of the dividend, so -90 minutes give -30, which becomes 30 beside -1 hours.
    qint64 minutes = (ms / kTravelMsPerMinute) % 60;
    if (minutes < 0)
        minutes += 60;
    return Localization::current().timeDuration(int(ms / kTravelMsPerHour), int(minutes));
}

QString travelQueryDate(const QDateTime& now)
{
    // The quoted Z is a literal, not a computed offset, so the time has to be converted to UTC
    // first or the text would name a different instant.
    return QLocale::c().toString(now.toUTC(), u"yyyy-MM-dd'T'HH:mm:ss'Z'"_s);
}

QString getLocationToDisplay(const data::travel::itinerary::Location& location)
{
    // After a city the state is preferred and the country stands in for it, so the comma is always
    // followed by one of the two, even if the country is empty.
    if (hasTravelText(location.city))
        return *location.city + u", "_s + (hasTravelText(location.state) ? *location.state : location.country);
    if (hasTravelText(location.iataCode))
        return *location.iataCode;
    return location.country;
}

QString formatDateTimeRange(const QDateTime& start, const QString& startZone, const QDateTime& end, const QString& endZone)
{
    // The years are compared after the conversion, because a zone can move an end across New Year:
    // 03:00 UTC on January 1 is still December 31 in New York.
    const QDateTime from = DateUtil::getDateInTimeZone(start, startZone);
    const QDateTime to = DateUtil::getDateInTimeZone(end, endZone);
    const QString toYear = travelSkeleton(to, u"y"_s);
    if (from.date().year() == to.date().year())
        return travelShortDay(from) + u" - "_s + travelShortDay(to) + u", "_s + toYear;
    return travelShortDay(from) + u", "_s + travelSkeleton(from, u"y"_s) + u" - "_s + travelShortDay(to) + u", "_s + toYear;
}

QString getTripStatus(const QDateTime& start, const QDateTime& end, const QDateTime& now)
{
    const L10n& texts = Localization::current();
    // Days are tried before hours and both are cut down: 49 hours ahead give 2 days, 23 and a half
    // hours give 23 hours. Less than an hour ahead both quotients are 0 and the trip already reads
    // as ongoing. At the exact end it still does, since only a later `now` gives the empty text.
    const qint64 untilStart = now.msecsTo(start);
    if (untilStart > 0) {
        if (const qint64 days = untilStart / kTravelMsPerDay; days > 0)
            return texts.noOfDaysToTrip(int(days));
        if (const qint64 hours = untilStart / kTravelMsPerHour; hours > 0)
            return texts.noOfHoursToTrip(int(hours));
        return texts.ongoing();
    }
    if (now > end)
        return {};
    return texts.ongoing();
}

// Both comparisons are strict, so at the very instant of the start or the end neither this nor
// checkIfTripIsPast is true.
bool checkIfTripIsOngoing(const QDateTime& start, const QDateTime& end, const QDateTime& now)
{
    return start < now && end > now;
}

bool checkIfTripIsPast(const QDateTime& start, const QDateTime& end, const QDateTime& now)
{
    return start < now && end < now;
}

TravelSegmentUiModel toUIFromLocation(const TravelSegment& segment)
{
    return travelRowOf(segment, segment.fromLocation, LocationType::From);
}

TravelSegmentUiModel toUIToLocation(const TravelSegment& segment)
{
    return travelRowOf(segment, segment.toLocation, LocationType::To);
}

// From is appended before To on purpose: the stable sort keeps that order when both ends have the
// same instant.
QList<TravelSegmentUiModel> convertToTravelSegmentUiModels(const QList<TravelSegment>& segments)
{
    QList<TravelSegmentUiModel> rows;
    rows.reserve(segments.size() * 2);
    for (const TravelSegment& segment : segments) {
        rows.append(toUIFromLocation(segment));
        rows.append(toUIToLocation(segment));
    }
    return rows;
}

// Works on its own copy and returns it, so the caller's list keeps its order. A plain sort could
// put an arrival before its departure when their instants are equal.
QList<TravelSegmentUiModel> sortedByTime(QList<TravelSegmentUiModel> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TravelSegmentUiModel& a, const TravelSegmentUiModel& b) { return a.dateTime < b.dateTime; });
    return rows;
}

// Relies on sorted rows: the first one later than `now` is then also the nearest. A row exactly at
// `now` counts as gone, and an empty list gives -1.
qsizetype nextLegIndex(const QList<TravelSegmentUiModel>& sortedRows, const QDateTime& now)
{
    for (qsizetype i = 0; i < sortedRows.size(); ++i) {
        if (sortedRows.at(i).dateTime > now)
            return i;
    }
    return -1;
}

// `ongoing` and `past` are taken as given and not checked against `now`. The steps depend on their
// order: marking needs sorted rows, and layovers need to see the row that follows.
QList<TimelineSection> buildTimeline(const QList<TravelSegment>& segments, bool ongoing, bool past, const QDateTime& now)
{
    QList<TravelSegmentUiModel> rows = sortedByTime(convertToTravelSegmentUiModels(segments));
    if (!rows.isEmpty() && !past) {
        // A trip that is neither ongoing nor past has not begun, so its first row is next. An
        // ongoing trip with no later row gets no mark.
        const qsizetype next = ongoing ? nextLegIndex(rows, now) : 0;
        if (next >= 0)
            rows[next].isNextLeg = true;
    }

    // A second list is filled so that the index `i` and its neighbour `i + 1` keep pointing at
    // real rows while layovers are added.
    QList<TravelSegmentUiModel> withLayovers;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TravelSegmentUiModel& row = rows.at(i);
        withLayovers.append(row);
        const bool airOrRail = row.type == u"Air"_s || row.type == u"Rail"_s;
        // A layover follows only an air or rail arrival flagged as transit, and only if another
        // row comes after it, because its length is measured up to that row.
        if (!airOrRail || row.locationType != LocationType::To || !row.isTransit.value_or(false) || i + 1 >= rows.size())
            continue;
        TravelSegmentUiModel layover;
        layover.type = u"Transit"_s;
        // Taking over the arrival's instant and zone places the layover directly behind it without
        // sorting again.
        layover.dateTime = row.dateTime;
        layover.timezone = row.timezone;
        layover.segment = row.segment;
        layover.country = QString();
        layover.locationType = LocationType::From;
        // The waiting time travels in `locationName`. With the arrival at 10:00 and the next row
        // at 12:35 on the same clock it reads as 2 hours 35 minutes. The sorting keeps it from
        // being negative.
        layover.locationName = travelDuration(row.dateTime, rows.at(i + 1).dateTime);
        layover.displayDateTime = DateUtil::getDateInTimeZone(row.dateTime, row.timezone.value_or(QString()));
        withLayovers.append(layover);
    }

    QList<TimelineSection> sections;
    // Only neighbouring rows are compared, so a date can head two sections. Leaving Tokyo at 00:30
    // on January 6 and landing in Los Angeles at 17:30 on January 5 opens the 6th first and the
    // 5th after it. A new section receives its row at once, so first() has something to return.
    for (const TravelSegmentUiModel& row : std::as_const(withLayovers)) {
        // Each row's wall date in its own zone, not the device's.
        if (sections.isEmpty() || sections.last().rows.first().displayDateTime.date() != row.displayDateTime.date())
            sections.append(TimelineSection {});
        sections.last().rows.append(row);
    }
    return sections;
}

QString getLocationAndIataString(const TravelSegmentUiModel& row)
{
    // With only a code the result is the bare "LHR" without brackets; with neither part it is the
    // row's kind.
    QString text = row.locationName.value_or(QString());
    if (hasTravelText(row.iataCode))
        text = text.isEmpty() ? *row.iataCode : text + u" ("_s + *row.iataCode + u')';
    return text.isEmpty() ? row.type : text;
}

QString getSupplier(const TravelSegmentUiModel& row)
{
    if (hasTravelText(row.supplierName))
        return *row.supplierName;
    if (hasTravelText(row.supplierCode))
        return *row.supplierCode;
    if (hasTravelText(row.locationName))
        return *row.locationName;
    return row.type;
}

QString getLocationString(const TravelSegmentUiModel& row, bool withPostcode)
{
    QString text;
    // The separator is added only between two non-empty parts, so a missing state gives "London,
    // GB" and not a doubled comma.
    const auto add = [&text](const std::optional<QString>& part) {
        if (hasTravelText(part))
            text = text.isEmpty() ? *part : text + u", "_s + *part;
    };
    add(row.city);
    add(row.state);
    if (withPostcode)
        add(row.postcode);
    add(row.country);
    return text;
}

QString getAirRailThirdLine(const TravelSegmentUiModel& row)
{
    // Each part may be missing: without a code the line starts with the number, and a supplier
    // name standing alone gets no brackets.
    QString text = row.supplierCode.value_or(QString());
    if (hasTravelText(row.airRailNo))
        text = text.isEmpty() ? *row.airRailNo : text + u' ' + *row.airRailNo;
    if (hasTravelText(row.supplierName))
        text = text.isEmpty() ? *row.supplierName : text + u" ("_s + *row.supplierName + u')';
    return text;
}

// A layover ends at the last return and shows "Transit", as does any other kind with its own type
// text.
QString getLocationNameToDisplay(const TravelSegmentUiModel& row)
{
    if (row.type == u"Air"_s || row.type == u"Rail"_s)
        return getLocationAndIataString(row);
    if (row.type == u"Car"_s || row.type == u"Hotel"_s)
        return getSupplier(row);
    return row.type;
}

// Which fields fill a line depends on the kind: a car's first line is its supplier, so its place
// moves down here, and a hotel shows its street address.
QString getSecondLineToDisplay(const TravelSegmentUiModel& row)
{
    if (row.type == u"Air"_s || row.type == u"Rail"_s)
        return getLocationString(row, false);
    if (row.type == u"Car"_s)
        return getLocationAndIataString(row);
    if (row.type == u"Hotel"_s)
        return row.address.value_or(QString());
    return {};
}

// Only a hotel includes the postcode, completing the street address on the line above.
QString getThirdLineToDisplay(const TravelSegmentUiModel& row)
{
    if (row.type == u"Air"_s || row.type == u"Rail"_s)
        return getAirRailThirdLine(row);
    if (row.type == u"Car"_s)
        return getLocationString(row, false);
    if (row.type == u"Hotel"_s)
        return getLocationString(row, true);
    return {};
}

QString getStatusText(const TravelSegmentUiModel& row)
{
    const L10n& texts = Localization::current();
    const bool from = row.locationType == LocationType::From;
    if (row.type == u"Air"_s || row.type == u"Rail"_s)
        return from ? texts.travelAirFrom() : texts.travelAirTo();
    if (row.type == u"Car"_s)
        return from ? texts.travelCarFrom() : texts.travelCarTo();
    if (row.type == u"Hotel"_s)
        return from ? texts.travelHotelFrom() : texts.travelHotelTo();
    return {};
}

QString fullDate(const QDateTime& time)
{
    return travelSkeleton(time, u"yMMMMEEEEd"_s);
}

QString hourMinute(const QDateTime& time)
{
    // In a skeleton "j" asks for the locale's preferred hour style, so 12-hour and 24-hour locales
    // both get their usual form.
    return travelSkeleton(time, u"jm"_s);
}

// A hotel's time is left out because the 23:59 of a check-in is set by travelRowOf and is no real
// appointment.
QString getRowTime(const TravelSegmentUiModel& row)
{
    if (row.type == u"Hotel"_s || row.type == u"Transit"_s)
        return {};
    return hourMinute(row.displayDateTime);
}

// The tests follow the order in which travelRowOf chose `displayDateTime`, so the label fits the
// time beside it. An unknown zone is logged on each call.
QString getRowTimeZoneName(const TravelSegmentUiModel& row)
{
    const L10n& texts = Localization::current();
    if (row.dateTimeLocalFromAPI)
        return texts.timezoneLocal();
    if (!hasTravelText(row.timezone))
        return texts.timezoneUtc();
    if (travelKnownZone(*row.timezone))
        return texts.timezoneLocal();
    logUnknownRowZone(*row.timezone);
    return texts.timezoneUtc();
}

// Same preference as in travelRowOf, but without its hotel rule, since it works on the location
// itself.
QDateTime getBlockDateTime(const data::travel::segment::Location& location)
{
    if (location.dateTimeLocal)
        return *location.dateTimeLocal;
    return DateUtil::getDateInTimeZone(location.dateTime, location.timezone.value_or(QString()));
}

// Unlike the row label this shows the zone's own text, such as "Europe/London". Next to a received
// local time that text is shown without a lookup.
QString getBlockTimeZoneName(const data::travel::segment::Location& location)
{
    const L10n& texts = Localization::current();
    if (location.dateTimeLocal)
        return hasTravelText(location.timezone) ? *location.timezone : texts.timezoneLocal();
    if (!hasTravelText(location.timezone))
        return texts.timezoneUtc();
    if (travelKnownZone(*location.timezone))
        return *location.timezone;
    logUnknownRowZone(*location.timezone);
    return texts.timezoneUtc();
}

// A car without extra information or number gives an empty text; it does not fall back to the
// itinerary's locator.
QString getConfirmation(const TravelSegmentUiModel& row, const QString& pnrLocator)
{
    if (row.type == u"Car"_s) {
        const auto& extra = row.segment.carHotelExtraInfo;
        return extra ? extra->confirmationNo.value_or(QString()) : QString();
    }
    return pnrLocator;
}

QString getHotelFullAddress(const TravelSegmentUiModel& row)
{
    QString text;
    // The list holds pointers to spare copies of the optionals, so `**part` goes through the
    // pointer and then the optional.
    for (const auto* part : {&row.address, &row.city, &row.state, &row.postcode}) {
        if (hasTravelText(*part))
            text = text.isEmpty() ? **part : text + u", "_s + **part;
    }
    if (hasTravelText(row.country))
        text = text.isEmpty() ? *row.country : text + u", "_s + *row.country;
    return text;
}

// A currency without a rate gives nothing; a rate without a currency stands alone.
QString getRateInfo(const TravelSegmentUiModel& row)
{
    const auto& extra = row.segment.carHotelExtraInfo;
    if (!extra || !hasTravelText(extra->rateInfo))
        return {};
    if (hasTravelText(extra->currencyCode))
        return *extra->rateInfo + u' ' + *extra->currencyCode;
    return *extra->rateInfo;
}

// The optional 1 comes before the counted digits, so 16 digits pass if the first is 1, otherwise
// 15 at most. Spaces, hyphens and brackets are refused.
bool isValidPhoneNumber(const QString& number)
{
    // ASCII digits only: Unicode digits of other scripts make no dialable address. Anchored at the very
    // end: "$" would also match before a trailing line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(u"\\+?1?[0-9]{10,15}"_s));
    return pattern.match(number).hasMatch();
}

QUrl telAddress(const QString& number)
{
    // After this test the number holds nothing but digits and perhaps a leading plus, so it can be
    // the path without escaping.
    if (!isValidPhoneNumber(number))
        return {};
    QUrl address;
    address.setScheme(u"tel"_s);
    address.setPath(number);
    return address;
}

QUrl mapSearchAddress(const QString& text)
{
    const QString base = HostsConfig::instance().text({u"webMapSearch"_s});
    if (base.isEmpty())
        return {};
    QUrl address(base, QUrl::StrictMode);
    if (!address.isValid())
        return {};
    // A query already in the base address is kept: with "hl=en" the result is "hl=en&q=" and the
    // text. It is read fully encoded because strict parsing below takes the string as already
    // encoded. Encoding the text keeps an "&" inside it from starting another parameter.
    QByteArray query = address.query(QUrl::FullyEncoded).toLatin1();
    if (!query.isEmpty())
        query += '&';
    query += "q=" + net::percentEncode(text);
    address.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return address;
}

} // namespace ql::travel
