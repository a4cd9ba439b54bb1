// The member's calendars (active only, grouped by organisation in first-seen order, a failed fetch as an
// empty list with its log lines and toast) and which of them to show, kept in the general box.
#include "scheduling_fixture.h"

#include "ui/mobile/scheduling/calendar_list.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::scheduling;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;

namespace {

// A calendar without an id shows up as -1 instead of vanishing from the comparison.
QList<qint64> idsOf(const QList<Calendar>& calendars)
{
    QList<qint64> ids;
    for (const Calendar& calendar : calendars)
        ids.append(calendar.id.value_or(-1));
    return ids;
}

/// "7:[1,3] 9:[2]"
QString describe(const CalendarsByOrganization& groups)
{
    // Groups and calendars are written in the order they come, so comparing the text also checks
    // the order. No groups give an empty text.
    QStringList parts;
    for (const auto& [orgId, calendars] : groups) {
        QStringList ids;
        for (qint64 id : idsOf(calendars))
            ids.append(QString::number(id));
        parts.append(QString::number(orgId) + u":["_s + ids.join(u',') + u']');
    }
    return parts.join(u' ');
}

} // namespace

// Each test function and data row gets its own fixture, with its own server, box and container,
// while the log sink is shared by the whole run.
class TestCalendarList : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { m_logs = ql::test::captureLogs(); }

    void init()
    {
        // Drops the lines of the test before, since the tests compare exact lines and counts.
        m_logs->clear();
        m_fixture = std::make_unique<SchedulingFixture>();
    }
    // The old fixture has to go before init() builds the next. Its destructor resets DateUtil's
    // global clock, and a plain reassignment in init() would run it after the new fixture had set
    // its own.
    void cleanup() { m_fixture.reset(); }

    void activeCalendarsAndGroups_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QList<qint64>>("ids");
        QTest::addColumn<QString>("groups");
        // An absent `active` counts as inactive: 1 is false, 2 has none, and only 3 stays.
        QTest::newRow("inactive and absent active left out")
            << "{\"data\":[{\"id\":1,\"active\":false,\"organizationId\":7},{\"id\":2,\"organizationId\":7},"
               "{\"id\":3,\"active\":true,\"organizationId\":7}]}"_ba
            << QList<qint64> {3} << u"7:[3]"_s;
        // Calendar 1 opens group 7, calendar 2 opens group 9, and calendar 3 joins group 7. The
        // flat list keeps the answer's order 1, 2, 3.
        QTest::newRow("organisations 7, 9, 7: first-seen order")
            << "{\"data\":[{\"id\":1,\"active\":true,\"organizationId\":7},{\"id\":2,\"active\":true,\"organizationId\":9},"
               "{\"id\":3,\"active\":true,\"organizationId\":7}]}"_ba
            << QList<qint64> {1, 2, 3} << u"7:[1,3] 9:[2]"_s;
        // Neither the groups nor the calendars are sorted by number: 9 stays before 7, and 5
        // before 4.
        QTest::newRow("organisation 9 before 7 is not re-sorted")
            << "{\"data\":[{\"id\":5,\"active\":true,\"organizationId\":9},{\"id\":4,\"active\":true,\"organizationId\":7}]}"_ba
            << QList<qint64> {5, 4} << u"9:[5] 7:[4]"_s;
        QTest::newRow("no organisation groups under 0")
            << "{\"data\":[{\"id\":8,\"active\":true},{\"id\":9,\"active\":true,\"organizationId\":3}]}"_ba
            << QList<qint64> {8, 9} << u"0:[8] 3:[9]"_s;
        // Missing data is a successful, empty answer: the success line is logged and no toast
        // appears, unlike in the failure test below.
        QTest::newRow("answer without data") << "{}"_ba << QList<qint64> {} << QString();
    }

    void activeCalendarsAndGroups()
    {
        QFETCH(QByteArray, answer);
        QFETCH(QList<qint64>, ids);
        QFETCH(QString, groups);
        // The answer is set before watch(), because listening is what starts the fetch.
        m_fixture->api.on("GET", ql::test::kApi + "/calendars", Reply::json(200, answer));

        auto& container = m_fixture->container();
        // The subscription keeps the auto-disposing provider, and the list it fetched, alive
        // between the reads below.
        m_fixture->watch(calendarListProvider);
        // The answer needs the event loop, which has not run yet, so the loading state can be
        // checked here. Until it arrives the notifier answers with no groups and no name.
        QVERIFY(container.read(calendarListProvider).isLoading());
        const auto list = container.notifier(calendarListProvider);
        QVERIFY(list->getGroupedCalendarsByOrgId().empty());
        QVERIFY(!list->findCalendarName(1));
        QVERIFY(spinUntil([&] { return container.read(calendarListProvider).hasValue(); }));

        QCOMPARE(idsOf(container.read(calendarListProvider).value()), ids);
        QCOMPARE(describe(list->getGroupedCalendarsByOrgId()), groups);
        QVERIFY(m_fixture->toasts.isEmpty());
        // The whole list is compared, so another Info line or a different order fails as well.
        QCOMPARE(m_logs->linesAt(ql::LogLevel::Info),
                 (QStringList {u"INFO [Calendar List Provider]  Attempting retrieval of calendar list"_s,
                               u"INFO [Calendar List Provider]  Successfully retrieved calendar data"_s}));
    }

    void failedFetchIsAnEmptyList_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<QByteArray>("body");
        // The first row fails by its HTTP status, the second by its content: the status is 200,
        // but `data` is an object where a list is expected.
        QTest::newRow("500") << "500"_ba
                             << "{}"_ba;
        // One unreadable calendar is skipped by the reader; a list that is no list fails the answer.
        QTest::newRow("unreadable answer") << "200"_ba
                                           << "{\"data\":{\"id\":\"twelve\"}}"_ba;
    }

    void failedFetchIsAnEmptyList()
    {
        QFETCH(QByteArray, status);
        QFETCH(QByteArray, body);
        m_fixture->api.on("GET", ql::test::kApi + "/calendars", Reply::json(status.toInt(), body));

        auto& container = m_fixture->container();
        m_fixture->watch(calendarListProvider);
        // Waits for the end of loading and not for a value, so a provider that ended in an error
        // fails at the next check instead of running into the timeout.
        QVERIFY(spinUntil([&] { return !container.read(calendarListProvider).isLoading(); }));
        // The failure does not reach the provider's state: watchers get an empty list, and only
        // the log and the toast tell it from a member without calendars.
        QVERIFY(container.read(calendarListProvider).hasValue());
        QVERIFY(container.read(calendarListProvider).value().isEmpty());

        QCOMPARE(m_logs->count(u"INFO [Calendar List Provider]  Attempting retrieval of calendar list"_s), 1);
        QCOMPARE(m_logs->count(u"Successfully retrieved calendar data"_s), 0);
        const QStringList errors = m_logs->linesAt(ql::LogLevel::Error);
        QCOMPARE(errors.size(), 1);
        // Only this part of the line is compared; a mismatch prints the whole line.
        QVERIFY2(errors.first().contains(u"ERROR [Calendar List Provider]  Unable to retrieve calendar list data"_s),
                 qPrintable(errors.first()));
        QCOMPARE(m_fixture->toasts.size(), 1);
        QCOMPARE(m_fixture->toasts.first().text,
                 u"Something went wrong. Please try again later. error: Unable to fetch calendar data"_s);
        // The fixture sets this flag when the toast's background is the error colour.
        QVERIFY(m_fixture->toasts.first().error);
    }

    void lookups()
    {
        // Each calendar covers one case: 12 has everything, 13 lacks a name, and 20 lacks an
        // organisation.
        m_fixture->api.on("GET", ql::test::kApi + "/calendars",
                          Reply::json(200, "{\"data\":[{\"id\":12,\"name\":\"Ward A\",\"active\":true,\"organizationId\":7},"
                                           "{\"id\":13,\"active\":true,\"organizationId\":7},"
                                           "{\"id\":20,\"name\":\"Desk\",\"active\":true}]}"));
        auto& container = m_fixture->container();
        m_fixture->watch(calendarListProvider);
        QVERIFY(spinUntil([&] { return container.read(calendarListProvider).hasValue(); }));
        const auto list = container.notifier(calendarListProvider);

        QCOMPARE(list->findCalendarName(12), u"Ward A"_s);
        QVERIFY(!list->findCalendarName(13));           // no name
        QVERIFY(!list->findCalendarName(99));           // unknown
        QVERIFY(!list->findCalendarName(std::nullopt)); // no id
        QCOMPARE(list->findOrganizationIdForCalendar(13), 7);
        // No organisation is reported as no value here, although grouping files such a calendar
        // under 0.
        QVERIFY(!list->findOrganizationIdForCalendar(20));
        QVERIFY(!list->findOrganizationIdForCalendar(99));

        m_fixture->storeOrganizations({{7, u"Northwind"_s}});
        const auto visibilities = container.notifier(calendarVisibilitiesProvider);
        // The name takes two steps: calendar 12 belongs to organisation 7, and 7 is Northwind
        // among the stored names. When the first step finds no organisation the result is an empty
        // text.
        QCOMPARE(visibilities->getOrganizationName(12), u"Northwind"_s);
        QCOMPARE(visibilities->getOrganizationName(20), QString()); // no organisation
        QCOMPARE(visibilities->getOrganizationName(99), QString()); // not in the list
    }

    void storedVisibility_data()
    {
        QTest::addColumn<QString>("stored"); // empty: nothing stored
        QTest::addColumn<QList<qint64>>("hidden");
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("nothing stored") << QString() << QList<qint64> {} << QStringList {};
        // Only booleans are kept. The text for 13 leaves no entry, so 13 counts as visible.
        QTest::newRow("false hides, a text is dropped")
            << u"{\"12\":false,\"13\":\"x\"}"_s << QList<qint64> {12} << QStringList {u"12"_s};
        // The null for 17 is dropped. The others stay as 30, 4, 12, which is neither numeric nor
        // text order.
        QTest::newRow("stored order kept") << u"{\"30\":true,\"4\":false,\"17\":null,\"12\":true}"_s << QList<qint64> {4}
                                           << QStringList {u"30"_s, u"4"_s, u"12"_s};
        // Valid JSON of the wrong shape is treated like nothing stored, so every calendar is
        // visible.
        QTest::newRow("not an object") << u"[1,2]"_s << QList<qint64> {} << QStringList {};
    }

    void storedVisibility()
    {
        QFETCH(QString, stored);
        QFETCH(QList<qint64>, hidden);
        QFETCH(QStringList, keys);
        // Written before the provider is first read below, so that its first state comes from the
        // box.
        if (!stored.isEmpty())
            ql::test::run(m_fixture->storage->putString(CalendarVisibilities::kStorageKey, stored));

        auto& container = m_fixture->container();
        const auto visibilities = container.notifier(calendarVisibilitiesProvider);
        QStringList seen;
        for (const auto& entry : container.read(calendarVisibilitiesProvider).entries)
            seen.append(entry.first);
        QCOMPARE(seen, keys);
        // An id without an entry is visible. In the second row 12 is hidden by its false, while 4,
        // 13 and 30 have no entry and show.
        for (qint64 id : {4, 12, 13, 30})
            QCOMPARE(visibilities->isCalendarVisible(id), !hidden.contains(id));
    }

    // A change is published at once and the whole map is stored: a new container over the box read
    // from its file sees it.
    void changeIsPublishedAndKept()
    {
        // 13 is stored before 12 so that a re-sorted map would be noticed.
        ql::test::run(m_fixture->storage->putString(CalendarVisibilities::kStorageKey, u"{\"13\":true,\"12\":true}"_s));
        auto& container = m_fixture->container();
        QList<CalendarVisibilityMap> published;
        auto subscription = container.listen(calendarVisibilitiesProvider,
                                             [&](const auto&, const CalendarVisibilityMap& next) { published.append(next); });
        const auto visibilities = container.notifier(calendarVisibilitiesProvider);
        // 12 has an entry, which changes in place; 20 has none and is added at the end. This gives
        // 13, 12, 20.
        visibilities->updateCalendarVisibility(12, false);
        visibilities->updateCalendarVisibility(20, false);
        // One publication per update, and none for the state that was there when the listener was
        // added.
        QCOMPARE(published.size(), 2);
        QVERIFY(!visibilities->isCalendarVisible(12));
        QCOMPARE(published.last().entries,
                 (QList<std::pair<QString, bool>> {{u"13"_s, true}, {u"12"_s, false}, {u"20"_s, false}}));
        // Gives work queued by the updates a turn before the box is closed.
        QCoreApplication::processEvents();

        subscription.close();
        // Closing and reopening makes the next read come from the file and not from the open box.
        m_fixture->reopenStorage();
        QCOMPARE(m_fixture->storage->getString(CalendarVisibilities::kStorageKey), u"{\"13\":true,\"12\":false,\"20\":false}"_s);
        // Built after the reopening, because the overrides hand out the fixture's current storage.
        // The new container has no state from the first one, so what it shows was stored.
        ql::ProviderContainer next(m_fixture->overrides());
        QVERIFY(!next.notifier(calendarVisibilitiesProvider)->isCalendarVisible(12));
        QVERIFY(next.notifier(calendarVisibilitiesProvider)->isCalendarVisible(13));
    }

private:
    std::shared_ptr<ql::test::CaptureSink> m_logs;
    std::unique_ptr<SchedulingFixture> m_fixture;
};

#include "tst_calendar_list.moc"

} // namespace QL_FILE_SCOPE

// The macro defines main and so stands outside the namespace. The test shows no window, and a
// QCoreApplication is enough for the event loop the requests need.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestCalendarList)
