// The scheduling pages' state over the real member-API pipeline against the fake server on 127.0.0.1,
// with the app's route table and a fake clock: the contact search and its late replies, the calendar
// page's requests, overlay and list movements, the editor's replacement routes and save checks, and the
// list page's lines and delete.
#include "kit/isolates.h"
#include "scheduling_fixture.h"
#include "scheduling_page_sample.h"

#include "kit/task_outcome.h"
#include "router/route_table.h"
#include "router/router_providers.h"
#include "ui/mobile/scheduling/calendar_list.h"
#include "ui/mobile/scheduling/calendar_page_state.h"
#include "ui/mobile/scheduling/contact_list.h"
#include "ui/mobile/scheduling/scheduling_events.h"
#include "ui/mobile/scheduling/staff_substitutions.h"
#include "ui/mobile/scheduling/unavailability.h"
#include "ui/mobile/scheduling/unavailability_page_states.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace QL_FILE_SCOPE {

using ql::test::withIsolates;
using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::scheduling;
using ql::test::Action;
using ql::test::RecordedRequest;
using ql::test::Reply;
using ql::test::SchedulingFixture;
using ql::test::spinUntil;
using ql::test::kPageCalendars;
using ql::test::kMarchEvents;
using ql::test::substitutionsAnswer;

namespace {

// Each name is split at its spaces: "Ann Lee" becomes id "Ann-Lee", first name "Ann" and last name
// "Lee", and a single word leaves the last name empty. The total is the number of pages, not of
// contacts, and tells the search when to stop paging.
QByteArray contactsPage(const QStringList& names, int total)
{
    QStringList items;
    for (const QString& name : names) {
        const QStringList parts = name.split(u' ');
        items.append(
            u"{\"id\":\"%1\",\"firstName\":\"%2\",\"lastName\":\"%3\"}"_s.arg(parts.join(u'-'), parts.value(0), parts.value(1)));
    }
    return u"{\"data\":[%1],\"totalPageCount\":%2}"_s.arg(items.join(u','), QString::number(total)).toUtf8();
}

// The first value under the name wins. A missing parameter and an empty one both come back as an
// empty string, so a test that has to tell them apart must look at the raw query.
QString queryValue(const RecordedRequest& request, const QString& name)
{
    for (const auto& [key, value] : request.queryValues())
        if (key == name)
            return value;
    return {};
}

// Turns the search's contacts into "First Last" texts in list order. The tests poll on this, as it
// shows both which reply was taken in and whether pages were appended or replaced.
QStringList names(const ContactListSearch& search)
{
    QStringList found;
    for (const auto& contact : search.contacts)
        found.append(contact.firstName.value_or(QString()) + u' ' + contact.lastName.value_or(QString()));
    return found;
}

} // namespace

// Every test, and every row of a table, gets its own router, server answers, clock and provider
// container from init(), so nothing carries over. Time-outs in the code under test run on the fake
// clock and fire when a test advances it; replies travel in real time and are awaited with
// spinUntil.
class TestSchedulingPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The sink is kept in a member so that it lives as long as the test object and not just
        // for this function.
        m_logs = ql::test::captureLogs();
        QLocale::setDefault(QLocale(u"en_US"_s));
    }

    void init()
    {
        // The router is created here and handed to the container as an override, so the pages
        // navigate with the same object whose location and extra the tests inspect.
        m_router = std::make_shared<router::AppRouter>(router::appRoutes(), u"/calendar"_s);
        // The clock starts on 15 March 2025 at 14:30. The tests lean on this: March is the first
        // month asked for, the 15th is the day the list opens on, and the day's shift is in
        // progress.
        m_fixture =
            std::make_unique<SchedulingFixture>(QDateTime(QDate(2025, 3, 15), QTime(14, 30)),
                                                std::vector<Override> {router::appRouterProvider.overrideWithValue(m_router)});
        test::run(m_router->start());
        auto& api = m_fixture->api;
        api.on("GET", ql::test::kApi + "/calendars", Reply::json(200, kPageCalendars));
        api.on("GET", ql::test::kApi + "/staff-substitutions", Reply::json(200, substitutionsAnswer()));
        // The general answer for events is an empty month. The one below is narrowed to
        // start=2025-03-01, so March alone has pieces and other months load without any.
        api.on("GET", ql::test::kApi + "/events", Reply::json(200, "{\"data\":[]}"));
        api.on("GET", ql::test::kApi + "/events", Reply::json(200, kMarchEvents), ql::test::FakeApiServer::PathMatch::Decoded,
               {{u"start"_s, u"2025-03-01"_s}});
        // These are the organisations the calendars belong to. Their ids come back as "7" and "9"
        // in the replacement routes, and the name Northwind in the item details.
        m_fixture->storeOrganizations({{7, u"Northwind"_s}, {9, u"Southgate"_s}});
    }

    // The fixture goes first, because its container was given the router and may still use it
    // while its providers are taken down.
    void cleanup()
    {
        m_fixture.reset();
        m_router.reset();
    }

    // ---- the contact search

    // Typing within 750 ms sends one request, for the last text, page 1.
    void searchDebounced()
    {
        auto& api = m_fixture->api;
        // The reply echoes the search term as the contact's name, so the name in the state proves
        // which request it answers.
        api.on("GET", "/api/v2/contacts", [](const RecordedRequest& request) {
            return Reply::json(200, contactsPage({queryValue(request, u"quickSearchName"_s) + u" Found"_s}, 1));
        });
        m_fixture->watch(contactListControllerProvider);
        auto controller = m_fixture->container().notifier(contactListControllerProvider);
        // The controller loads a first page on its own. That has to be finished before the record
        // is cleared, or its request would be counted with the typed ones.
        QVERIFY(spinUntil([&] { return controller->state().hasValue(); }));
        // Clearing forgets the recorded requests; the registered answers stay in force.
        api.clear();
        // The keystrokes come at 0, 300 and 600 ms, and the loop ends at 900 ms. Had the wait run
        // from the first letter, a request would have gone out at 750 ms; each letter starts it
        // again.
        for (const QString& text : {u"a"_s, u"an"_s, u"ann"_s}) {
            controller->searchByContactName(text);
            m_fixture->clock.advance(std::chrono::milliseconds(300));
        }
        QCOMPARE(controller->state().value().term, QString()); // nothing went out yet
        // 900 + 450 = 1350 ms, which is exactly 750 ms after the last letter at 600 ms.
        m_fixture->clock.advance(std::chrono::milliseconds(450));
        QVERIFY(spinUntil([&] { return names(controller->state().value()) == QStringList {u"ann Found"_s}; }));
        const auto sent = m_fixture->requestsTo("GET", u"/api/v2/contacts"_s);
        QCOMPARE(sent.size(), 1);
        // The raw query is compared, so the parameter order and the restart at page 1 are checked
        // along with the term.
        QCOMPARE(sent.first().rawQuery, QByteArray("quickSearchName=ann&pageNo=1"));
    }

    // A reply for an older search that arrives after a newer one changes nothing.
    void lateReplyDropped()
    {
        auto& api = m_fixture->api;
        api.on("GET", "/api/v2/contacts", Reply::json(200, contactsPage({u"All One"_s}, 1)));
        m_fixture->watch(contactListControllerProvider);
        auto controller = m_fixture->container().notifier(contactListControllerProvider);
        QVERIFY(spinUntil([&] { return controller->state().hasValue(); }));
        // The answer for "an" is held back by the server while "ann" is answered at once, which
        // lets the test decide the order in which the replies arrive.
        api.on("GET", "/api/v2/contacts", Action::hold(), ql::test::FakeApiServer::PathMatch::Decoded,
               {{u"quickSearchName"_s, u"an"_s}});
        api.on("GET", "/api/v2/contacts", Reply::json(200, contactsPage({u"Ann Lee"_s}, 1)),
               ql::test::FakeApiServer::PathMatch::Decoded, {{u"quickSearchName"_s, u"ann"_s}});
        // With true as the second argument the search skips the typing delay: the request goes out
        // although the fake clock is not advanced.
        controller->searchByContactName(u"an"_s, true);
        // The older request must have reached the server before the newer search starts; otherwise
        // it would not be certain that two requests were under way.
        QVERIFY(spinUntil([&] { return api.heldReplies().size() == 1; }));
        controller->searchByContactName(u"ann"_s, true);
        QVERIFY(spinUntil([&] { return names(controller->state().value()) == QStringList {u"Ann Lee"_s}; }));
        // The result of reply() is checked so that the test cannot pass merely because the late
        // answer was never sent.
        QVERIFY(api.heldReplies().first()->reply(Reply::json(200, contactsPage({u"Andrew Old"_s}, 1))));
        // The stale answer changes nothing (half a second to land; no later event tells it was handled).
        QVERIFY(!spinUntil([&] { return names(controller->state().value()) != QStringList {u"Ann Lee"_s}; },
                           std::chrono::milliseconds(500)));
        // The term and the loading flag are checked too, since a stale reply could leave the names
        // alone and still disturb these.
        QCOMPARE(controller->state().value().term, u"ann"_s);
        QVERIFY(!controller->state().value().loading);
    }

    // The list's end asks for the next page, appended; at the last page nothing is sent.
    void paging()
    {
        auto& api = m_fixture->api;
        // The reply names its contact after the requested page and reports two pages in all, so
        // the list shows which pages were fetched and in which order.
        api.on("GET", "/api/v2/contacts", [](const RecordedRequest& request) {
            const QString page = queryValue(request, u"pageNo"_s);
            return Reply::json(200, contactsPage({u"Page "_s + page}, 2));
        });
        m_fixture->watch(contactListControllerProvider);
        auto controller = m_fixture->container().notifier(contactListControllerProvider);
        QVERIFY(spinUntil([&] { return controller->state().hasValue(); }));
        ReplacementsState page(m_fixture->container());
        page.setOrganizationId(u"7"_s);
        QCOMPARE(page.contactCount(), 1);
        // The list grows in place: the next page is inserted, nothing is reset.
        QSignalSpy inserted(page.contactRows(), &QAbstractItemModel::rowsInserted);
        QSignalSpy reset(page.contactRows(), &QAbstractItemModel::modelReset);
        // The clock is advanced after this call as well: a request that was merely delayed would
        // show up in the count of two below.
        page.atEdge(0); // at the top: not the list's end
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        // Two calls near the end fall within one waiting period and merge into one request, as
        // happens when a scroll reports several positions.
        page.atEdge(340);
        page.atEdge(345); // twice within 750 ms: one request
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return names(controller->state().value()) == QStringList {u"Page 1"_s, u"Page 2"_s}; }));
        auto sent = m_fixture->requestsTo("GET", u"/api/v2/contacts"_s);
        // One request is the controller's own first page, the other the page asked for at the
        // list's end.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.last().rawQuery, QByteArray("quickSearchName=&pageNo=2"));
        // Page 2 of 2 is loaded, so reaching the end again must not send anything, even after the
        // waiting period.
        page.atEdge(900);
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        QTest::qWait(50); // checks an absence: no page past the last is asked for
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/contacts"_s).size(), 2);
        QCOMPARE(page.contacts().size(), 2);
        QCOMPARE(page.contactCount(), 2);
        QCOMPARE(inserted.size(), 1);
        // Argument 1 of rowsInserted is the first new row. Row 1 means the second page was placed
        // below the existing row 0, in one single insertion.
        QCOMPARE(inserted.first().at(1).toInt(), 1);
        QCOMPARE(reset.size(), 0);
        QCOMPARE(page.contactRows()->data(page.contactRows()->index(1, 0), ReplacementContactsModel::NameRole).toString(),
                 u"Page 2"_s);
    }

    // The typed term reaches the server exactly, through the strict encoder.
    void termEncoded()
    {
        auto& api = m_fixture->api;
        api.on("GET", "/api/v2/contacts", Reply::json(200, contactsPage({}, 1)));
        m_fixture->watch(contactListControllerProvider);
        auto controller = m_fixture->container().notifier(contactListControllerProvider);
        QVERIFY(spinUntil([&] { return controller->state().hasValue(); }));
        // The term is chosen to break a careless encoder: a plus sign can be read as a space, and
        // an unescaped ampersand would begin a second parameter and ask for page 9.
        controller->searchByContactName(u"a+b c&pageNo=9"_s, true);
        QVERIFY(spinUntil([&] { return m_fixture->requestsTo("GET", u"/api/v2/contacts"_s).size() == 2; }));
        const RecordedRequest last = m_fixture->requestsTo("GET", u"/api/v2/contacts"_s).last();
        // The decoded query must hold exactly two pairs, the whole term as typed and page 1.
        QCOMPARE(last.queryValues(),
                 (QList<QPair<QString, QString>> {{u"quickSearchName"_s, u"a+b c&pageNo=9"_s}, {u"pageNo"_s, u"1"_s}}));
        QVERIFY(spinUntil([&] { return !controller->state().value().loading; }));
        // The page is created after the search has ended without a match. The contact list is
        // empty, and as nobody has been chosen, "no replacement" is the ticked choice.
        ReplacementsState page(m_fixture->container());
        QVERIFY(page.contacts().isEmpty());
        QVERIFY(page.noReplacementChecked());
    }

    // ---- the calendar page

    // Opening asks for the calendars and the substitutions at once and the month 750 ms later, with the
    // overlay up while anything loads.
    void calendarPageOpening()
    {
        auto& api = m_fixture->api;
        // March is held back so that the page can be observed while its events are loading; a
        // quick answer could arrive before the check on the overlay.
        api.on("GET", ql::test::kApi + "/events", Action::hold(), ql::test::FakeApiServer::PathMatch::Decoded,
               {{u"start"_s, u"2025-03-01"_s}});
        // Creating the page state is enough to start the first requests, and the overlay is up at
        // once, before any reply can have arrived.
        CalendarPageState page(m_fixture->container());
        QVERIFY(page.loading());
        QVERIFY(api.waitForRequests(2));
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/calendars"_s).size(), 1);
        const auto substitutions = m_fixture->requestsTo("GET", u"/api/v2/scheduling/staff-substitutions"_s);
        QCOMPARE(substitutions.size(), 1);
        QCOMPARE(queryValue(substitutions.first(), u"fields"_s), u"timeZoneString,organizationId"_s);
        // The overlay goes down between the two stages: the calendars and substitutions have
        // arrived, and the request for the month is still waiting for its delay.
        QVERIFY(spinUntil([&] { return !page.loading(); }));
        QCOMPARE(page.monthTitle(), u"March 2025"_s);
        QVERIFY(m_fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s).isEmpty());
        // 749 ms must send nothing and one more millisecond must send the request, which pins the
        // delay to exactly 750 ms.
        m_fixture->clock.advance(std::chrono::milliseconds(749));
        QVERIFY(m_fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s).isEmpty());
        m_fixture->clock.advance(std::chrono::milliseconds(1));
        QVERIFY(spinUntil([&] { return api.heldReplies().size() == 1; }));
        // The range runs from the first of the month to the first of the next month, so the end is
        // 1 April and not 31 March.
        QCOMPARE(api.heldReplies().first()->request().rawQuery, QByteArray("start=2025-03-01&end=2025-04-01"));
        QVERIFY(page.loading());
        api.heldReplies().first()->reply(Reply::json(200, kMarchEvents));
        QVERIFY(spinUntil([&] { return !page.loading(); }));
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s).size(), 1);
        QVERIFY(page.hasMarker(2025, 3, 15));
        QVERIFY(page.hasMarker(2025, 3, 10));
        // The 11th lies next to a marked day and has no piece of its own, which shows that markers
        // do not spill over to neighbouring days.
        QVERIFY(!page.hasMarker(2025, 3, 11));
        QCOMPARE(page.calendarsLabel(), u"3 Calendars"_s);
    }

    // A day's items: shifts first, with the timer from the injected clock, and the replacement names.
    void calendarItems()
    {
        CalendarPageState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return !page.loading(); }));
        // The month is asked for after a delay on the fake clock, so without this step the marker
        // awaited below would never appear.
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return page.hasMarker(2025, 3, 15); }));
        // The timer counts whole minutes from this clock, so it is set to exactly 14:30 again
        // after the wait: 90 minutes before 16:00 gives 1 hour 30 minutes.
        m_fixture->clock.setNow(QDateTime(QDate(2025, 3, 15), QTime(14, 30)));
        // The page addresses a day by its position in this list and not by its date, so the tests
        // look up the index of a date before asking for its items.
        const QList<QDate>& days = m_fixture->container().notifier(schedulingEventsProvider)->state().indexToDateTime();
        const QVariantList shift = page.dayItems(static_cast<int>(days.indexOf(QDate(2025, 3, 15))));
        QCOMPARE(shift.size(), 1);
        QCOMPARE(shift.first().toMap().value(u"title"_s).toString(), u"Day shift"_s);
        QCOMPARE(shift.first().toMap().value(u"timeText"_s).toString(), u"08:00 - 16:00"_s);
        QCOMPARE(shift.first().toMap().value(u"timerText"_s).toString(), u"Shift Ends in 1 hour 30 minutes"_s);
        QCOMPARE(shift.first().toMap().value(u"calendarLine"_s).toString(), u"Calendar: Ward A"_s);
        const int tenth = static_cast<int>(days.indexOf(QDate(2025, 3, 10)));
        const QVariantList own = page.dayItems(tenth);
        QCOMPARE(own.size(), 1);
        QCOMPARE(own.first().toMap().value(u"title"_s).toString(), withIsolates(u"Unavailable: (R) [Ann Lee]"_s));
        QVERIFY(!own.first().toMap().value(u"editable"_s).toBool()); // self-service is off
        // A day without pieces gives an empty list, not a placeholder entry.
        QCOMPARE(page.dayItems(tenth + 1), QVariantList());
        // The first number is the day's index and the second the item's place within that day, in
        // the order dayItems() returned them.
        const QVariantMap details = page.itemDetails(tenth, 0);
        QCOMPARE(details.value(u"title"_s).toString(), u"Unavailability Details"_s);
        QCOMPARE(details.value(u"organization"_s).toString(), u"Organization: Northwind"_s);
        QCOMPARE(details.value(u"range"_s).toString(), u"Mar 10 09:00 - Mar 10, 2025 17:00"_s);
        // Hiding the calendar hides both, markers too.
        m_fixture->container().notifier(calendarVisibilitiesProvider)->updateCalendarVisibility(12, false);
        QVERIFY(page.dayItems(tenth).isEmpty());
        QVERIFY(!page.hasMarker(2025, 3, 10));
        QCOMPARE(page.calendarsLabel(), u"2 Calendars"_s);
    }

    // Tapping a day animates the list to it; a member's scroll drags the days along without the list
    // jumping back; a drag turns the grid.
    void calendarMovements()
    {
        CalendarPageState page(m_fixture->container());
        // The signal carries the day's index and whether to animate. An empty spy therefore means
        // that the list was not told to move.
        QSignalSpy shown(&page, &CalendarPageState::showDay);
        // Nothing is signalled until a list is attached. The first jump, to today, comes without
        // animation; the tap on a day below asks for one.
        page.setListAttached(true);
        const QList<QDate>& days = m_fixture->container().notifier(schedulingEventsProvider)->state().indexToDateTime();
        QCOMPARE(shown.size(), 1); // attached: at once, at today
        QCOMPARE(shown.takeFirst(), (QList<QVariant> {static_cast<int>(days.indexOf(QDate(2025, 3, 15))), false}));
        page.selectDay(2025, 3, 10);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown.takeFirst(), (QList<QVariant> {static_cast<int>(days.indexOf(QDate(2025, 3, 10))), true}));
        // The flag marks the movement as the member's own. That is why the new position is taken
        // over as the selected day without a showDay signal, which would pull the list from under
        // the finger.
        page.setIsScrolling(true);
        page.listScrolledTo(static_cast<int>(days.indexOf(QDate(2025, 4, 2))));
        QCOMPARE(page.selectedDay(), QDate(2025, 4, 2));
        // Months are counted from 0 here, so April is 3. The functions that take a date, such as
        // selectDay, count from 1.
        QCOMPARE(page.focusedMonth(), 3);
        QVERIFY(shown.isEmpty());
        QVERIFY(page.isScrolling());
        // Turning the page ends the scrolling state and moves the focus one month back, from 2
        // April to 2 March.
        page.turnPage(-1);
        QVERIFY(!page.isScrolling());
        QCOMPARE(page.focusedDay(), QDate(2025, 3, 2));
        page.dragStarted(100);
        // 40 to the right is too little to turn. 161 is 61 from the start and goes back to 2
        // February, and 400 belongs to the same drag and changes nothing more.
        page.dragMoved(140);
        QCOMPARE(page.focusedDay(), QDate(2025, 3, 2));
        page.dragMoved(161);
        page.dragMoved(400);
        QCOMPARE(page.focusedDay(), QDate(2025, 2, 2));
        // The selection also moves the focused day. From 31 January, 60 to the left goes forward
        // one month, and the day is cut to 28 February.
        page.selectDay(2025, 1, 31);
        page.dragStarted(300);
        page.dragMoved(240);
        QCOMPARE(page.focusedDay(), QDate(2025, 2, 28));
        QCOMPARE(page.monthTitle(), u"February 2025"_s);
    }

    // Refresh asks for the substitutions again and, 750 ms later, only the focused month.
    void calendarRefresh()
    {
        CalendarPageState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return !page.loading(); }));
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return page.hasMarker(2025, 3, 15); }));
        // The first load is complete, so after clearing the record the counts below belong to the
        // refresh alone.
        m_fixture->api.clear();
        page.refresh();
        // The old markers vanish as soon as the refresh starts and do not stay until the new month
        // arrives.
        QVERIFY(!page.hasMarker(2025, 3, 15));
        QVERIFY(m_fixture->api.waitForRequests(1));
        m_fixture->clock.advance(std::chrono::milliseconds(750));
        QVERIFY(spinUntil([&] { return page.hasMarker(2025, 3, 15); }));
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/staff-substitutions"_s).size(), 1);
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/events"_s).size(), 1);
        // The calendar list is not part of a refresh, so no request for it may go out.
        QCOMPARE(m_fixture->requestsTo("GET", u"/api/v2/scheduling/calendars"_s).size(), 0);
    }

    // ---- the editor page

    // The replacement card: one organisation ticked opens its contact search with that organisation's
    // id; two open the organisation list; none does nothing.
    void replacementRoutes_data()
    {
        // The columns are the ticked calendar ids, the route expected after the tap, and the extra
        // value that route receives.
        QTest::addColumn<QList<qint64>>("ticked");
        QTest::addColumn<QString>("location");
        QTest::addColumn<QVariant>("extra");
        QTest::newRow("none") << QList<qint64> {} << u"/calendar"_s << QVariant();
        // Calendars 12 and 13 both belong to organisation 7, so its id is counted once and the
        // organisation list is skipped. The extra value is a list with the id as text and a true
        // flag.
        QTest::newRow("one organisation, two calendars")
            << QList<qint64> {12, 13} << u"/replacements"_s << QVariant(QVariantList {u"7"_s, true});
        QTest::newRow("the other organisation")
            << QList<qint64> {20} << u"/replacements"_s << QVariant(QVariantList {u"9"_s, true});
        // Calendar 20 belongs to organisation 9. With two organisations the extra value is just
        // the list of their ids, as the choice is still to be made.
        QTest::newRow("two organisations") << QList<qint64> {12, 20} << u"/replacementsOrganization"_s
                                           << QVariant(QStringList {u"7"_s, u"9"_s});
    }

    void replacementRoutes()
    {
        QFETCH(QList<qint64>, ticked);
        QFETCH(QString, location);
        QFETCH(QVariant, extra);
        MakeUnavailabilityState page(m_fixture->container());
        // The calendars must be loaded before any is ticked, because the calendar decides which
        // organisation a tick stands for.
        QVERIFY(spinUntil([&] { return !m_fixture->container().read(calendarListProvider).isLoading(); }));
        for (qint64 id : ticked)
            m_fixture->container().notifier(unavailabilityControllerProvider)->updateCalendarVisbility(id, true);
        // The card is enabled exactly when something is ticked. openReplacement() is still called
        // in the row without ticks, to show that the page does nothing by itself.
        QCOMPARE(page.replacementEnabled(), !ticked.isEmpty());
        page.openReplacement();
        QVERIFY(spinUntil([&] { return m_router->location() == location; }));
        QCOMPARE(m_router->top()->state.extra, extra);
    }

    // The save's checks give their toasts in order; a good save posts and closes the page.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("formValid");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("endHour");
        QTest::addColumn<bool>("weekly");
        QTest::addColumn<QString>("toast");
        QTest::newRow("unreadable field") << false << true << 17 << false << u"All fields must be completed."_s;
        QTest::newRow("no calendar") << true << false << 17 << false << u"Please select a calendar."_s;
        QTest::newRow("end before start") << true << true << 8 << false << u"The start date must be before the end date."_s;
        QTest::newRow("repeat ends on the end date")
            << true << true << 17 << true << u"The repeat date must be after the end date."_s;
    }

    void saveChecks()
    {
        QFETCH(bool, formValid);
        QFETCH(bool, tick);
        QFETCH(int, endHour);
        QFETCH(bool, weekly);
        QFETCH(QString, toast);
        MakeUnavailabilityState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return !m_fixture->container().read(calendarListProvider).isLoading(); }));
        if (tick)
            m_fixture->container().notifier(unavailabilityControllerProvider)->updateCalendarVisbility(12, true);
        // Start and end are put on the same date, so the end hour alone decides their order: 17
        // lies after the 9 o'clock start, 8 before it.
        page.setStartDate(2025, 3, 4);
        page.setEndDate(2025, 3, 4);
        page.setStartTime(9, 0);
        page.setEndTime(endHour, 0);
        if (weekly) {
            // Field 0 is the frequency and choice 2 is weekly. The repeat end is then set to the
            // end date itself, which is one day too early to be accepted.
            page.choose(0, 2);
            page.setEndRepeat(2025, 3, 4);
        }
        // Notices from loading or from the setters above must not count, since the list is
        // compared as a whole below.
        m_fixture->toasts.clear();
        page.save(formValid);
        QVERIFY(spinUntil([&] { return !m_fixture->toasts.isEmpty(); }));
        QCOMPARE(m_fixture->toastTexts(), QStringList {toast});
        QVERIFY(m_fixture->toasts.first().error);
        // A refused save must stop before the network: the notice alone is not enough, nothing may
        // have been posted.
        QVERIFY(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).isEmpty());
    }

    void saveCreates()
    {
        m_fixture->api.on("POST", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[{\"id\":50,\"calendarId\":12,\"organizationId\":7}]}"));
        // The editor is pushed on top of the calendar, so closing it after the save leads back to
        // /calendar, which the test then waits for.
        test::run(m_router->push(u"/makeUnavailability"_s));
        CalendarPageState calendar(m_fixture->container());
        MakeUnavailabilityState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return !m_fixture->container().read(calendarListProvider).isLoading(); }));
        m_fixture->container().notifier(unavailabilityControllerProvider)->updateCalendarVisbility(12, true);
        QCOMPARE(page.calendarLabel(), u"Ward A"_s);
        // All day moves the end to the next date, and the save below sends the entry in that form
        // past the start-before-end check.
        page.setAllDay(true);
        QCOMPARE(page.endDate(), page.startDate().addDays(1));
        page.save(true);
        QVERIFY(spinUntil([&] { return m_router->location() == u"/calendar"_s; }));
        QCOMPARE(m_fixture->requestsTo("POST", u"/api/v2/scheduling/staff-substitutions"_s).size(), 1);
        // The notice is awaited separately, since it need not be there yet when the route changes.
        // It names calendar 12, the one that was ticked.
        QVERIFY(spinUntil([&] {
            return m_fixture->toastTexts().contains(withIsolates(u"Your unavailability has been created for [Ward A]."_s));
        }));
        // The saving flag has to be released after success as well, or the page would stay locked.
        QVERIFY(!page.saving());
    }

    // An entry made in another zone warns once per loaded entry; changing a replacement clears the flag.
    void timeZoneWarningOnce()
    {
        MakeUnavailabilityState page(m_fixture->container());
        auto editor = m_fixture->container().notifier(unavailabilityControllerProvider);
        // The warning compares the entry's zone with the device's, so the device's zone must be
        // known before an entry is loaded.
        QVERIFY(spinUntil([&] { return editor->state().timeZone.has_value(); }));
        StaffSubstitution entry;
        entry.id = 60;
        entry.calendarId = 12;
        entry.organizationId = 7;
        const QString here = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        // The entry needs a zone other than the machine's, wherever the test runs. Tokyo serves as
        // a rule, and Lisbon when the machine itself is set to Tokyo.
        entry.timeZoneString = here == u"Asia/Tokyo"_s ? u"Europe/Lisbon"_s : u"Asia/Tokyo"_s;
        data::scheduling::Recurrence recurrence;
        recurrence.event = QMap<QString, QString> {{u"start"_s, u"2025-03-10T09:00:00"_s}, {u"end"_s, u"2025-03-10T17:00:00"_s}};
        entry.recurrence = recurrence;
        m_fixture->toasts.clear();
        editor->updateUnavailabilityFromStaffSubstitution(entry);
        const QString warning = u"Your current time zone does not match the one used to create your unavailability. "
                                "Edits will use your current time zone."_s;
        QVERIFY(spinUntil([&] { return m_fixture->toastTexts().contains(warning); }));
        // The flag is lowered once the warning has been shown. This is what keeps later changes,
        // like the new end time below, from showing it again.
        QVERIFY(!editor->state().differentTimeZone);
        page.setEndTime(18, 0);
        QTest::qWait(50); // checks an absence: the warning is not shown again
        QCOMPARE(m_fixture->toastTexts().count(warning), 1);
    }

    // ---- the list page

    void listLinesAndDelete()
    {
        m_fixture->api.on("DELETE", ql::test::kApi + "/staff-substitutions",
                          Reply::json(200, "{\"data\":[{\"id\":41,\"calendarId\":12,\"organizationId\":7}]}"));
        // An entry holds just the id of its calendar, so the calendar list is watched here to have
        // the names for the entry's line and the notice.
        m_fixture->watch(calendarListProvider);
        ManageUnavailabilityState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return page.entries().size() == 1; }));
        const QVariantMap entry = page.entries().first().toMap();
        QCOMPARE(entry.value(u"calendar"_s).toString(), u"Ward A"_s);
        QCOMPARE(entry.value(u"dateRange"_s).toString(), u"Mar 10, 2025 09:00 - Mar 10, 2025 17:00"_s);
        QCOMPARE(entry.value(u"replacement"_s).toString(), withIsolates(u"Replaced by [Ann Lee]"_s));
        QCOMPARE(entry.value(u"repeat"_s).toString(), u"Repeat: Every 2 Weeks, Day: Wednesday, Until Mar 31, 2025"_s);
        QVERIFY(entry.value(u"editable"_s).toBool());
        // The argument is the position in entries(), not the entry's id; the request below shows
        // that it was translated to id 41.
        page.deleteEntry(0);
        QVERIFY(spinUntil([&] { return page.entries().isEmpty(); }));
        const auto sent = m_fixture->requestsTo("DELETE", u"/api/v2/scheduling/staff-substitutions"_s);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(queryValue(sent.first(), u"id"_s), u"41"_s);
        // The notice still names the calendar although the entry has already left the list.
        QVERIFY(spinUntil([&] {
            return m_fixture->toastTexts().contains(withIsolates(u"Your unavailability has been deleted for [Ward A]."_s));
        }));
    }

    // "Add Unavailability" resets the editor before it opens; editing loads the entry and passes its group.
    void listOpensEditor()
    {
        ManageUnavailabilityState page(m_fixture->container());
        QVERIFY(spinUntil([&] { return page.entries().size() == 1; }));
        auto editor = m_fixture->container().notifier(unavailabilityControllerProvider);
        // A tick left over from earlier use of the editor. Without the reset it would turn up in
        // the new entry.
        editor->updateCalendarVisbility(20, true);
        page.addUnavailability();
        // Checked right after the call and before the route changes, so the reset is done by the
        // time the editor opens.
        QVERIFY(editor->activeCalendarIds().isEmpty());
        QVERIFY(spinUntil([&] { return m_router->location() == u"/makeUnavailability"_s; }));
        QVERIFY(!m_router->top()->state.extra.isValid());
        // Both ways of opening lead to the same route, so the first editor is closed before the
        // entry is edited; otherwise the wait below would be met by the old page.
        test::run(m_router->pop());
        page.editEntry(0);
        QVERIFY(spinUntil([&] { return m_router->location() == u"/makeUnavailability"_s; }));
        // The route carries the whole group of substitutions as a typed list, and an empty result
        // here would mean the type was lost on the way.
        const auto group = m_router->top()->state.extra.value<QList<StaffSubstitution>>();
        QCOMPARE(group.size(), 1);
        QCOMPARE(group.first().id, std::optional<qint64>(41));
        MakeUnavailabilityState made(m_fixture->container());
        // The editor takes its entries from the route's extra value. A group means editing; the
        // new entry above came without one.
        made.setSubstitutions(m_router->top()->state.extra);
        QVERIFY(made.editing());
        // The entry refers to its replacement by id, so the label is awaited and not read at once.
        QVERIFY(spinUntil([&] { return made.replacementLabel() == u"Ann Lee"_s; }));
        // Frequency 2 is weekly, field 1 at index 1 is an interval of 2, and field 2 at index 2 is
        // Wednesday. This matches the list line "Every 2 Weeks, Day: Wednesday".
        QCOMPARE(made.frequency(), 2);
        QCOMPARE(made.choiceIndex(1), 1);
        QCOMPARE(made.choiceIndex(2), 2);
    }

private:
    std::shared_ptr<ql::test::CaptureSink> m_logs;
    std::shared_ptr<router::AppRouter> m_router;
    // Declared last and so destroyed first, in line with cleanup(), should the object go away
    // without it.
    std::unique_ptr<SchedulingFixture> m_fixture;
};

#include "tst_scheduling_pages.moc"

} // namespace QL_FILE_SCOPE

// No widgets or QML are created: the page states are plain objects driven directly, so an
// application without a window system is enough. The event loop it brings is still needed for the
// local server's replies.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSchedulingPages)
