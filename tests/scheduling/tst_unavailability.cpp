// The unavailability editor's model: request bodies as the server receives them (in every zone, on the
// days the clocks change too), the repeat rule written and read, which items a set of ticked calendars
// makes, entries read back into the editor, and the edit's writes with their toasts.
#include "kit/isolates.h"
#include "scheduling_fixture.h"

#include "kernel/json/json.h"

#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/staff_substitutions.h"
#include "ui/mobile/scheduling/unavailability.h"

#include <QTest>
#include <QTimeZone>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql::scheduling;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;

namespace {

// The zone of the machine running the test. Expected bodies and stored entries are built from it
// instead of a fixed name, so the same rows hold in whatever zone the run is given.
QString zone()
{
    return QString::fromUtf8(QTimeZone::systemTimeZoneId());
}

// Organisation 7 has calendars 12 and 13, organisation 9 has 20 and 21.
const QByteArray kCalendars = "{\"data\":[{\"id\":12,\"name\":\"Ward A\",\"active\":true,\"organizationId\":7},"
                              "{\"id\":13,\"name\":\"Ward B\",\"active\":true,\"organizationId\":7},"
                              "{\"id\":20,\"name\":\"Desk\",\"active\":true,\"organizationId\":9},"
                              "{\"id\":21,\"name\":\"Lab\",\"active\":true,\"organizationId\":9}]}";

// An accepted create that lists nothing: without an "errors" key the save gives true, and the
// substitutions stay empty. That is enough for the tests that only look at what was sent.
const QByteArray kCreated = "{\"data\":[]}";

} // namespace

// The tests work on both ends of the editor. State is set by its update calls or read from a
// stored entry, and a save then goes through the substitutions controller to the fake API, where
// the recorded body shows what the state became. Answers have to be scripted before readyEditor(),
// which starts the loads and waits for them.
class TestUnavailability : public QObject {
    Q_OBJECT

private slots:
    // One sink serves the whole run; init() empties it before each row.
    void initTestCase() { m_logs = ql::test::captureLogs(); }

    // Runs before every data row too. The answers given here are defaults: a test that needs
    // stored entries or a failing write scripts the same address again before it calls
    // readyEditor().
    void init()
    {
        m_logs->clear();
        m_fixture = std::make_unique<SchedulingFixture>();
        m_fixture->api.on("GET", ql::test::kApi + "/calendars", Reply::json(200, kCalendars));
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions", Reply::json(200, "{\"data\":[]}"));
        m_fixture->api.on("POST", ql::test::kApi + "/staff-substitutions", Reply::json(200, kCreated));
        m_fixture->storeOrganizations({{7, u"Northwind"_s}, {9, u"Southgate"_s}});
    }

    void cleanup() { m_fixture.reset(); }

    // The body of a create exactly as sent (the device's zone name at the end), and the entry read back.
    // Texts come from the date and the wall-clock time, so a day when the clocks change keeps them.
    void createBodyAndReadBack_data()
    {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("allDay");
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<QTime>("endTime");
        QTest::addColumn<QString>("recurrence");
        // An all-day entry ends at midnight of the following day, so `next` is the day after
        // `from` and appears twice: as the "to" date and as the event's end.
        const auto allDay = [](const char* from, const char* next) {
            return u"{\"type\":\"ical\",\"datesApplicable\":{\"from\":\"%1\",\"to\":\"%2\"},\"event\":{\"end\":\"%2T00:00:00\","
                   "\"start\":\"%1T00:00:00\"},\"rrule\":null}"_s.arg(QLatin1String(from), QLatin1String(next));
        };
        QTest::newRow("all day, 4 March") << QDate(2025, 3, 4) << true << QTime() << QTime()
                                          << allDay("2025-03-04", "2025-03-05");
        // Clocks go forward in Berlin on this day, which has 23 hours there. Adding 24 hours to
        // its midnight would give 01:00 on 31 March, not the expected 00:00.
        QTest::newRow("all day, 30 March") << QDate(2025, 3, 30) << true << QTime() << QTime()
                                           << allDay("2025-03-30", "2025-03-31");
        // Clocks go back in Berlin on this day, which has 25 hours there; 24 hours after its
        // midnight it is still 26 October, at 23:00.
        QTest::newRow("all day, 26 October")
            << QDate(2025, 10, 26) << true << QTime() << QTime() << allDay("2025-10-26", "2025-10-27");
        // In Santiago clocks go forward at midnight on this day, so 00:00 does not exist there.
        // The body must say T00:00:00 all the same.
        QTest::newRow("all day, 7 September")
            << QDate(2025, 9, 7) << true << QTime() << QTime() << allDay("2025-09-07", "2025-09-08");
        // Clocks go back on this date in Sydney and at its start in Santiago, where the hour
        // before midnight comes twice.
        QTest::newRow("all day, 6 April") << QDate(2025, 4, 6) << true << QTime() << QTime()
                                          << allDay("2025-04-06", "2025-04-07");
        QTest::newRow("09:00 to 17:00 on 30 March")
            << QDate(2025, 3, 30) << false << QTime(9, 0) << QTime(17, 0)
            << u"{\"type\":\"ical\",\"datesApplicable\":{\"from\":\"2025-03-30\",\"to\":\"2025-03-30\"},\"event\":{\"end\":\"2025-03-30T17:00:00\","
               "\"start\":\"2025-03-30T09:00:00\"},\"rrule\":null}"_s;
        // In New York the clock jumps from 02:00 to 03:00 on this day, so 02:30 does not exist
        // there. It has to be sent as entered and not moved to 03:30.
        QTest::newRow("02:30 to 03:30 on 9 March")
            << QDate(2025, 3, 9) << false << QTime(2, 30) << QTime(3, 30)
            << u"{\"type\":\"ical\",\"datesApplicable\":{\"from\":\"2025-03-09\",\"to\":\"2025-03-09\"},\"event\":{\"end\":\"2025-03-09T03:30:00\","
               "\"start\":\"2025-03-09T02:30:00\"},\"rrule\":null}"_s;
    }

    void createBodyAndReadBack()
    {
        QFETCH(QDate, date);
        QFETCH(bool, allDay);
        QFETCH(QTime, startTime);
        QFETCH(QTime, endTime);
        QFETCH(QString, recurrence);
        const auto editor = readyEditor();
        QCOMPARE(editor->state().timeZone, zone());
        // The end date is the day itself; for an all-day entry the writer adds the extra day. No
        // times are set in that case, so the midnights in the body come from isAllDay alone.
        editor->update({.isAllDay = allDay, .startDate = date, .endDate = date});
        if (!allDay)
            editor->update({.startTime = startTime, .endTime = endTime});
        // Only one of organisation 7's two calendars is ticked, which keeps calendarId 12 in the
        // body. With 13 ticked as well the item would be organisation-wide and its calendarId
        // null.
        editor->updateCalendarVisbility(12, true);
        QVERIFY(ql::test::run(editor->createStaffSubstitution()));

        const auto posted = m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s);
        QCOMPARE(posted.size(), 1);
        // Compared as text, so the order of the keys and the explicit nulls are part of what is
        // checked.
        const QString expected =
            u"{\"data\":[{\"type\":\"staffSubstitution\",\"calendarId\":12,\"contactId\":null,\"recurrence\":"_s + recurrence
            + u",\"staffAssignment\":null,\"timeZoneString\":\""_s + zone() + u"\"}]}"_s;
        QCOMPARE(QString::fromUtf8(posted.first().body), expected);

        // Read back: the same editor state.
        const auto item = ql::json::parse(posted.first().body).at("data").at(0);
        // The entry takes its recurrence from the body just sent, so writer and reader are checked
        // against each other. Its id 77 is in no loaded list, since the GET gave none.
        StaffSubstitution entry;
        entry.id = 77;
        entry.calendarId = 12;
        entry.organizationId = 7;
        entry.recurrence = ql::data::scheduling::Recurrence::fromJson(item.at("recurrence"));
        entry.timeZoneString = zone();
        // Back to the defaults first, so that the values checked below come from the entry and not
        // from the updates made above.
        editor->setUnavailabilityToDefault();
        editor->updateUnavailabilityFromStaffSubstitution(entry);
        const Unavailability& read = editor->state();
        QCOMPARE(read.isAllDay, allDay);
        QCOMPARE(read.startDate, date);
        // The end date is read back as stored, without taking the extra day off again: all day on
        // 4 March comes back as 4 to 5 March, with midnight for both times.
        QCOMPARE(read.endDate, allDay ? date.addDays(1) : date);
        QCOMPARE(read.startTime, allDay ? QTime(0, 0) : startTime);
        QCOMPARE(read.endTime, allDay ? QTime(0, 0) : endTime);
        QCOMPARE(read.repeats.frequency, RepeatsFrequency::never);
        // The entry belongs to no loaded group, yet its own calendar is ticked.
        QCOMPARE(read.checkedCalendars, (QList<std::pair<qint64, bool>> {{12, true}}));
        QVERIFY(!read.differentTimeZone);
    }

    // Which items a set of ticks makes: per-calendar items first, then one per wholly ticked organisation;
    // a replacement goes on its organisation's items only.
    void items_data()
    {
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<QString>("replacementOrg");
        QTest::addColumn<QStringList>("items"); // calendarId/staffAssignment per item
        const QString none;
        // Calendars 12 and 13 are all of organisation 7 and become one item with a null
        // calendarId. Calendar 20 is only half of organisation 9, so it keeps an item of its own
        // and goes first.
        QTest::newRow("all of 7, part of 9") << QList<qint64> {12, 13, 20} << none << QStringList {u"20/null"_s, u"null/null"_s};
        QTest::newRow("all but one of 7") << QList<qint64> {13} << none << QStringList {u"13/null"_s};
        // The ticks are mixed on purpose: organisations are judged by the full set, whatever order
        // the calendars were ticked in.
        QTest::newRow("both organisations whole")
            << QList<qint64> {20, 12, 21, 13} << none << QStringList {u"null/null"_s, u"null/null"_s};
        // The replacement is picked with the text id "55" and has to be sent as the number 55.
        const QString assigned = u"{\"type\":\"contact\",\"contactIds\":[55]}"_s;
        // Calendar 20 belongs to organisation 9, so its item stays without an assignment.
        QTest::newRow("replacement for 7") << QList<qint64> {12, 13, 20} << u"7"_s
                                           << QStringList {u"20/null"_s, u"null/"_s + assigned};
        // Neither organisation is wholly ticked, so both items name their calendar, and only the
        // one for 20 carries organisation 9's replacement.
        QTest::newRow("replacement for 9") << QList<qint64> {12, 20} << u"9"_s << QStringList {u"12/null"_s, u"20/"_s + assigned};
    }

    void items()
    {
        QFETCH(QList<qint64>, ticked);
        QFETCH(QString, replacementOrg);
        QFETCH(QStringList, items);
        const auto editor = readyEditor();
        for (qint64 id : ticked)
            editor->updateCalendarVisbility(id, true);
        // Left out when the row ticks 21 itself, as this call would take that tick away again.
        if (!ticked.contains(21))
            editor->updateCalendarVisbility(21, false); // an unticked entry makes nothing
        if (!replacementOrg.isEmpty())
            editor->updateReplacements(replacementOrg,
                                       SearchedContact {.id = u"55"_s, .firstName = u"Ana"_s, .lastName = u"Ng"_s});
        QVERIFY(ql::test::run(editor->createStaffSubstitution()));
        const auto body =
            ql::json::parse(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).first().body);
        QStringList seen;
        // dump() writes a missing value as null and the assignment as compact JSON, which gives
        // texts such as 20/null to compare with the row.
        for (const auto& item : body.at("data"))
            seen.append(QString::fromStdString(item.at("calendarId").dump() + "/" + item.at("staffAssignment").dump()));
        QCOMPARE(seen, items);
        // The loaded answer had no contacts, so 55 can only have come from the editor: the chosen
        // replacement is handed to the substitutions controller, with the type "contact" added.
        // The entry's substitute can then be named without another load.
        if (!replacementOrg.isEmpty()) {
            const auto contact = m_fixture->container().notifier(staffSubstitutionsControllerProvider)->findContactById(55);
            QVERIFY(contact);
            QCOMPARE(contact->type, u"contact"_s);
            QCOMPARE(contact->lastName, u"Ng"_s);
        }
    }

    // Calendar 99 is not in the loaded list, so no organisation can be found for it. The save ends
    // with a failure instead of giving false, which is why runToEnd() is used and its outcome
    // examined. Nothing may be sent by then.
    void missingCalendarFailsTheSave()
    {
        const auto editor = readyEditor();
        editor->updateCalendarVisbility(99, true);
        const auto outcome = ql::test::runToEnd(editor->createStaffSubstitution());
        QVERIFY(outcome->failure);
        QVERIFY(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).isEmpty());
    }

    // A save made while the calendar list is still on its way waits for the list, then sends with the
    // organisations it gives (it used to fail at once, nothing sent, the member told "Something went wrong").
    void aSaveBeforeTheCalendarsArriveWaitsForThem()
    {
        // Takes the place of the answer from init(). readyEditor() cannot be used in this test,
        // because it would wait for the very list that is held back.
        m_fixture->api.on("GET", ql::test::kApi + "/calendars", ql::test::Action::hold());
        auto& container = m_fixture->container();
        m_fixture->watch(calendarListProvider);
        m_fixture->watch(unavailabilityControllerProvider);
        const auto editor = container.notifier(unavailabilityControllerProvider);
        // A tick is accepted before the list is there; only the save needs to know which
        // organisation the calendar belongs to.
        editor->updateCalendarVisbility(12, true);
        // The request has to reach the fake API first, otherwise there would be no held reply to
        // answer further down.
        QVERIFY(spinUntil([&] { return !m_fixture->api.heldReplies().isEmpty(); }));
        QVERIFY(container.read(calendarListProvider).isLoading());

        // The save runs up to its wait at once: nothing sent, not ended.
        const auto outcome = ql::test::observe(editor->createStaffSubstitution());
        // The save must be neither finished nor failed at this point; both would show as done.
        QVERIFY(!outcome->done);
        QVERIFY(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).isEmpty());

        QVERIFY(m_fixture->api.heldReplies().first()->reply(Reply::json(200, kCalendars)));
        QVERIFY(spinUntil([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        QVERIFY(*outcome->value);
        const auto posts = m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s);
        QCOMPARE(posts.size(), 1);
        const auto items = ql::json::parse(posts.first().body).at("data");
        // One item for calendar 12, not an organisation-wide one: that choice needs the list,
        // which shows that organisation 7 also has calendar 13.
        QCOMPARE(items.size(), 1u);
        QCOMPARE(items.at(0).at("calendarId").dump(), std::string("12"));
    }

    void rrule_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("day"); // day of week index, or day of month
        QTest::addColumn<QString>("rule");
        // No repetition means no rule at all; rrule() turns the missing value into an empty text
        // to compare it.
        QTest::newRow("never") << int(RepeatsFrequency::never) << 1 << 1 << QString();
        // UNTIL is the end date 31 March 2025 written as midnight with a Z. It is the same text in
        // every zone, so the date is not converted to UTC.
        QTest::newRow("every 3 days") << int(RepeatsFrequency::daily) << 3 << 1
                                      << u"INTERVAL=3;FREQ=DAILY;UNTIL=20250331T000000Z"_s;
        QTest::newRow("every 2 weeks on Wednesday") << int(RepeatsFrequency::weekly) << 2 << int(DayOfWeek::wednesday)
                                                    << u"INTERVAL=2;FREQ=WEEKLY;UNTIL=20250331T000000Z;BYDAY=WE"_s;
        QTest::newRow("weekly on Sunday") << int(RepeatsFrequency::weekly) << 1 << int(DayOfWeek::sunday)
                                          << u"INTERVAL=1;FREQ=WEEKLY;UNTIL=20250331T000000Z;BYDAY=SU"_s;
        // Day 28 is the last one that every month has. 29, 30 and 31 are written as -1, which
        // means the last day of the month in a recurrence rule, so 31 gives BYMONTHDAY=-1 while 28
        // and 1 stay as they are.
        for (int day : {28, 29, 30, 31, -1, 1}) {
            QTest::addRow("monthly on day %d", day)
                << int(RepeatsFrequency::monthly) << 1 << day
                << u"INTERVAL=1;FREQ=MONTHLY;UNTIL=20250331T000000Z;BYMONTHDAY=%1"_s.arg(day > 28 ? -1 : day);
        }
    }

    void rrule()
    {
        QFETCH(int, frequency);
        QFETCH(int, every);
        QFETCH(int, day);
        QFETCH(QString, rule);
        const auto editor = readyEditor();
        const auto freq = RepeatsFrequency(frequency);
        // The end date is set in every row, also for "never", where it must have no effect.
        editor->updateRepeats({.updateFrequency = freq, .updateEndRepeat = QDate(2025, 3, 31)});
        editor->updateRepeatsEvery(freq, every);
        // The row's `day` is a weekday for weekly rules and a day of the month otherwise. Daily
        // and "never" rows set it too, and their expected rules show that it is not written.
        if (freq == RepeatsFrequency::weekly)
            editor->updateRepeats({.updateDayOfWeek = DayOfWeek(day)});
        else
            editor->updateRepeats({.updateDayOfMonth = day});
        QCOMPARE(editor->formatRrule().value_or(QString()), rule);
        // Without repetition the entry applies up to its own end date; the 31 March set above
        // counts only when it repeats.
        QCOMPARE(editor->getApplicableEndDate(), freq == RepeatsFrequency::never ? editor->state().endDate : QDate(2025, 3, 31));
        // A day above 28 does not survive the round trip as a number: 31 is written as -1 and read
        // back as -1.
        if (freq == RepeatsFrequency::monthly) {
            // Read back: the last day of the month stays the last day.
            StaffSubstitution entry = entryWithRule(rule);
            editor->updateUnavailabilityFromStaffSubstitution(entry);
            QCOMPARE(editor->state().repeats.dayOfMonth, day > 28 ? -1 : day);
        }
    }

    void ruleReader_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("every");
        QTest::addColumn<int>("dayOfWeek");
        QTest::addColumn<int>("dayOfMonth");
        QTest::addColumn<bool>("errorLogged");
        // Monday, day 1 and an interval of 1 are what the rows expect wherever the rule gives
        // nothing usable.
        const int mo = int(DayOfWeek::monday);
        // The interval is taken over as it is, so every 2 years becomes every 2 months, and no
        // error is logged.
        QTest::newRow("YEARLY reads as monthly")
            << u"INTERVAL=2;FREQ=YEARLY"_s << int(RepeatsFrequency::monthly) << 2 << mo << 1 << false;
        // The editor holds a single weekday, so a list cannot be taken over. Frequency and
        // interval are still read, and the error is logged.
        QTest::newRow("several days read as Monday")
            << u"INTERVAL=1;FREQ=WEEKLY;BYDAY=MO,WE"_s << int(RepeatsFrequency::weekly) << 1 << mo << 1 << true;
        // A missing rule is an ordinary entry without repetition, so nothing is logged, unlike the
        // last row, where a rule exists but names no frequency.
        QTest::newRow("no rule") << QString() << int(RepeatsFrequency::never) << 1 << mo << 1 << false;
        QTest::newRow("UNTIL ignored") << u"INTERVAL=4;FREQ=DAILY;UNTIL=20250101T000000Z"_s << int(RepeatsFrequency::daily) << 4
                                       << mo << 1 << false;
        // With both parts present the weekday is used and BYMONTHDAY=3 is not: the day of the
        // month stays 1. The order in the text makes no difference, and a missing INTERVAL means
        // 1.
        QTest::newRow("BYDAY before BYMONTHDAY") << u"FREQ=WEEKLY;BYMONTHDAY=3;BYDAY=TU"_s << int(RepeatsFrequency::weekly) << 1
                                                 << int(DayOfWeek::tuesday) << 1 << false;
        QTest::newRow("last day of the month")
            << u"INTERVAL=1;FREQ=MONTHLY;BYMONTHDAY=-1"_s << int(RepeatsFrequency::monthly) << 1 << mo << -1 << false;
        // Each bad part is passed over by itself: x is no interval and 40 is no day of a month, so
        // both stay 1. The lower-case daily is still recognised.
        QTest::newRow("malformed parts skipped")
            << u"INTERVAL=x;FREQ=daily;garbage;BYMONTHDAY=40"_s << int(RepeatsFrequency::daily) << 1 << mo << 1 << true;
        // INTERVAL=2 has no frequency to belong to. The expected 1 is the value ruleReader() uses
        // for "never", not something read from the rule.
        QTest::newRow("no frequency: no repetition") << u"INTERVAL=2"_s << int(RepeatsFrequency::never) << 1 << mo << 1 << true;
    }

    void ruleReader()
    {
        QFETCH(QString, rule);
        QFETCH(int, frequency);
        QFETCH(int, every);
        QFETCH(int, dayOfWeek);
        QFETCH(int, dayOfMonth);
        QFETCH(bool, errorLogged);
        const auto editor = readyEditor();
        // Emptied again after loading, so that only errors logged while reading the rule count.
        m_logs->clear();
        // QFETCH cannot tell "no rule" from an empty one, so an empty text is passed on as a
        // missing rule.
        editor->updateUnavailabilityFromStaffSubstitution(entryWithRule(rule.isEmpty() ? std::nullopt : std::optional(rule)));
        const Repeats& repeats = editor->state().repeats;
        QCOMPARE(int(repeats.frequency), frequency);
        // Each frequency keeps an interval of its own, so only the one in use is compared with the
        // row.
        const int interval = repeats.frequency == RepeatsFrequency::daily     ? repeats.dailyEvery
                             : repeats.frequency == RepeatsFrequency::weekly  ? repeats.weeklyEvery
                             : repeats.frequency == RepeatsFrequency::monthly ? repeats.monthlyEvery
                                                                              : 1;
        QCOMPARE(interval, every);
        QCOMPARE(int(repeats.dayOfWeek), dayOfWeek);
        QCOMPARE(repeats.dayOfMonth, dayOfMonth);
        QCOMPARE(repeats.endRepeat, QDate(2025, 4, 30)); // the "to" date, never UNTIL
        QCOMPARE(!m_logs->linesAt(ql::LogLevel::Error).isEmpty(), errorLogged);
        if (rule.contains(u"MO,WE"_s))
            QVERIFY(m_logs->contains(u"ERROR [Unavailabilityprovider]  Unable to get DayOfWeek from RRule"_s));
    }

    // An entry made in another zone is shown in the device's zone and flagged; a replacement change clears
    // the flag. A timed entry across midnight is not all-day.
    void readingOtherZones_data()
    {
        QTest::addColumn<QString>("entryZone");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDate>("startDate");
        QTest::addColumn<QTime>("startTime");
        QTest::addColumn<bool>("allDay");
        // 09:00 in New York on 30 March 2025 is 13:00 UTC.
        static const QMap<QString, std::pair<QDate, QTime>> shown {{u"Europe/Berlin"_s, {QDate(2025, 3, 30), QTime(15, 0)}},
                                                                   {u"America/New_York"_s, {QDate(2025, 3, 30), QTime(9, 0)}},
                                                                   {u"Australia/Sydney"_s, {QDate(2025, 3, 31), QTime(0, 0)}},
                                                                   {u"America/Santiago"_s, {QDate(2025, 3, 30), QTime(10, 0)}}};
        // The row is added only if the run's zone is in the table; the others hold in any zone.
        // Berlin is already at UTC+2 that day, giving 15:00, Santiago is at UTC-3, giving 10:00,
        // and Sydney at UTC+11 reaches midnight of 31 March.
        if (shown.contains(zone())) {
            QTest::newRow("New York 09:00") << u"America/New_York"_s << u"2025-03-30T09:00:00"_s << u"2025-03-30T10:00:00"_s
                                            << shown.value(zone()).first << shown.value(zone()).second << false;
        }
        QTest::newRow("23:00 to 01:00 the next day")
            << zone() << u"2025-03-04T23:00:00"_s << u"2025-03-05T01:00:00"_s << QDate(2025, 3, 4) << QTime(23, 0) << false;
        // Both ends are at midnight, but all-day means exactly one day, from one midnight to the
        // next.
        QTest::newRow("two days is not all day")
            << zone() << u"2025-03-04T00:00:00"_s << u"2025-03-06T00:00:00"_s << QDate(2025, 3, 4) << QTime(0, 0) << false;
        // A zone that cannot be found gives nothing to convert from, so midnight to midnight stays
        // as written and counts as all day. The entry is flagged all the same, because its zone
        // name differs from the device's.
        QTest::newRow("unknown zone: as written") << u"Nowhere/Atlantis"_s << u"2025-03-04T00:00:00"_s << u"2025-03-05T00:00:00"_s
                                                  << QDate(2025, 3, 4) << QTime(0, 0) << true;
    }

    void readingOtherZones()
    {
        QFETCH(QString, entryZone);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDate, startDate);
        QFETCH(QTime, startTime);
        QFETCH(bool, allDay);
        const auto editor = readyEditor();
        StaffSubstitution entry = entryWithRule(std::nullopt);
        // Only the event is replaced; the dates from entryWithRule() stay, so the expected start
        // has to come from the event and not from datesApplicable.
        entry.recurrence->event = QMap<QString, QString> {{u"end"_s, end}, {u"start"_s, start}};
        entry.timeZoneString = entryZone;
        editor->updateUnavailabilityFromStaffSubstitution(entry);
        QCOMPARE(editor->state().startDate, startDate);
        QCOMPARE(editor->state().startTime, startTime);
        QCOMPARE(editor->state().isAllDay, allDay);
        QCOMPARE(editor->state().differentTimeZone, entryZone != zone());
        // Passing no contact is a change as well, and it clears the flag although organisation 7
        // had no replacement before.
        editor->updateReplacements(u"7"_s, std::nullopt);
        QVERIFY(!editor->state().differentTimeZone);
    }

    // Reading a stored entry: the group's calendars are ticked (an organisation-wide entry ticks all of its
    // organisation's), and the first assigned contact becomes the organisation's replacement.
    void readingGroupAndReplacement()
    {
        // All three entries have id 5 and the same recurrence, which makes them one group: the
        // whole of organisation 9, then calendars 12 and 13. Their starts are equal, so the list
        // keeps this order and index 1 is calendar 12.
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[" + storedEntry(5, std::nullopt, 9, u"[]"_s) + ","
                                               + storedEntry(5, 12, 7, u"[55]"_s) + "," + storedEntry(5, 13, 7, u"[56]"_s)
                                               + "],\"included\":[{\"id\":56,\"firstName\":\"Ben\",\"lastName\":\"Ode\"}]}"));
        const auto editor = readyEditor();
        const auto controller = m_fixture->container().notifier(staffSubstitutionsControllerProvider);
        const auto stored = controller->getStaffSubstitutions();
        editor->updateUnavailabilityFromStaffSubstitution(stored.at(1)); // calendar 12
        // Ticks follow the group's order: 20 and 21 stand for the whole of organisation 9, then
        // come 12 and 13. Reading calendar 12's entry therefore also ticks calendars it does not
        // name itself.
        QCOMPARE(editor->state().checkedCalendars,
                 (QList<std::pair<qint64, bool>> {{20, true}, {21, true}, {12, true}, {13, true}}));
        // Contact 55 is not among the included contacts: its id is kept, without names.
        QCOMPARE(editor->state().replacements,
                 (QList<std::pair<QString, SearchedContact>> {
                     {u"7"_s, SearchedContact {.id = u"55"_s, .firstName = std::nullopt, .lastName = std::nullopt}}}));
        // Each organisation with a ticked calendar appears once, and 7 comes first although the
        // ticks begin with calendars of 9.
        QCOMPARE(editor->getActiveOrganizations(), (QList<qint64> {7, 9}));
    }

    // Edits: a calendar entry is updated in place with its own contact id; an organisation-wide one is
    // deleted first and created anew; the toasts name what was updated.
    void edits_data()
    {
        QTest::addColumn<bool>("organizationWide");
        QTest::addColumn<int>("postStatus");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("calendar entry 6") << false << 200 << true
                                          << QStringList {withIsolates(u"Your unavailability has been updated for [Ward A]."_s)};
        QTest::newRow("organisation-wide entry 5")
            << true << 200 << true << QStringList {withIsolates(u"Your unavailability has been updated for [Northwind]."_s)};
        // The DELETE was accepted before the POST failed, so Northwind is still reported as
        // updated. The failure toast comes first because it is shown during the edit, not by
        // displayMessages().
        QTest::newRow("organisation-wide entry 5, POST fails")
            << true << 500 << false
            << QStringList {u"Something went wrong. Please try again later. error: Unable to update staff substitution data"_s,
                            withIsolates(u"Your unavailability has been updated for [Northwind]."_s)};
    }

    void edits()
    {
        QFETCH(bool, organizationWide);
        QFETCH(int, postStatus);
        QFETCH(bool, result);
        QFETCH(QStringList, toasts);
        // Entry 5 has no calendar and covers organisation 7; entry 6 belongs to calendar 12 alone.
        // The editor takes its choice between replacing and updating from that.
        const QByteArray stored = organizationWide ? storedEntry(5, std::nullopt, 7, u"[]"_s) : storedEntry(6, 12, 7, u"[]"_s);
        m_fixture->api.on("GET", ql::test::kApi + "/staff-substitutions", Reply::json(200, "{\"data\":[" + stored + "]}"));
        // All three writes are scripted in both cases, so a request of the wrong kind would be
        // answered and then show up in the list of writes below.
        m_fixture->api.on("DELETE", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[{\"id\":5,\"organizationId\":7}]}"));
        m_fixture->api.on("POST", ql::test::kApi + "/staff-substitutions",
                          Reply::json(postStatus, "{\"data\":[{\"id\":50,\"organizationId\":7}]}"));
        m_fixture->api.on("PUT", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[{\"id\":6,\"calendarId\":12,\"organizationId\":7,\"contactId\":301}]}"));
        const auto editor = readyEditor();
        const auto controller = m_fixture->container().notifier(staffSubstitutionsControllerProvider);
        const StaffSubstitution entry = controller->getStaffSubstitutions().first();
        editor->updateUnavailabilityFromStaffSubstitution(entry);
        // Only the start changes, from 09:00 to 10:15. Finding 10:15 in the body proves that the
        // edited state was sent and not the stored entry.
        editor->update({.startTime = QTime(10, 15)});
        // The edit is given the stored group that it replaces or updates, here a single entry, so
        // that it knows the ids to delete or to put.
        QCOMPARE(ql::test::run(editor->updateStaffSubstitutions(controller->getStaffSubstitutionGroupByStaffSubstitution(entry))),
                 result);

        // Every request except the GETs, in the order sent, with its query after a blank. POST and
        // PUT have no query, hence the blank at the end of their texts.
        QStringList writes;
        for (const auto& request : m_fixture->api.requests()) {
            if (request.method != "GET")
                writes.append(QString::fromUtf8(request.method + ' ' + request.rawQuery));
        }
        if (organizationWide) {
            QCOMPARE(writes, (QStringList {u"DELETE id=5"_s, u"POST "_s}));
            QVERIFY(!controller->findStaffSubstitutionById(5));
            const auto body =
                ql::json::parse(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).first().body);
            // Reading the organisation-wide entry ticked both of its calendars, so the new item
            // covers the whole organisation again.
            QVERIFY(body.at("data").at(0).at("calendarId").is_null());
            QCOMPARE(body.at("data").at(0).at("recurrence").at("event").at("start").get<std::string>(), "2025-03-04T10:15:00");
        } else {
            QCOMPARE(writes, QStringList {u"PUT "_s});
            const auto body =
                ql::json::parse(m_fixture->requestsTo("PUT", u"/api/v2/scheduling/staff-substitutions"_s).first().body);
            // A PUT sends "data" as an object keyed by entry id, while a POST sends it as a list.
            const auto& item = body.at("data").at("6");
            QCOMPARE(body.at("data").size(), size_t(1));
            QCOMPARE(item.at("calendarId").get<qint64>(), 12);
            // 301 is the contact id that storedEntry() gives every entry. An update has to send it
            // back, whereas a create sends null.
            QCOMPARE(item.at("contactId").get<qint64>(), 301);
            QCOMPARE(item.at("recurrence").at("event").at("start").get<std::string>(), "2025-03-04T10:15:00");
        }
        controller->displayMessages();
        QCOMPARE(m_fixture->toastTexts(), toasts);
    }

private:
    // Watches both lists and the editor, then runs the event loop until the lists have values;
    // tests that tick calendars or read groups rely on both. Any answer a test wants to change
    // must be scripted before this call. qFatal() stands in for QVERIFY, which cannot return from
    // a function with a result.
    std::shared_ptr<UnavailabilityController> readyEditor()
    {
        auto& container = m_fixture->container();
        m_fixture->watch(calendarListProvider);
        m_fixture->watch(staffSubstitutionsControllerProvider);
        m_fixture->watch(unavailabilityControllerProvider);
        if (!spinUntil([&] {
                return container.read(calendarListProvider).hasValue()
                       && container.read(staffSubstitutionsControllerProvider).hasValue();
            }))
            qFatal("the calendars or substitutions did not load");
        return container.notifier(unavailabilityControllerProvider);
    }

    // One hour on calendar 12, from 09:00 to 10:00 on 4 March 2025 in the device's own zone. The
    // "to" date of 30 April is what ruleReader() expects as the end of the repetition, so a change
    // here has to be made there too.
    static StaffSubstitution entryWithRule(std::optional<QString> rule)
    {
        StaffSubstitution entry;
        entry.id = 70;
        entry.calendarId = 12;
        entry.organizationId = 7;
        entry.timeZoneString = zone();
        entry.recurrence = ql::data::scheduling::Recurrence {
            .type = u"ical"_s,
            .datesApplicable = QMap<QString, QString> {{u"from"_s, u"2025-03-04"_s}, {u"to"_s, u"2025-04-30"_s}},
            .event = QMap<QString, QString> {{u"end"_s, u"2025-03-04T10:00:00"_s}, {u"start"_s, u"2025-03-04T09:00:00"_s}},
            .rrule = rule};
        return entry;
    }

    // `contactIds` is the JSON list as text, such as [55]. Without a calendarId the key is left
    // out and the entry covers its organisation. The recurrence is the same for every entry, so
    // those with equal ids form one group, and the zone is the device's, so reading converts
    // nothing.
    static QByteArray storedEntry(qint64 id, std::optional<qint64> calendarId, qint64 orgId, const QString& contactIds)
    {
        QString json =
            u"{\"id\":%1,\"organizationId\":%2,\"contactId\":301,\"timeZoneString\":\"%3\","_s.arg(id).arg(orgId).arg(zone());
        if (calendarId)
            json += u"\"calendarId\":%1,"_s.arg(*calendarId);
        json += u"\"staffAssignment\":{\"type\":\"contact\",\"contactIds\":%1},"_s.arg(contactIds);
        json += u"\"recurrence\":{\"type\":\"ical\",\"datesApplicable\":{\"from\":\"2025-03-04\",\"to\":\"2025-03-04\"},"
                "\"event\":{\"end\":\"2025-03-04T17:00:00\",\"start\":\"2025-03-04T09:00:00\"},\"rrule\":null}}"_s;
        return json.toUtf8();
    }

    std::shared_ptr<ql::test::CaptureSink> m_logs;
    // Made anew for every row by init() and released by cleanup(); controllers taken from its
    // container are for use within one test only.
    std::unique_ptr<SchedulingFixture> m_fixture;
};

#include "tst_unavailability.moc"

} // namespace QL_FILE_SCOPE

// Runs without a GUI application: the editor's model is tested through its state and requests,
// with no window.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestUnavailability)
