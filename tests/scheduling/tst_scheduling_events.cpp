// Events by month: the eleven-year window of days, events cut into one piece per local day (in every
// zone the suite runs in, daylight-saving nights and Santiago's day that begins at 01:00 included), the
// debounced month fetch with its waiting state, failures, and answers that arrive after a reset.
#include "scheduling_fixture.h"

#include "ui/mobile/scheduling/scheduling_events.h"

#include <QTest>
#include <QTimeZone>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql::scheduling;
using ql::test::Action;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;

namespace {

QString zone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

SchedulingEvent makeEvent(const QString& id, const QString& start, const QString& end)
{
    SchedulingEvent made;
    made.id = id;
    made.type = u"shift"_s;
    made.calendarId = 12;
    made.start = start;
    made.end = end;
    return made;
}

/// Where `day` begins in the zone the test runs in, as the pieces write it: "2025-03-30 00:00:00.000", or
/// a later hour where the clocks go forward at midnight (Santiago, Havana and Beirut begin such a day at
/// 01:00).
QString dayStartText(const QDate& day)
{
    return day.startOfDay().toString(u"yyyy-MM-dd HH:mm:ss.zzz"_s);
}

/// "2025-03-03|2025-03-03 22:00:00.000|2025-03-04 00:00:00.000" per piece.
QStringList describe(const QList<std::pair<QDate, SchedulingEvent>>& pieces)
{
    QStringList lines;
    for (const auto& [day, piece] : pieces)
        lines.append(day.toString(Qt::ISODate) + u'|' + piece.subStart.value_or(u"-"_s) + u'|' + piece.subEnd.value_or(u"-"_s));
    return lines;
}

QString eventsAnswer(const QString& id, const QString& start, const QString& end)
{
    return u"{\"data\":[{\"id\":\"%1\",\"type\":\"contact\",\"start\":\"%2\",\"end\":\"%3\"}]}"_s.arg(id, start, end);
}

QStringList idsOn(const GroupedSchedulingEvents& value, QDate day)
{
    QStringList ids;
    for (const SchedulingEvent& piece : value.groupedEvents().at(day).events)
        ids.append(*piece.id + u'@' + piece.subStart.value_or(QString()));
    return ids;
}

} // namespace

class TestSchedulingEvents : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_logs = ql::test::captureLogs(); }
    void init() { m_logs->clear(); }

    // On 15 June 2025 the window runs from 1 January 2020 up to and including 30 December 2030, one
    // entry per calendar date (none lost to a short day), each at its date's start.
    void window()
    {
        SchedulingFixture fixture(QDateTime(QDate(2025, 6, 15), QTime(9, 0)));
        const GroupedSchedulingEvents value = GroupedSchedulingEvents::fresh();
        const QList<QDate>& days = value.indexToDateTime();
        QCOMPARE(days.first(), QDate(2020, 1, 1));
        QCOMPARE(days.last(), QDate(2030, 12, 30));
        QCOMPARE(days.size(), QDate(2020, 1, 1).daysTo(QDate(2030, 12, 31)));
        QCOMPARE(value.groupedEvents().size(), size_t(days.size()));
        for (qsizetype i = 1; i < days.size(); ++i)
            QCOMPARE(days.at(i - 1).daysTo(days.at(i)), 1);
        const auto& santiagoSpring = value.groupedEvents().at(QDate(2025, 9, 7));
        QCOMPARE(santiagoSpring.day, QDate(2025, 9, 7).startOfDay());

        GroupedSchedulingEvents placed = value;
        placed.updateGroupedEvents({makeEvent(u"last"_s, u"2030-12-31T09:00:00"_s, u"2030-12-31T10:00:00"_s),
                                    makeEvent(u"first"_s, u"2020-01-01T09:00:00"_s, u"2020-01-01T10:00:00"_s)});
        QCOMPARE(placed.groupedEvents().at(QDate(2020, 1, 1)).events.size(), 1);
        QCOMPARE(value.groupedEvents().at(QDate(2020, 1, 1)).events.size(), 1); // copies share the days
        QVERIFY(!placed.groupedEvents().contains(QDate(2030, 12, 31)));
    }

    void split_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QStringList>("pieces");

        QTest::newRow("22:00 to 02:00") << u"2025-03-03T22:00:00"_s << u"2025-03-04T02:00:00"_s
                                        << QStringList {u"2025-03-03|2025-03-03 22:00:00.000|2025-03-04 00:00:00.000"_s,
                                                        u"2025-03-04|2025-03-04 00:00:00.000|2025-03-04 02:00:00.000"_s};
        QTest::newRow("Monday 09:00 to Wednesday 17:00")
            << u"2025-03-03T09:00:00"_s << u"2025-03-05T17:00:00"_s
            << QStringList {u"2025-03-03|2025-03-03 09:00:00.000|2025-03-04 00:00:00.000"_s,
                            u"2025-03-04|2025-03-04 00:00:00.000|2025-03-05 00:00:00.000"_s,
                            u"2025-03-05|2025-03-05 00:00:00.000|2025-03-05 17:00:00.000"_s};
        QTest::newRow("midnight to midnight: no piece on the end day")
            << u"2025-03-03T00:00:00"_s << u"2025-03-04T00:00:00"_s
            << QStringList {u"2025-03-03|2025-03-03 00:00:00.000|2025-03-04 00:00:00.000"_s};
        QTest::newRow("within a day: the server's texts")
            << u"2025-03-03T09:00:00.5"_s << u"2025-03-03T17:00:00"_s
            << QStringList {u"2025-03-03|2025-03-03T09:00:00.5|2025-03-03T17:00:00"_s};
        QTest::newRow("microseconds kept only when not zero")
            << u"2025-03-03T22:00:00.123456"_s << u"2025-03-04T01:00:00.250000"_s
            << QStringList {u"2025-03-03|2025-03-03 22:00:00.123456|2025-03-04 00:00:00.000"_s,
                            u"2025-03-04|2025-03-04 00:00:00.000|2025-03-04 01:00:00.250"_s};
        // Nights in which the clocks change in one of the zones (Berlin and Beirut, New York and Havana,
        // Sydney and Santiago in autumn, Sydney in spring): every piece still ends where the next local
        // day begins, which is 01:00 where the clocks go forward at midnight.
        for (const QDate& night : {QDate(2025, 3, 30), QDate(2025, 3, 9), QDate(2025, 4, 6), QDate(2025, 10, 5)}) {
            const QString before = night.addDays(-1).toString(Qt::ISODate);
            const QString on = night.toString(Qt::ISODate);
            const QString after = night.addDays(1).toString(Qt::ISODate);
            const QString onStart = dayStartText(night);
            const QString afterStart = dayStartText(night.addDays(1));
            QTest::addRow("clock change night %s", qPrintable(on))
                << before + u"T20:00:00"_s << after + u"T08:00:00"_s
                << QStringList {before + u'|' + before + u" 20:00:00.000|"_s + onStart, on + u'|' + onStart + u'|' + afterStart,
                                after + u'|' + afterStart + u'|' + after + u" 08:00:00.000"_s};
        }
        // Santiago's 7 September 2025 begins at 01:00: its piece starts there.
        const QString dayStart = dayStartText(QDate(2025, 9, 7));
        QCOMPARE(dayStart.endsWith(u" 01:00:00.000"_s), zone() == u"America/Santiago"_s);
        QTest::newRow("6 to 7 September 2025") << u"2025-09-06T20:00:00"_s << u"2025-09-07T12:00:00"_s
                                               << QStringList {u"2025-09-06|2025-09-06 20:00:00.000|"_s + dayStart,
                                                               u"2025-09-07|"_s + dayStart + u"|2025-09-07 12:00:00.000"_s};
        // Given in UTC: placed on the local date, which differs by zone.
        static const QMap<QString, QString> localDate {{u"Europe/Berlin"_s, u"2025-03-04"_s},
                                                       {u"America/New_York"_s, u"2025-03-03"_s},
                                                       {u"Australia/Sydney"_s, u"2025-03-04"_s},
                                                       {u"America/Santiago"_s, u"2025-03-03"_s}};
        if (localDate.contains(zone())) {
            QTest::newRow("UTC on another local date")
                << u"2025-03-03T23:30:00Z"_s << u"2025-03-04T00:30:00Z"_s
                << QStringList {localDate.value(zone()) + u"|2025-03-03T23:30:00Z|2025-03-04T00:30:00Z"_s};
        }
    }

    void split()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QStringList, pieces);
        const SchedulingEvent whole = makeEvent(u"ev-1"_s, start, end);
        const auto split = splitIntoDays(whole);
        QCOMPARE(describe(split), pieces);
        for (const auto& [day, piece] : split) {
            SchedulingEvent rest = piece;
            rest.subStart = whole.subStart;
            rest.subEnd = whole.subEnd;
            QCOMPARE(rest, whole); // every other member copied
        }
    }

    // Duplicates are dropped per day; events that cannot be placed are skipped with an error line, the
    // rest of the answer is placed.
    void placing()
    {
        SchedulingFixture fixture;
        GroupedSchedulingEvents value = GroupedSchedulingEvents::forWindow(QDate(2025, 3, 1), QDate(2025, 4, 1));
        SchedulingEvent noId = makeEvent(u"x"_s, u"2025-03-03T09:00:00"_s, u"2025-03-03T10:00:00"_s);
        noId.id.reset();
        SchedulingEvent noEnd = makeEvent(u"no-end"_s, u"2025-03-03T09:00:00"_s, QString());
        noEnd.end.reset();
        value.updateGroupedEvents({
            makeEvent(u"a"_s, u"2025-03-03T09:00:00"_s, u"2025-03-03T10:00:00"_s),
            makeEvent(u"a"_s, u"2025-03-03T11:00:00"_s, u"2025-03-03T12:00:00"_s),
            noId,
            noEnd,
            makeEvent(u"bad-date"_s, u"3 March"_s, u"2025-03-03T10:00:00"_s),
            makeEvent(u"b"_s, u"2025-03-03T13:00:00"_s, u"2025-03-04T01:00:00"_s),
            makeEvent(u"outside"_s, u"2025-04-01T09:00:00"_s, u"2025-04-01T10:00:00"_s),
        });
        QCOMPARE(idsOn(value, QDate(2025, 3, 3)), (QStringList {u"a@2025-03-03T09:00:00"_s, u"b@2025-03-03 13:00:00.000"_s}));
        QCOMPARE(idsOn(value, QDate(2025, 3, 4)), QStringList {u"b@2025-03-04 00:00:00.000"_s});
        QCOMPARE(value.groupedEvents().at(QDate(2025, 3, 3)).eventIds, (QSet<QString> {u"a"_s, u"b"_s}));
        QCOMPARE(m_logs->linesAt(ql::LogLevel::Error).size(), 3);
        QVERIFY(m_logs->linesAt(ql::LogLevel::Error)
                    .first()
                    .contains(u"ERROR [Scheduling Events Provider]  Unable to place scheduling event"_s));
    }

    // Focus moved to January, February and March within 750 ms: only March is asked for, with the month
    // start and the next month's start; while it is in flight the month is waiting.
    void debouncedMonthFetch()
    {
        SchedulingFixture fixture;
        fixture.api.on("GET", ql::test::kApi + "/events", Action::hold());
        auto& container = fixture.container();
        fixture.watch(schedulingEventsProvider);
        const auto events = container.notifier(schedulingEventsProvider);
        events->updateFocusedFetchDay(QDate(2025, 1, 20));
        fixture.clock.advance(300ms);
        events->updateFocusedFetchDay(QDate(2025, 2, 20));
        fixture.clock.advance(300ms);
        events->updateFocusedFetchDay(QDate(2025, 3, 20));
        fixture.clock.advance(749ms);
        QVERIFY(!events->waitingForMonthLoad(QDate(2025, 3, 1)));
        QCOMPARE(fixture.api.requests().size(), 0);
        fixture.clock.advance(1ms);
        QVERIFY(events->waitingForMonthLoad(QDate(2025, 3, 31)));
        QVERIFY(fixture.api.waitForRequests(1));
        QCOMPARE(fixture.api.requests().first().rawQuery, "start=2025-03-01&end=2025-04-01"_ba);
        QVERIFY(m_logs->contains(u"INFO [Scheduling Events Provider]  Attempting retrieval of scheduling events for start: "_s));

        fixture.api.heldReplies().first()->reply(
            Reply::json(200, eventsAnswer(u"m"_s, u"2025-03-20T09:00:00"_s, u"2025-03-20T10:00:00"_s).toUtf8()));
        QVERIFY(spinUntil([&] { return !events->waitingForMonthLoad(QDate(2025, 3, 1)); }));
        QCOMPARE(idsOn(container.read(schedulingEventsProvider), QDate(2025, 3, 20)), QStringList {u"m@2025-03-20T09:00:00"_s});
        QVERIFY(m_logs->contains(u"INFO [Scheduling Events Provider]  Successfully retrieved scheduling event data"_s));

        // A month already asked for is not asked again; January is, once the focus settles on it.
        events->updateFocusedFetchDay(QDate(2025, 3, 2));
        fixture.clock.advance(750ms);
        events->updateFocusedFetchDay(QDate(2025, 1, 2));
        fixture.clock.advance(750ms);
        QVERIFY(fixture.api.waitForRequests(2));
        QCoreApplication::processEvents();
        QCOMPARE(fixture.api.requests().size(), 2);
        QCOMPARE(fixture.api.requests().last().rawQuery, "start=2025-01-01&end=2025-02-01"_ba);
        fixture.api.heldReplies().first()->reply(Reply::json(200, "{}"));
        QVERIFY(spinUntil([&] { return container.read(schedulingEventsProvider).receivedDates().size() == 2; }));
        QVERIFY(fixture.toasts.isEmpty());
    }

    // A failed month: logged and toasted, then counted as received and not asked again until a reset.
    void failedMonth()
    {
        SchedulingFixture fixture;
        fixture.api.on("GET", ql::test::kApi + "/events", Reply::json(500, "{}"));
        auto& container = fixture.container();
        fixture.watch(schedulingEventsProvider);
        const auto events = container.notifier(schedulingEventsProvider);
        fixture.clock.advance(750ms); // the build asks for today's month
        QVERIFY(spinUntil([&] { return container.read(schedulingEventsProvider).receivedDates().size() == 1; }));
        QVERIFY(!events->waitingForMonthLoad(QDate(2025, 3, 15)));
        QCOMPARE(fixture.toastTexts(),
                 QStringList {u"Something went wrong. Please try again later. error: Unable to fetch scheduling data"_s});
        QVERIFY(fixture.toasts.first().error);
        QVERIFY(m_logs->linesAt(ql::LogLevel::Error)
                    .first()
                    .contains(u"ERROR [Scheduling Events Provider]  Unable to retrieve scheduling event data"_s));

        events->updateFocusedFetchDay(QDate(2025, 3, 1));
        fixture.clock.advance(750ms);
        QCoreApplication::processEvents();
        QCOMPARE(fixture.api.requests().size(), 1);
        events->resetSchedulingEvents();
        events->updateFocusedFetchDay(QDate(2025, 3, 1));
        fixture.clock.advance(750ms);
        QVERIFY(fixture.api.waitForRequests(2));
    }

    // A March answer held across a reset is dropped (its event has the old times) and March is asked for
    // again; the new answer is placed.
    void answerAcrossResetIsDropped()
    {
        SchedulingFixture fixture;
        fixture.api.on("GET", ql::test::kApi + "/events", Action::hold());
        auto& container = fixture.container();
        fixture.watch(schedulingEventsProvider);
        const auto events = container.notifier(schedulingEventsProvider);
        fixture.clock.advance(750ms);
        QVERIFY(fixture.api.waitForRequests(1));
        events->resetSchedulingEvents();
        QVERIFY(!events->waitingForMonthLoad(QDate(2025, 3, 15)));
        events->updateFocusedFetchDay(QDate(2025, 3, 15));
        fixture.clock.advance(750ms);
        QVERIFY(fixture.api.waitForRequests(2));
        QCOMPARE(fixture.api.requests().last().rawQuery, "start=2025-03-01&end=2025-04-01"_ba);

        const auto held = fixture.api.heldReplies();
        QCOMPARE(held.size(), 2);
        held.at(0)->reply(Reply::json(200, eventsAnswer(u"u5"_s, u"2025-03-18T09:00:00"_s, u"2025-03-18T10:00:00"_s).toUtf8()));
        held.at(1)->reply(Reply::json(200, eventsAnswer(u"u5"_s, u"2025-03-19T14:00:00"_s, u"2025-03-19T15:00:00"_s).toUtf8()));
        QVERIFY(spinUntil([&] { return !events->waitingForMonthLoad(QDate(2025, 3, 15)); }));
        QCoreApplication::processEvents();
        const GroupedSchedulingEvents value = container.read(schedulingEventsProvider);
        QVERIFY(idsOn(value, QDate(2025, 3, 18)).isEmpty());
        QCOMPARE(idsOn(value, QDate(2025, 3, 19)), QStringList {u"u5@2025-03-19T14:00:00"_s});
    }

    // The pieces of the month before, of and after the focused one: 15 January gives 1 December to 28 February.
    void focusedMonths()
    {
        SchedulingFixture fixture;
        auto& container = fixture.container();
        fixture.watch(schedulingEventsProvider);
        const auto events = container.notifier(schedulingEventsProvider);
        GroupedSchedulingEvents value = container.read(schedulingEventsProvider);
        value.updateGroupedEvents({makeEvent(u"nov30"_s, u"2024-11-30T09:00:00"_s, u"2024-11-30T10:00:00"_s),
                                   makeEvent(u"dec1"_s, u"2024-12-01T09:00:00"_s, u"2024-12-01T10:00:00"_s),
                                   makeEvent(u"jan15"_s, u"2025-01-15T09:00:00"_s, u"2025-01-15T10:00:00"_s),
                                   makeEvent(u"feb28"_s, u"2025-02-28T22:00:00"_s, u"2025-03-01T02:00:00"_s)});
        QStringList ids;
        for (const SchedulingEvent& piece : events->getSchedulingEventsForFocused(QDate(2025, 1, 15)))
            ids.append(*piece.id + u'@' + piece.subStart.value_or(QString()));
        QCOMPARE(ids, (QStringList {u"dec1@2024-12-01T09:00:00"_s, u"jan15@2025-01-15T09:00:00"_s,
                                    u"feb28@2025-02-28 22:00:00.000"_s}));
    }

private:
    std::shared_ptr<ql::test::CaptureSink> m_logs;
};

#include "tst_scheduling_events.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSchedulingEvents)
