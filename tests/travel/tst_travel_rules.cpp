// The travel display rules without a window: query dates, trip status, itinerary lines, the rows of a
// trip's segments, its timeline, zone labels and the hotel sheet's values. Run in two zones.

#include "kernel/net/percent_encoding.h"
#include "kit/capture_sink.h"
#include "kit/scoped_hosts_file.h"
#include "ql_logging/ql_logger.h"
#include "travel_samples.h"
#include "ui/mobile/travel/segment_rows.h"
#include "ui/mobile/travel/travel_rules.h"

#include <QLocale>
#include <QTest>
#include <QUrlQuery>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::travel;
using ql::test::segmentEnd;
using ql::test::travelSegment;
using ql::test::utc;

namespace {

// Berlin is one hour ahead of UTC in mid-March, which makes a missing conversion to UTC visible.
const QTimeZone kBerlin("Europe/Berlin");

/// London 10:00 to Paris 12:30 local time (one hour ahead), both with zones, no "dateTimeLocal".
TravelSegment londonParis(int day = 5, int month = 3)
{
    // The ends are given in UTC: 11:30 UTC is 12:30 in Paris. The wall times described above hold
    // until summer time begins at the end of March; for the April date used further down, both
    // clocks read an hour later.
    auto segment = travelSegment(u"Air"_s, segmentEnd(utc(2025, month, day, 10, 0), u"Europe/London"_s),
                                 segmentEnd(utc(2025, month, day, 11, 30), u"Europe/Paris"_s, u"Paris"_s, u"FR"_s));
    segment.supplierCode = u"UA"_s;
    segment.airRailNumber = u"123"_s;
    segment.supplierName = u"United Airlines"_s;
    return segment;
}

// A stay from 15:00 UTC on the first day to 10:00 UTC on the last. The postcode is set on both
// ends because check-in and check-out rows are made from different ends.
TravelSegment hotel(int fromDay, int toDay)
{
    auto stay = travelSegment(u"Hotel"_s, segmentEnd(utc(2025, 3, fromDay, 15, 0), u"Europe/London"_s),
                              segmentEnd(utc(2025, 3, toDay, 10, 0), u"Europe/London"_s));
    stay.supplierName = u"Harbour View"_s;
    stay.fromLocation.postalCode = u"SE1 9PX"_s;
    stay.toLocation.postalCode = u"SE1 9PX"_s;
    return stay;
}

// Flattens the sections into one line per row, so that a test can compare the order of a whole
// timeline at once. Section borders are lost and must be checked separately.
QStringList kinds(const QList<TimelineSection>& sections)
{
    QStringList found;
    for (const auto& section : sections)
        for (const auto& row : section.rows)
            found.append(row.type + (row.locationType == LocationType::From ? u" from"_s : u" to"_s));
    return found;
}

} // namespace

// The tests call the display rules directly with fixed instants and an explicit "now" where a rule
// needs one, so they don't depend on the real clock. Shared state is the captured log and the
// default locale.
class TestTravelRules : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Month and weekday names follow the default locale, and the expected texts are American
        // English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ql::QLLogger::initialize({m_logs});
    }
    // Runs before each data row as well, so a log count covers a single row.
    void init() { m_logs->clear(); }

    // The query date is UTC with ASCII digits whatever the locale.
    void queryDate_data()
    {
        // Arabic is among the locales because it can write numbers with its own digits, which must
        // not reach a query value.
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << u"en_US"_s;
        QTest::newRow("Arabic") << u"ar_EG"_s;
        QTest::newRow("Hindi") << u"hi_IN"_s;
    }
    void queryDate()
    {
        QFETCH(QString, locale);
        QLocale::setDefault(QLocale(locale));
        // 09:30 in Berlin is 08:30 UTC. Printing the wall time with a "Z" behind it would be an
        // hour off.
        const QDateTime now(QDate(2025, 3, 15), QTime(9, 30), kBerlin);
        QCOMPARE(travelQueryDate(now), u"2025-03-15T08:30:00Z"_s);
        // The same instant seen from the device's zone must give the same text, whichever zone the
        // run uses.
        QCOMPARE(travelQueryDate(now.toLocalTime()), u"2025-03-15T08:30:00Z"_s);
        // Restores English, since later tests compare weekday and month names.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void tripStatus_data()
    {
        QTest::addColumn<qint64>("startInMinutes");
        QTest::addColumn<qint64>("lengthInMinutes");
        QTest::addColumn<QString>("expected");
        // Only whole days count: 30 hours are one full day and 6 hours, so the text says 1.
        QTest::newRow("30 hours ahead") << 30LL * 60 << 60LL << u"In 1 days"_s;
        QTest::newRow("3 days ahead") << 3LL * 24 * 60 + 5 << 60LL << u"In 3 days"_s;
        QTest::newRow("5 hours ahead") << 5LL * 60 << 60LL << u"In 5 hours"_s;
        // Below 24 hours the text changes to hours, again cut down and not rounded: 23 hours 59
        // minutes give 23.
        QTest::newRow("23 hours 59 ahead") << 23LL * 60 + 59 << 60LL << u"In 23 hours"_s;
        // With less than a full hour left there is no number to show, and the trip already reads
        // "Ongoing" before it has started.
        QTest::newRow("20 minutes ahead") << 20LL << 60LL << u"Ongoing"_s;
        QTest::newRow("under way") << -60LL << 120LL << u"Ongoing"_s;
        // Started 180 minutes ago and lasted 60, so it ended 120 minutes before now. An ended trip
        // has an empty status.
        QTest::newRow("ended") << -180LL << 60LL << QString();
    }
    void tripStatus()
    {
        QFETCH(qint64, startInMinutes);
        QFETCH(qint64, lengthInMinutes);
        QFETCH(QString, expected);
        // Now is in local time while the start is in UTC. The rule has to compare instants and not
        // the clock readings.
        const QDateTime now = utc(2025, 3, 15, 8, 30).toLocalTime();
        const QDateTime start = now.addSecs(startInMinutes * 60).toUTC();
        QCOMPARE(getTripStatus(start, start.addSecs(lengthInMinutes * 60), now), expected);
    }

    // Ongoing and past exclude each other, and a trip that lies ahead is neither. The timeline is
    // given both answers as flags, so the third case has to come out false twice.
    void tripState()
    {
        const QDateTime now = utc(2025, 3, 15, 8, 30);
        QVERIFY(checkIfTripIsOngoing(now.addDays(-1), now.addDays(1), now));
        QVERIFY(!checkIfTripIsPast(now.addDays(-1), now.addDays(1), now));
        QVERIFY(checkIfTripIsPast(now.addDays(-3), now.addDays(-1), now));
        QVERIFY(!checkIfTripIsOngoing(now.addDays(1), now.addDays(2), now));
        QVERIFY(!checkIfTripIsPast(now.addDays(1), now.addDays(2), now));
    }

    void locationToDisplay_data()
    {
        QTest::addColumn<QString>("city");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("iata");
        QTest::addColumn<QString>("expected");
        // The country is FR in every row, so this result shows that a state takes the country's
        // place after the city.
        QTest::newRow("city and state") << u"Boston"_s << u"MA"_s << u"BOS"_s << u"Boston, MA"_s;
        QTest::newRow("city and country") << u"Paris"_s << QString() << u"CDG"_s << u"Paris, FR"_s;
        // Without a city the airport code stands alone. The state is present in this row and is
        // still left out.
        QTest::newRow("no city: airport") << QString() << u"MA"_s << u"CDG"_s << u"CDG"_s;
        QTest::newRow("nothing but the country") << QString() << QString() << QString() << u"FR"_s;
    }
    void locationToDisplay()
    {
        QFETCH(QString, city);
        QFETCH(QString, state);
        QFETCH(QString, iata);
        QFETCH(QString, expected);
        auto location = ql::test::itineraryEnd(utc(2025, 1, 1, 0, 0), city, u"FR"_s);
        location.state = state;
        location.iataCode = iata;
        QCOMPARE(getLocationToDisplay(location), expected);
    }

    void dateRange_data()
    {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        QTest::addColumn<QString>("expected");
        // When both ends fall in one year, the year is written once, at the end. 15:00 UTC is the
        // same calendar day in New York and in Paris, so zones play no part in this row.
        QTest::newRow("one year") << utc(2026, 1, 5, 15, 0) << utc(2026, 1, 9, 15, 0) << u"Mon Jan 5 - Fri Jan 9, 2026"_s;
        QTest::newRow("across years") << utc(2025, 12, 29, 15, 0) << utc(2026, 1, 2, 15, 0)
                                      << u"Mon Dec 29, 2025 - Fri Jan 2, 2026"_s;
        // Each end in its own zone: 01:00 UTC on the 6th is still the 5th in New York.
        QTest::newRow("start's own zone") << utc(2026, 1, 6, 1, 0) << utc(2026, 1, 9, 15, 0) << u"Mon Jan 5 - Fri Jan 9, 2026"_s;
    }
    void dateRange()
    {
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        QFETCH(QString, expected);
        // The start is read in New York and the end in Paris. The year comparison and the weekday
        // names depend on these local dates, so the order of the arguments matters.
        QCOMPARE(formatDateTimeRange(start, u"America/New_York"_s, end, u"Europe/Paris"_s), expected);
    }

    // London 10:00 to Paris 12:30 local: both rows in their own zone's time, labelled "Local Time".
    void flightRows()
    {
        // One segment becomes two rows, the departure first and the arrival second.
        const auto rows = convertToTravelSegmentUiModels({londonParis()});
        QCOMPARE(rows.size(), 2);
        // ICU writes a narrow no-break space before "AM".
        QCOMPARE(getRowTime(rows[0]).simplified().replace(u'\u202F', u' '), u"10:00 AM"_s);
        QCOMPARE(getRowTime(rows[1]).simplified().replace(u'\u202F', u' '), u"12:30 PM"_s);
        QCOMPARE(getRowTimeZoneName(rows[0]), u"Local Time"_s);
        QCOMPARE(getRowTimeZoneName(rows[1]), u"Local Time"_s);
        QCOMPARE(getStatusText(rows[0]), u"Depart"_s);
        QCOMPARE(getStatusText(rows[1]), u"Arrive"_s);
        QCOMPARE(getLocationNameToDisplay(rows[0]), u"London Airport"_s);
        QCOMPARE(getSecondLineToDisplay(rows[1]), u"Paris, FR"_s);
        QCOMPARE(getThirdLineToDisplay(rows[0]), u"UA 123 (United Airlines)"_s);
        // The sheet's values sit in a nested map under "details". The locator is passed in from
        // outside, because the segment doesn't carry it.
        const QVariantMap details = segmentRowMap(rows[0], u"PNR9"_s).value(u"details"_s).toMap();
        // The duration is taken between instants: 10:00 to 11:30 UTC is 1 hr 30 min, although the
        // two wall clocks shown are two and a half hours apart.
        QCOMPARE(details.value(u"travelTime"_s).toString(), u"1 hr 30 min"_s);
        QCOMPARE(details.value(u"confirmation"_s).toString(), u"PNR9"_s);
        QCOMPARE(details.value(u"title"_s).toString(), u"UA 123 (United Airlines)"_s);
        // Both zones are known, so looking them up must not write anything to the log.
        QVERIFY(m_logs->lines().isEmpty());
    }

    void carrierLine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all three") << u"UA"_s << u"123"_s << u"United Airlines"_s << u"UA 123 (United Airlines)"_s;
        QTest::newRow("no code") << QString() << u"123"_s << u"United Airlines"_s << u"123 (United Airlines)"_s;
        // The name is put in parentheses only when a code or a number stands before it; alone it
        // is written plainly.
        QTest::newRow("name alone") << QString() << QString() << u"United Airlines"_s << u"United Airlines"_s;
        QTest::newRow("no name") << u"UA"_s << u"123"_s << QString() << u"UA 123"_s;
    }
    void carrierLine()
    {
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        auto segment = londonParis();
        segment.supplierCode = code;
        segment.airRailNumber = number;
        segment.supplierName = name;
        QCOMPARE(getAirRailThirdLine(toUIFromLocation(segment)), expected);
    }

    // The postcode belongs to a hotel's city line only.
    void cityLines()
    {
        auto stay = hotel(5, 8);
        stay.fromLocation.state = u"Greater London"_s;
        QCOMPARE(getThirdLineToDisplay(toUIFromLocation(stay)), u"London, Greater London, SE1 9PX, GB"_s);
        // The car reuses the hotel's two ends, postcode included, so a line without the postcode
        // shows that the kind of segment decides and not missing data.
        auto car = travelSegment(u"Car"_s, stay.fromLocation, stay.toLocation);
        car.supplierCode = u"ZE"_s;
        QCOMPARE(getThirdLineToDisplay(toUIFromLocation(car)), u"London, Greater London, GB"_s);
        QCOMPARE(getLocationNameToDisplay(toUIFromLocation(car)), u"ZE"_s);
        QCOMPARE(getSecondLineToDisplay(toUIFromLocation(car)), u"London Airport"_s);
        // "Ferry" stands for a kind the rules don't know. Its type name becomes the first line,
        // the second line and status stay empty, and the icon is the warning one.
        auto other = travelSegment(u"Ferry"_s, stay.fromLocation, stay.toLocation);
        QCOMPARE(getLocationNameToDisplay(toUIFromLocation(other)), u"Ferry"_s);
        QCOMPARE(getSecondLineToDisplay(toUIFromLocation(other)), QString());
        QCOMPARE(getStatusText(toUIFromLocation(other)), QString());
        QCOMPARE(rowIcon(toUIFromLocation(other)), u"warning"_s);
    }

    // A hotel from the 5th to the 8th: check-in after the 5th's flights, no time shown.
    void hotelRows()
    {
        // The hotel is passed before the flight on purpose, so the expected order has to come from
        // sorting. The 5th gets three rows, and the check-out forms a section of its own on the
        // 8th.
        const auto sections = buildTimeline({hotel(5, 8), londonParis(5)}, false, false, utc(2025, 3, 1, 0, 0));
        QCOMPARE(kinds(sections), (QStringList {u"Air from"_s, u"Air to"_s, u"Hotel from"_s, u"Hotel to"_s}));
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0].rows.size(), 3);
        const TravelSegmentUiModel& checkIn = sections[0].rows[2];
        // The check-in row is moved to 23:59 of its day in the device's zone. That places it after
        // the day's flights, whatever hour the booking names.
        QCOMPARE(checkIn.dateTime.toLocalTime().time(), QTime(23, 59));
        QCOMPARE(checkIn.dateTime.toLocalTime().date(), QDate(2025, 3, 5));
        // 23:59 serves only for sorting, so it must not be shown. For the same reason the row has
        // no zone label.
        QCOMPARE(getRowTime(checkIn), QString());
        QCOMPARE(getStatusText(checkIn), u"Check-in"_s);
        QCOMPARE(getStatusText(sections[1].rows[0]), u"Check-out"_s);
        QCOMPARE(segmentRowMap(checkIn, u"P"_s).value(u"zoneLabel"_s).toString(), QString());
        QCOMPARE(fullDate(sections[1].rows[0].displayDateTime), u"Saturday, March 8, 2025"_s);
    }

    // A check-in's date is that of the instant as received: 23:30 UTC on the 5th is the 5th, in any zone.
    void checkInDateAsReceived()
    {
        auto stay = hotel(5, 8);
        // In Berlin this instant is already 00:30 on the 6th. The date must be read before any
        // conversion to the device's zone, or the check-in would move a day.
        stay.fromLocation.dateTime = utc(2025, 3, 5, 23, 30);
        const auto row = toUIFromLocation(stay);
        QCOMPARE(row.dateTime.toLocalTime().date(), QDate(2025, 3, 5));
    }

    // A layover between a transit arrival and the next departure; none after the last row.
    void layovers()
    {
        auto first = travelSegment(u"Air"_s, segmentEnd(utc(2025, 3, 5, 7, 5), u"Europe/Berlin"_s, u"Frankfurt"_s, u"DE"_s),
                                   segmentEnd(utc(2025, 3, 5, 8, 20), u"Europe/Amsterdam"_s, u"Amsterdam"_s, u"NL"_s));
        // The layover depends on this flag on the arrival. The second flight's arrival has it too,
        // but no departure follows it, so no row is added there.
        first.toLocation.isTransit = true;
        auto second = travelSegment(u"Air"_s, segmentEnd(utc(2025, 3, 5, 10, 55), u"Europe/Amsterdam"_s, u"Amsterdam"_s, u"NL"_s),
                                    segmentEnd(utc(2025, 3, 5, 11, 15), u"Europe/London"_s));
        second.toLocation.isTransit = true;
        // The segments go in with the later one first. They have to be sorted before layovers are
        // placed, since a layover lies between neighbouring rows.
        const auto sections = buildTimeline({second, first}, false, false, utc(2025, 3, 1, 0, 0));
        QCOMPARE(kinds(sections), (QStringList {u"Air from"_s, u"Air to"_s, u"Transit from"_s, u"Air from"_s, u"Air to"_s}));
        const TravelSegmentUiModel& layover = sections[0].rows[2];
        // The arrival is at 08:20 UTC and the next departure at 10:55 UTC, 155 minutes later. The
        // text is carried in the field that otherwise holds the place name.
        QCOMPARE(layover.locationName.value_or(QString()), u"2 hr 35 min"_s);
        // The fallback "x" tells the two cases apart: the country must be present and empty, not
        // missing.
        QCOMPARE(layover.country.value_or(u"x"_s), QString());
        const QVariantMap map = segmentRowMap(layover, u"P"_s);
        QCOMPARE(map.value(u"time"_s).toString(), u"Layover"_s);
        QCOMPARE(map.value(u"icon"_s).toString(), u"sync"_s);
        // A layover isn't a booking, so its map has no "details" for a sheet to show.
        QVERIFY(!map.contains(u"details"_s));
    }

    void durations_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("2 hr 35 min") << 155LL << u"2 hr 35 min"_s;
        // The hours are written even when they are zero.
        QTest::newRow("under an hour") << 45LL << u"0 hr 45 min"_s;
        // -85 minutes divided towards zero gives -1 hour, while the minutes are the non-negative
        // remainder: -85 + 120 = 35. The sign therefore appears on the hours only.
        QTest::newRow("negative remainder") << -85LL << u"-1 hr 35 min"_s;
    }
    void durations()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, expected);
        const QDateTime from = utc(2025, 3, 5, 12, 0);
        QCOMPARE(travelDuration(from, from.addSecs(minutes * 60)), expected);
    }

    void nextLeg_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("marked");
        // Rows: 5th 10:00, 5th 11:30, 6th 10:00, 6th 11:30 (UTC).
        QTest::newRow("not started: first row") << utc(2025, 3, 1, 0, 0) << 0;
        // At 12:00 on the 5th both rows of the first flight have passed, so the mark goes to row
        // 2, the departure on the 6th.
        QTest::newRow("ongoing: first future row") << utc(2025, 3, 5, 12, 0) << 2;
        QTest::newRow("past: none") << utc(2025, 3, 9, 0, 0) << -1;
    }
    void nextLeg()
    {
        QFETCH(QDateTime, now);
        QFETCH(int, marked);
        const QDateTime start = utc(2025, 3, 5, 10, 0);
        const QDateTime end = utc(2025, 3, 6, 11, 30);
        // The ongoing and past flags come from the same "now" as the timeline itself. Flags taken
        // at another moment could contradict the rows' times.
        const auto sections = buildTimeline({londonParis(5), londonParis(6)}, checkIfTripIsOngoing(start, end, now),
                                            checkIfTripIsPast(start, end, now), now);
        // Rows are joined across the sections because the expected index counts through the whole
        // trip and not within one day.
        QList<TravelSegmentUiModel> rows;
        for (const auto& section : sections)
            rows.append(section.rows);
        int found = -1;
        for (int i = 0; i < rows.size(); ++i) {
            if (rows[i].isNextLeg) {
                // Fails on a second marked row, since found is no longer -1 by then. At most one
                // leg may be next.
                QCOMPARE(found, -1);
                found = i;
            }
        }
        QCOMPARE(found, marked);
        if (marked >= 0)
            QCOMPARE(segmentRowMap(rows[marked], u"P"_s).value(u"badgeColor"_s).value<QColor>(),
                     QColor::fromRgba(kTravelHighlight));
        // Picks a row that isn't marked: row 1 when row 0 is the next leg, otherwise row 0. It
        // must keep the ordinary badge colour.
        QCOMPARE(segmentRowMap(rows[marked == 0 ? 1 : 0], u"P"_s).value(u"badgeColor"_s).value<QColor>(),
                 QColor::fromRgba(kTravelBadge));
    }

    // The banner: the first sorted row after now; none when every row has passed.
    void bannerRow()
    {
        // The flight on the 6th is passed first. nextLegIndex takes the first row after now, so it
        // gives the right leg only for a sorted list.
        const auto rows = sortedByTime(convertToTravelSegmentUiModels({londonParis(6), londonParis(5)}));
        // At 11:00 the 10:00 departure has passed and the 11:30 arrival hasn't, so the answer is
        // index 1: an arrival can be the next leg too.
        QCOMPARE(nextLegIndex(rows, utc(2025, 3, 5, 11, 0)), 1);
        QCOMPARE(rows[1].dateTime, utc(2025, 3, 5, 11, 30));
        QCOMPARE(nextLegIndex(rows, utc(2025, 3, 7, 0, 0)), -1);
        // An empty list gives -1, the same as a list whose rows have all passed.
        QCOMPARE(nextLegIndex({}, utc(2025, 3, 7, 0, 0)), -1);
    }

    // Rows on the 5th of two months fall into two sections; no segments, no sections.
    void sections()
    {
        // The later month is passed first, and the sections must still come out in order of time.
        // Grouping by day number alone would join the two 5ths.
        const auto sections = buildTimeline({londonParis(5, 4), londonParis(5, 3)}, false, false, utc(2025, 1, 1, 0, 0));
        QCOMPARE(sections.size(), 2);
        QCOMPARE(fullDate(sections[0].rows.first().displayDateTime), u"Wednesday, March 5, 2025"_s);
        QCOMPARE(fullDate(sections[1].rows.first().displayDateTime), u"Saturday, April 5, 2025"_s);
        QVERIFY(buildTimeline({}, false, false, utc(2025, 1, 1, 0, 0)).isEmpty());
    }

    // A section follows each row's wall date in its own zone, not the device's.
    void sectionsByOwnZone()
    {
        // 23:30 UTC on the 5th is the 6th in Tokyo; 00:30 UTC on the 6th is still the 5th in New York.
        auto east = travelSegment(u"Air"_s, segmentEnd(utc(2025, 3, 5, 23, 30), u"Asia/Tokyo"_s),
                                  segmentEnd(utc(2025, 3, 6, 0, 30), u"America/New_York"_s));
        // Rows are ordered by instant but grouped by local date, so here the section for the 6th
        // comes before the one for the 5th.
        const auto sections = buildTimeline({east}, false, false, utc(2025, 1, 1, 0, 0));
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections[0].rows.first().displayDateTime.date(), QDate(2025, 3, 6));
        QCOMPARE(sections[1].rows.first().displayDateTime.date(), QDate(2025, 3, 5));
    }

    // Zone labels of a row and of a departure block.
    void zoneLabels_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<bool>("local");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("logged");
        QTest::newRow("no zone") << QString() << false << u"UTC"_s << u"UTC"_s << false;
        QTest::newRow("known zone") << u"Europe/Paris"_s << false << u"Local Time"_s << u"Europe/Paris"_s << false;
        // A zone name that can't be resolved is shown as "UTC" and logged, while a missing zone
        // gives the same label silently.
        QTest::newRow("unknown zone") << u"Mars/Base"_s << false << u"UTC"_s << u"UTC"_s << true;
        QTest::newRow("server's local time and zone")
            << u"Europe/Paris"_s << true << u"Local Time"_s << u"Europe/Paris"_s << false;
        // The server's own local time is enough for "Local Time" even without a zone name. The
        // block, which would otherwise name the zone, falls back to the same words.
        QTest::newRow("server's local time alone") << QString() << true << u"Local Time"_s << u"Local Time"_s << false;
    }
    void zoneLabels()
    {
        QFETCH(QString, zone);
        QFETCH(bool, local);
        QFETCH(QString, row);
        QFETCH(QString, block);
        QFETCH(bool, logged);
        // The empty string in the table becomes an absent zone, so these rows test a missing value
        // and not an empty name.
        auto end = segmentEnd(utc(2025, 3, 5, 10, 0), zone.isEmpty() ? std::nullopt : std::optional<QString>(zone));
        if (local)
            end.dateTimeLocal = QDateTime(QDate(2025, 3, 5), QTime(11, 0));
        // The same end serves as departure and arrival, because only the departure row is
        // examined.
        const auto made = toUIFromLocation(travelSegment(u"Air"_s, end, end));
        QCOMPARE(getRowTimeZoneName(made), row);
        QCOMPARE(getBlockTimeZoneName(end), block);
        // For the unknown zone, the calls above log the failed lookup twice in all. The count is
        // taken before getRowTime is called below, so nothing that call may log is included.
        QCOMPARE(m_logs->count(u"[SegmentListItemWidget]  Location not found for Mars/Base "_s), logged ? 2 : 0);
        // Without a usable zone the instant is shown as received.
        if (!local && row == u"UTC"_s)
            QCOMPARE(getRowTime(made), hourMinute(utc(2025, 3, 5, 10, 0)));
        // 11:00 is the server's dateTimeLocal. It has to win over the 10:00 UTC instant and be
        // shown without conversion.
        if (local)
            QVERIFY(getRowTime(made).startsWith(u"11:00"_s));
    }

    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("address");
        QTest::newRow("plus, 1 and ten digits") << u"+15551234567"_s << u"tel:+15551234567"_s;
        // Fifteen digits are still accepted without a plus, while the nine digits further down are
        // too few.
        QTest::newRow("fifteen digits") << u"442071234567123"_s << u"tel:442071234567123"_s;
        QTest::newRow("hyphens") << u"555-123-4567"_s << QString();
        QTest::newRow("nine digits") << u"555123456"_s << QString();
        QTest::newRow("sixteen digits after the 1") << u"+11234567890123456"_s << QString();
        // These count as digits in Unicode, so a check for digits in general would let them
        // through. Only ASCII digits may go into a tel address.
        QTest::newRow("other script's digits")
            << u"+\u0661\u0665\u0665\u0665\u0661\u0662\u0663\u0664\u0665\u0666\u0667"_s << QString();
        // In many regular expressions "$" also matches just before a final line break, so the
        // check has to cover the whole string.
        QTest::newRow("trailing line") << u"+15551234567\n"_s << QString();
    }
    void phoneNumbers()
    {
        QFETCH(QString, number);
        QFETCH(QString, address);
        // The expected address also tells whether the number is valid: the check must say yes
        // exactly where an address is expected.
        QCOMPARE(isValidPhoneNumber(number), !address.isEmpty());
        // A refused number gives an empty URL, whose text is the empty string in the table.
        QCOMPARE(telAddress(number).toString(QUrl::FullyEncoded), address);
    }

    // The address goes into the map search as one query value, whatever it holds.
    void mapSearch_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ampersand and comma") << u"1 Main St & 2nd, Boston"_s;
        // A bare "#" would start the fragment and a bare "+" can be read as a space, so both have
        // to be encoded to survive.
        QTest::newRow("plus, hash and equals") << u"Rue #4 + 5=6, Paris"_s;
        QTest::newRow("percent and non-Latin") << u"100% Straße, Zürich 東京"_s;
    }
    void mapSearch()
    {
        QFETCH(QString, text);
        // The configured address already has a query. The search text must be added after lang=en
        // and neither replace it nor start a second "?".
        ql::test::ScopedHostsFile hosts("{\"webMapSearch\": \"https://maps.example.org/search?lang=en\"}"_ba);
        const QUrl address = mapSearchAddress(text);
        QCOMPARE(address.host(), u"maps.example.org"_s);
        QCOMPARE(address.path(), u"/search"_s);
        const auto items = ql::net::decodeQuery(address.query(QUrl::FullyEncoded).toLatin1());
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[0], (std::pair<QString, QString> {u"lang"_s, u"en"_s}));
        QCOMPARE(items[1].first, u"q"_s);
        // Takes the second parameter as sent and drops its "q=" before decoding. If an ampersand
        // in the text had stayed bare, the split would cut the value short and the comparison
        // would fail.
        QCOMPARE(ql::net::percentDecode(address.query(QUrl::FullyEncoded).toLatin1().split('&')[1].mid(2)), text);
    }

    void mapSearchUnconfigured()
    {
        ql::test::ScopedHostsFile hosts("{}"_ba);
        // Without a configured search page the result is an empty address, not one made up of the
        // query alone.
        QVERIFY(mapSearchAddress(u"1 Main St"_s).isEmpty());
    }

    void hotelSheet()
    {
        auto stay = hotel(5, 8);
        stay.fromLocation.streetAddress = u"12 Riverside Walk"_s;
        // The extra values go in before the row is made, since the row is what the checks below
        // read.
        data_extra(stay, u"+442071234567"_s);
        const auto row = toUIFromLocation(stay);
        QCOMPARE(getHotelFullAddress(row), u"12 Riverside Walk, London, SE1 9PX, GB"_s);
        QCOMPARE(getRateInfo(row), u"189.00 GBP"_s);
        const QVariantMap details = segmentRowMap(row, u"PNR"_s).value(u"details"_s).toMap();
        QVERIFY(details.value(u"hotel"_s).toBool());
        QCOMPARE(details.value(u"title"_s).toString(), u"Harbour View"_s);
        QCOMPARE(details.value(u"phone"_s).toString(), u"+442071234567"_s);
        QCOMPARE(details.value(u"nights"_s).toString(), u"3"_s);
        // The hotel's own confirmation number is shown, not the locator passed to segmentRowMap.
        QCOMPARE(details.value(u"confirmation"_s).toString(), u"HV-1"_s);
        QCOMPARE(details.value(u"checkIn"_s).toString(), u"Wednesday, March 5, 2025"_s);
        QCOMPARE(details.value(u"checkOut"_s).toString(), u"Saturday, March 8, 2025"_s);
        QCOMPARE(details.value(u"countryCode"_s).toString(), u"GB"_s);

        data_extra(stay, u"555-123-4567"_s);
        // The currency is cleared after data_extra, because that call replaces the whole extra
        // info and would bring GBP back. The rate then stands alone, with no trailing space.
        stay.carHotelExtraInfo->currencyCode = QString();
        const QVariantMap plain = segmentRowMap(toUIFromLocation(stay), u"PNR"_s).value(u"details"_s).toMap();
        // A number that fails the phone check is left empty, so the sheet has nothing to dial.
        QCOMPARE(plain.value(u"phone"_s).toString(), QString());
        QCOMPARE(plain.value(u"rate"_s).toString(), u"189.00"_s);
        stay.carHotelExtraInfo.reset();
        QCOMPARE(getRateInfo(toUIFromLocation(stay)), QString());
        // Removes everything but the country from the address. The parts left out must not leave
        // commas behind.
        stay.fromLocation = segmentEnd(utc(2025, 3, 5, 15, 0), std::nullopt, QString(), u"GB"_s);
        stay.fromLocation.locationName.reset();
        QCOMPARE(getHotelFullAddress(toUIFromLocation(stay)), u"GB"_s);
    }

    // Car: the rental's confirmation; other kinds: the itinerary's locator.
    void confirmation()
    {
        auto car = travelSegment(u"Car"_s, segmentEnd(utc(2025, 3, 5, 15, 0), u"Europe/Paris"_s),
                                 segmentEnd(utc(2025, 3, 7, 15, 0), u"Europe/Paris"_s));
        // A car without rental data has an empty confirmation. It doesn't fall back to the
        // itinerary's locator, which would be the wrong number to quote at the desk.
        QCOMPARE(getConfirmation(toUIFromLocation(car), u"PNR"_s), QString());
        car.carHotelExtraInfo = ql::data::travel::CarHotelExtraInfo {};
        car.carHotelExtraInfo->confirmationNo = u"EC-7731"_s;
        const QVariantMap details = segmentRowMap(toUIFromLocation(car), u"PNR"_s).value(u"details"_s).toMap();
        QCOMPARE(details.value(u"confirmation"_s).toString(), u"EC-7731"_s);
        QCOMPARE(details.value(u"fromLabel"_s).toString(), u"Pick-up"_s);
        // Travel time belongs to a journey such as the flight above; for a rental the value is
        // empty.
        QCOMPARE(details.value(u"travelTime"_s).toString(), QString());
        QCOMPARE(getConfirmation(toUIFromLocation(londonParis()), u"PNR"_s), u"PNR"_s);
    }

private:
    // Fills a stay with one fixed set of booking values in which only the phone number varies. It
    // replaces earlier extra info as a whole, so single changes have to be made after the call.
    static void data_extra(TravelSegment& stay, const QString& phone)
    {
        ql::data::travel::CarHotelExtraInfo extra;
        extra.telephoneNo = phone;
        extra.confirmationNo = u"HV-1"_s;
        extra.rateInfo = u"189.00"_s;
        extra.currencyCode = u"GBP"_s;
        extra.noOfNights = 3;
        stay.carHotelExtraInfo = extra;
    }

    // The logger and the tests share this sink, so lines written by the display rules can be
    // counted here.
    std::shared_ptr<ql::test::CaptureSink> m_logs = std::make_shared<ql::test::CaptureSink>();
};

#include "tst_travel_rules.moc"

} // namespace QL_FILE_SCOPE

// The rules need no window, so a core application without a GUI runs them.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestTravelRules)
