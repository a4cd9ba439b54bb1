// Travel against the kit's fake member API: the gate, the list requests with their query date and
// headers, the tab switch and the banner's segments, the segments of one itinerary, failures, and the
// sheets' actions (security brief, map search, call).

#include "data/repositories/travel_itinerary_repository_impl.h"
#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "ql_logging/ql_logger.h"
#include "travel_fixture.h"
#include "travel_samples.h"
#include "ui/mobile/travel/itinerary_details_state.h"
#include "ui/mobile/travel/segment_actions.h"
#include "ui/mobile/travel/travel_gate.h"
#include "ui/mobile/travel/travel_list_content.h"
#include "ui/mobile/travel/travel_page_state.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::travel;
using ql::test::Reply;
using ql::test::TravelWorld;

namespace {

// These paths are in decoded form. They serve twice: as UTF-8 when a reply is scripted, and as
// they stand when the recorded requests are looked up.
const QString kList = u"/api/v2/travel/itineraries"_s;
const QString kCount = u"/api/v2/travel/itineraries/count"_s;
// These two pairs tell the past request from the upcoming one. The past request also carries
// queryDate and still gets the past reply, so the match asks for these pairs and tolerates others.
const ql::test::QueryValues kPastQuery {{u"dateComparison"_s, u"lt"_s}, {u"orderBy"_s, u"desc"_s}};

// Scripts both list requests, which share one path and differ only in their query. An empty array
// for either list stands for an answer without trips.
void scriptLists(TravelWorld& world, const QByteArray& upcoming, const QByteArray& past)
{
    // This reply has no query condition, so the upcoming request falls to it. The past request
    // carries lt and desc and is taken by the narrower entry that follows.
    world.server.on("GET", kList.toUtf8(), Reply::json(200, ql::test::travelListJson(upcoming)));
    world.server.on("GET", kList.toUtf8(), Reply::json(200, ql::test::travelListJson(past)),
                    ql::test::FakeApiServer::PathMatch::Decoded, kPastQuery);
}

// The trip runs from 20 to 24 March 2025. The query date expected below is 15 March 2025, 08:30
// UTC, so the trip starts five days ahead and counts as upcoming.
QByteArray upcomingTrip(const QByteArray& pnr = "PNR1")
{
    return ql::test::itineraryJson(pnr, "2025-03-20T12:00:00Z", "2025-03-24T12:00:00Z");
}

// Keeps the event loop turning while it polls, which is what lets the fake server's answers
// arrive. It returns false when the time runs out, so callers wrap it in QVERIFY.
bool waitFor(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, ql::test::patienceMs());
}

} // namespace

// Each test builds its own TravelWorld, so requests and scripted replies don't pass from one to
// the next. What the tests do share is the captured log and the process-wide default locale, so
// the first is emptied before each test and a test that changes the second puts it back.
class TestTravelRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Titles and dates are compared as American English text, so the outcome must not hang on
        // the machine's own locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The logger gets the same sink the tests read through m_logs, which is how a test can
        // count the lines written by the code under test.
        ql::QLLogger::initialize({m_logs});
    }
    // Qt Test runs this before each test function and again before each data row. Without it the
    // exact log counts would include lines from earlier rows.
    void init() { m_logs->clear(); }

    void gate_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("warned");
        // The marker %1 is filled by QByteArray::replace, which edits in place. That is why the
        // rows below work on a copy of this constant.
        const QByteArray count = "{\"status\":200,\"message\":\"OK\",\"code\":0,\"data\":{\"count\":%1}}";
        // The scripted count of 3 would open the gate if it were asked for. False with no request
        // shows that the switch decides before anything is sent.
        QTest::newRow("switch off") << false << 200 << QByteArray(count).replace("%1", "3") << false << 0 << false;
        QTest::newRow("count 0") << true << 200 << QByteArray(count).replace("%1", "0") << false << 1 << false;
        QTest::newRow("count 1") << true << 200 << QByteArray(count).replace("%1", "1") << true << 1 << false;
        // A server error closes the gate with an ordinary false and a warning; the future doesn't
        // fail.
        QTest::newRow("server error") << true << 500 << QByteArray("{\"error\":{\"code\":500,\"message\":\"x\"}}") << false << 1
                                      << true;
        // Status 200 without a count is treated as a failed fetch and warned about, unlike a
        // genuine count of 0, which closes the gate silently.
        QTest::newRow("unreadable answer") << true << 200 << QByteArray("{\"data\":{}}") << false << 1 << true;
    }
    void gate()
    {
        QFETCH(bool, switchOn);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, expected);
        QFETCH(int, requests);
        QFETCH(bool, warned);
        TravelWorld world;
        world.signIn(u"acc-7"_s);
        world.travelSwitch(switchOn);
        // The reply is scripted even for the switched-off row, so its zero requests come from the
        // gate and not from an unanswered path.
        world.server.on("GET", kCount.toUtf8(), Reply::json(status, body));
        QCOMPARE(ql::test::run(world.container().future(organizationEnabledWayfendaProvider)), expected);
        const auto sent = world.requestsTo(kCount);
        QCOMPARE(sent.size(), requests);
        // With the switch off the list is empty, and sent[0] would read past its end.
        if (requests > 0) {
            QCOMPARE(sent[0].header("X-QL-Source-System-Id"), "QLX"_ba);
            QCOMPARE(sent[0].header("IndividualAccountId"), "acc-7"_ba);
            QVERIFY(!sent[0].hasQuery);
        }
        // The comparison is exact in both directions: one warning for a failed fetch, and none
        // when the gate is closed by the switch or by a count of 0.
        QCOMPARE(m_logs->count(u"WARN [TravelProvider]  Error while fetching travel itineraries count: "_s), warned ? 1 : 0);
    }

    // No organisation settings at all: false, nothing sent.
    void gateWithoutSettings()
    {
        // travelSwitch is not called here. That differs from the "switch off" row above, where the
        // setting exists and is false.
        TravelWorld world;
        world.signIn();
        QCOMPARE(ql::test::run(world.container().future(organizationEnabledWayfendaProvider)), false);
        QVERIFY(world.requestsTo(kCount).isEmpty());
    }

    // Opening the page: upcoming, then past, with one query date; a tab switch sends no list request
    // and one more segments request. The same under an Arabic locale.
    void listRequests_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("English") << u"en_US"_s;
        QTest::newRow("Arabic") << u"ar_EG"_s;
    }
    void listRequests()
    {
        QFETCH(QString, locale);
        // Set before the world and the page exist, so whatever they format while loading is
        // formatted under this locale. The last line of the test restores English for the tests
        // that follow.
        QLocale::setDefault(QLocale(locale));
        TravelWorld world;
        world.signIn(u"acc-9"_s);
        scriptLists(world, upcomingTrip(), ql::test::itineraryJson("OLD1", "2025-01-01T10:00:00Z", "2025-01-03T10:00:00Z"));
        world.server.on(
            "GET", "/api/v2/travel/itineraries/PNR1/segments",
            Reply::json(200, ql::test::segmentsJson(ql::test::flightJson("2025-03-20T12:00:00Z", "2025-03-20T13:30:00Z"))));

        TravelPageState page(world.container());
        // Both states are awaited because the banner can ask for segments only once the lists have
        // given it a locator. Waiting for the list alone could end before the segments request is
        // sent.
        QVERIFY(waitFor([&] { return page.listStatus() == u"data"_s && page.bannerStatus() == u"data"_s; }));
        const auto lists = world.requestsTo(kList);
        QCOMPARE(lists.size(), 2);
        const QList<QPair<QString, QString>> upcomingQuery {{u"queryDate"_s, u"2025-03-15T08:30:00Z"_s}};
        // The decoded pairs and the raw query are compared separately. The first fixes names,
        // values and order; the second fixes the wire form, where the colons of 08:30:00 are sent
        // as %3A.
        QCOMPARE(lists[0].queryValues(), upcomingQuery);
        QCOMPARE(lists[0].rawQuery, "queryDate=2025-03-15T08%3A30%3A00Z"_ba);
        // The past request repeats the upcoming request's queryDate to the second, so the two
        // lists divide the trips at one and the same instant.
        const QList<QPair<QString, QString>> pastQuery {
            {u"queryDate"_s, u"2025-03-15T08:30:00Z"_s}, {u"dateComparison"_s, u"lt"_s}, {u"orderBy"_s, u"desc"_s}};
        QCOMPARE(lists[1].queryValues(), pastQuery);
        for (const auto& request : lists) {
            QCOMPARE(request.header("X-QL-Source-System-Id"), "QLX"_ba);
            QCOMPARE(request.header("IndividualAccountId"), "acc-9"_ba);
        }
        // Only non-emptiness is required here, since opening the page may build the banner more
        // than once. The account header belongs to the list requests and must be absent from
        // these.
        const auto segments = world.requestsTo(u"/api/v2/travel/itineraries/PNR1/segments"_s);
        QVERIFY(!segments.isEmpty());
        for (const auto& request : segments) {
            QCOMPARE(request.header("X-QL-Source-System-Id"), "QLX"_ba);
            QVERIFY(!request.hasHeader("IndividualAccountId"));
            QVERIFY(!request.hasQuery);
        }
        // Two trips were served, but the page opens on the upcoming tab, so OLD1 must not be
        // counted here.
        QCOMPARE(page.itineraries().size(), 1);
        QCOMPARE(page.bannerRow().value(u"place"_s).toString(), u"Heathrow (LHR)"_s);
        QVERIFY(page.bannerRow().value(u"nextLeg"_s).toBool());
        // The banner's date is the locale's: Arabic shows its own digits there, unlike the query date.
        if (locale == u"en_US"_s)
            QCOMPARE(page.bannerDate(), u"Thursday, March 20, 2025"_s);
        else
            QVERIFY(page.bannerDate().contains(QChar(0x0662)));

        // The tab switch: no list request, one more segments request, and the past list at once.
        const qsizetype before = world.requestsTo(u"/api/v2/travel/itineraries/PNR1/segments"_s).size();
        // Empties the record of requests, so the counts after the tab switch start from zero.
        world.server.clear();
        page.selectSegment(u"Past"_s);
        // No event loop runs between the selection and this check, so the past list has to come
        // from the answer already held. A reload would still be pending at this point.
        QCOMPARE(page.listStatus(), u"data"_s);
        QCOMPARE(page.itineraries().first().toMap().value(u"pnrLocator"_s).toString(), u"OLD1"_s);
        QVERIFY(waitFor([&] { return page.bannerStatus() == u"data"_s; }));
        // The banner may still read "data" from before the switch, so the wait above could end at
        // once. This one makes sure that the new segments request has really reached the server.
        QVERIFY(world.server.waitForRequests(1));
        QTest::qWait(50); // checks an absence: no list request follows
        QCOMPARE(world.requestsTo(kList).size(), 0);
        QCOMPARE(world.requestsTo(u"/api/v2/travel/itineraries/PNR1/segments"_s).size(), 1);
        Q_UNUSED(before);
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Without a current account the header is there, empty.
    void noCurrentAccount()
    {
        // No signIn here, so there is no current account. The list content is used directly,
        // without a page around it.
        TravelWorld world;
        scriptLists(world, {}, {});
        TravelListContent content(world.container());
        const auto shown = ql::test::run(content.build());
        QVERIFY(shown.data.isEmpty());
        const auto lists = world.requestsTo(kList);
        QCOMPARE(lists.size(), 2);
        for (const auto& request : lists) {
            // Presence and value are checked separately, so that a header sent with an empty value
            // is not confused with one left out.
            QVERIFY(request.hasHeader("IndividualAccountId"));
            QCOMPARE(request.header("IndividualAccountId"), QByteArray());
        }
        // No upcoming trip: the banner asks for nothing and shows nothing.
        const auto banner = ql::test::run(content.getItineraryResponse());
        QVERIFY(banner.data.isEmpty());
        // With no upcoming trip there is no locator at all, which is why the banner has no
        // segments path to ask for.
        QVERIFY(!content.firstPnrLocator());
    }

    // A tab switch while the lists load gives an empty answer and only moves the selection.
    void switchWhileLoading()
    {
        TravelWorld world;
        world.signIn();
        // The upcoming request is held while the past one would be answered at once. That keeps
        // the load open at its first step for as long as the test needs.
        world.server.on("GET", kList.toUtf8(), ql::test::Action::hold());
        world.server.on("GET", kList.toUtf8(), Reply::json(200, ql::test::travelListJson()),
                        ql::test::FakeApiServer::PathMatch::Decoded, kPastQuery);
        TravelListContent content(world.container());
        auto outcome = ql::test::observe(content.build());
        QVERIFY(world.server.waitForRequests(1));
        QVERIFY(content.isLoading());
        // The spy is attached after the load has begun, so it counts only signals sent from here
        // on. The selection must move without announcing a change of content.
        QSignalSpy changes(&content, &TravelListContent::changed);
        QVERIFY(content.filterFor(u"Past"_s).data.isEmpty());
        QCOMPARE(content.selectedSegment(), u"Past"_s);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(content.status(), TravelListContent::Status::Loading);
        QCOMPARE(world.server.heldReplies().size(), 1);
        // Releasing the held answer lets the load go on to the past list, which is scripted
        // without trips. The final value is then empty for the Past tab, although one upcoming
        // trip was stored.
        QVERIFY(world.server.heldReplies()[0]->reply(Reply::json(200, ql::test::travelListJson(upcomingTrip()))));
        QVERIFY(waitFor([&] { return outcome->done; }));
        QVERIFY(!outcome->failure);
        // The load ends on the tab chosen meanwhile.
        QVERIFY(content.value()->data.isEmpty());
        QCOMPARE(content.upcomingItineraries()->data.size(), 1);
    }

    // A failed list: an error value, logged once; isLoading stays; switching moves only the selection;
    // the banner fails with it.
    void failedList()
    {
        TravelWorld world;
        world.signIn();
        world.server.on("GET", kList.toUtf8(), Reply::json(500, "{\"error\":{\"code\":500,\"message\":\"down\"}}"));
        TravelPageState page(world.container());
        QVERIFY(waitFor([&] { return page.listStatus() == u"error"_s && page.bannerStatus() == u"error"_s; }));
        // One request is enough to fail the load: the upcoming list comes first, and after its
        // failure the past list is not asked for.
        QCOMPARE(world.requestsTo(kList).size(), 1);
        // isLoading stays true after the failure, so it can't be used to tell a running load from
        // a failed one. listStatus is what shows the error.
        QVERIFY(page.content()->isLoading());
        QCOMPARE(m_logs->count(u"ERROR [TravelPage]  Error when trying to load the travel itineraries "_s), 1);
        // A lower bound and not an exact count, because the banner may be built, and so fail, more
        // than once.
        QVERIFY(m_logs->count(u"ERROR [Travel Itineraries Page]  Error when trying to load the itinerary segments"_s) >= 1);
        page.selectSegment(u"Past"_s);
        QCOMPARE(page.selectedSegment(), u"Past"_s);
        QCOMPARE(page.listStatus(), u"error"_s);
        // Switching tabs after a failure is no retry: the request count stays at one.
        QCOMPARE(world.requestsTo(kList).size(), 1);
    }

    // Closing the page while its lists load: the waiting banner ends quietly, the late answer finds
    // nothing to fill.
    void closeWhileLoading()
    {
        TravelWorld world;
        world.signIn();
        world.server.on("GET", kList.toUtf8(), ql::test::Action::hold());
        auto page = std::make_unique<TravelPageState>(world.container());
        // The page must not be destroyed before its request is on the server, or there would be no
        // late answer to test.
        QVERIFY(world.server.waitForRequests(1));
        QCOMPARE(page->bannerStatus(), u"loading"_s);
        page.reset();
        // Destroying the page leaves the request open, so the answer sent next really arrives
        // after its owner has gone.
        QCOMPARE(world.server.heldReplies().size(), 1);
        world.server.heldReplies()[0]->reply(Reply::json(200, ql::test::travelListJson(upcomingTrip())));
        QVERIFY(waitFor([&] { return world.server.heldReplies().isEmpty(); }));
        // One more round of events gives anything still queued behind the late answer the chance
        // to run before the absences are checked.
        QCoreApplication::processEvents();
        // Nothing more was asked for, and nothing failed.
        QCOMPARE(world.server.requests().size(), 1);
        QCOMPARE(m_logs->linesAt(ql::LogLevel::Error), QStringList());
    }

    // Only the latest build's banner answer is shown, however the answers arrive.
    void latestBannerWins()
    {
        TravelWorld world;
        world.signIn();
        scriptLists(world, upcomingTrip(), {});
        // Segments are held, not answered, so that the test can choose the order in which the
        // banner's answers come back.
        world.server.on("GET", "/api/v2/travel/itineraries/PNR1/segments", ql::test::Action::hold());
        TravelPageState page(world.container());
        // At least two requests must be waiting, otherwise there would be no older answer to
        // arrive late.
        QVERIFY(waitFor([&] { return world.server.heldReplies().size() >= 2; }));
        // The latest build's request is the one that comes after the selection, however many came before.
        const qsizetype before = world.server.heldReplies().size();
        page.selectSegment(u"Past"_s);
        QVERIFY(waitFor([&] { return world.server.heldReplies().size() > before; }));
        // A copy is taken because the server's own list shrinks as replies are sent. Indexing the
        // live list in the loop below would skip entries.
        const auto held = world.server.heldReplies();
        // The latest answers first, then the older ones with other segments.
        held.last()->reply(
            Reply::json(200, ql::test::segmentsJson(ql::test::flightJson("2025-03-20T12:00:00Z", "2025-03-20T13:30:00Z"))));
        QVERIFY(waitFor([&] { return page.bannerStatus() == u"data"_s; }));
        // The bound leaves out the last entry, which has been answered already: with three held,
        // only 0 and 1 are sent. Their empty segment lists would blank the banner if they were
        // accepted.
        for (qsizetype i = 0; i + 1 < held.size(); ++i)
            held[i]->reply(Reply::json(200, ql::test::segmentsJson()));
        QTest::qWait(100); // checks an absence: the older answers change nothing
        QCOMPARE(page.bannerStatus(), u"data"_s);
        QCOMPARE(page.bannerRow().value(u"place"_s).toString(), u"Heathrow (LHR)"_s);
    }

    // The locator is one path segment: "/" is encoded, never a path separator.
    void locatorInPath_data()
    {
        QTest::addColumn<QString>("pnr");
        QTest::addColumn<QByteArray>("path");
        // Left as it is, the slash would split the locator into two segments, AB and 1, and
        // address a different resource.
        QTest::newRow("slash") << u"AB/1"_s << "/api/v2/travel/itineraries/AB%2F1/segments"_ba;
        // A bare "?" would begin the query and a bare "#" the fragment, and either would cut off
        // the rest of the path.
        QTest::newRow("query and hash") << u"A?b#c"_s << "/api/v2/travel/itineraries/A%3Fb%23c/segments"_ba;
        // Dots have a special meaning only when they make up a whole segment, so a..b goes through
        // unchanged.
        QTest::newRow("dots inside") << u"a..b"_s << "/api/v2/travel/itineraries/a..b/segments"_ba;
    }
    void locatorInPath()
    {
        QFETCH(QString, pnr);
        QFETCH(QByteArray, path);
        TravelWorld world;
        world.signIn();
        // The match is on the raw path. Once decoded, AB%2F1 and AB/1 look the same, and a missing
        // encoding would go unnoticed.
        world.server.on("GET", path, Reply::json(200, ql::test::segmentsJson()), ql::test::FakeApiServer::PathMatch::Raw);
        const auto answer = ql::test::run(world.container().future(loadItinerarySegmentsProvider(pnr)));
        QVERIFY(answer.data.isEmpty());
        QCOMPARE(world.server.requests().size(), 1);
        QCOMPARE(world.server.requests()[0].rawPath, path);
    }

    // A segment that is just "." or ".." is removed when a URL is normalised, and writing the dot
    // as %2E is equivalent. Encoding therefore can't carry these locators, and they must fail
    // before a request is sent.
    void dotLocatorsRefused_data()
    {
        QTest::addColumn<QString>("pnr");
        QTest::newRow("dot") << u"."_s;
        QTest::newRow("dot dot") << u".."_s;
    }
    void dotLocatorsRefused()
    {
        QFETCH(QString, pnr);
        TravelWorld world;
        world.signIn();
        // runToEnd hands back the outcome with its failure, so that the failure itself can be
        // checked.
        auto outcome = ql::test::runToEnd(world.container().future(loadItinerarySegmentsProvider(pnr)));
        QVERIFY(outcome->done);
        QVERIFY(outcome->failure);
        QVERIFY(world.server.requests().isEmpty());
    }

    // An itinerary's page: the timeline from the segments, a failure shown and logged.
    void detailsTimeline()
    {
        TravelWorld world;
        world.signIn();
        world.server.on(
            "GET", "/api/v2/travel/itineraries/PNR1/segments",
            Reply::json(200, ql::test::segmentsJson(ql::test::flightJson("2025-03-20T12:00:00Z", "2025-03-20T13:30:00Z"))));
        world.server.on("GET", "/api/v2/travel/itineraries/BAD/segments", Reply::json(500, "{}"));
        ItineraryDetailsState details(world.container());
        // Title and header are checked right after this call, before the event loop runs. They
        // must come from the itinerary itself and not wait for its segments.
        details.setItinerary(
            ql::test::itinerary(u"PNR1"_s, ql::test::utc(2025, 3, 20, 12, 0), ql::test::utc(2025, 3, 24, 12, 0)));
        QCOMPARE(details.title(), u"Your Trip PNR1"_s);
        QCOMPARE(details.header(), u"From Boston, MA to Paris, FR"_s);
        QVERIFY(waitFor([&] { return details.status() == u"data"_s; }));
        QCOMPARE(details.sections().size(), 1);
        // One flight makes two rows, departure and arrival. Both fall on 20 March, so they share a
        // section, and the first row is the next leg because the trip hasn't started.
        const QVariantList rows = details.sections()[0].toMap().value(u"rows"_s).toList();
        QCOMPARE(rows.size(), 2);
        QVERIFY(rows[0].toMap().value(u"nextLeg"_s).toBool());

        // The same state object takes a second itinerary, so the error must replace the first
        // one's data.
        details.setItinerary(ql::test::itinerary(u"BAD"_s, ql::test::utc(2025, 3, 20, 12, 0), ql::test::utc(2025, 3, 24, 12, 0)));
        QVERIFY(waitFor([&] { return details.status() == u"error"_s; }));
        QCOMPARE(m_logs->count(u"ERROR [ItinerarySegmentsPage]  Error when trying to load the itinerary segments "_s), 1);
    }

    // The security brief: the details sheet asks the safety repository, the hotel sheet the country
    // reports; the address opens titled with the country's name; no address, nothing opened.
    void securityBrief_data()
    {
        // The data column holds a raw fragment of JSON that is pasted into the answer. Strings
        // therefore bring their own quotes, and null stands bare.
        QTest::addColumn<bool>("hotel");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("opened");
        QTest::newRow("details sheet") << false << "\"https://reports.example.org/fr\""_ba << true;
        QTest::newRow("hotel sheet") << true << "\"https://reports.example.org/fr\""_ba << true;
        QTest::newRow("no brief") << false << "null"_ba << false;
        QTest::newRow("empty brief") << true << "\"\""_ba << false;
        // This address parses and has a scheme but no host, so it is handled like a missing brief:
        // nothing is opened and a line is logged.
        QTest::newRow("host-less brief") << false << "\"javascript:alert(1)\""_ba << false;
    }
    void securityBrief()
    {
        QFETCH(bool, hotel);
        QFETCH(QByteArray, data);
        QFETCH(bool, opened);
        TravelWorld world;
        world.signIn();
        world.server.on("GET", "/api/v2/travel-reports/countries/FR",
                        Reply::json(200, "{\"status\":200,\"code\":0,\"message\":\"OK\",\"data\":" + data + "}"));
        SegmentActions actions(world.container());
        ql::test::run(actions.securityBrief(u"FR"_s, u"France"_s, hotel));
        // The hotel sheet's country reports also load the ratings and their legend when made.
        QList<ql::test::RecordedRequest> briefs;
        for (const auto& request : world.server.requests())
            if (request.path == u"/api/v2/travel-reports/countries/FR"_s)
                briefs.append(request);
        QCOMPARE(briefs.size(), 1);
        // Requests for travel reports name a different source system from the itinerary requests
        // tested above.
        QCOMPARE(briefs[0].header("X-QL-Source-System-Id"), "Kestrava"_ba);
        QCOMPARE(world.opener->opened.size(), opened ? 1 : 0);
        if (opened)
            QCOMPARE(world.opener->opened[0], (std::pair<QString, QString> {u"France"_s, u"https://reports.example.org/fr"_s}));
        else
            QCOMPARE(m_logs->count(u"[SegmentDetails]  No security brief to open for FR"_s), 1);
    }

    // A failed brief request ends the button's busy state and goes on to the uncaught-error handler.
    void failedSecurityBrief()
    {
        TravelWorld world;
        world.signIn();
        world.server.on("GET", "/api/v2/travel-reports/countries/FR", Reply::json(500, "{}"));
        SegmentActions actions(world.container());
        auto outcome = ql::test::runToEnd(actions.securityBrief(u"FR"_s, u"France"_s, false));
        QVERIFY(outcome->done);
        // The failure must still reach the caller after the action has tidied up; swallowing it
        // would hide it from the handler.
        QVERIFY(outcome->failure);
        QVERIFY(world.opener->opened.isEmpty());
    }

    void mapAndPhone()
    {
        TravelWorld world;
        // The map search address comes from this temporary hosts file, which must stay in scope
        // while the address is built.
        ql::test::ScopedHostsFile hosts("{\"webMapSearch\": \"https://maps.example.org/search\"}"_ba);
        SegmentActions actions(world.container());
        // The ampersand must arrive as %26. Sent bare, it would end the value of q after "1 Main
        // St" and begin a new parameter.
        actions.openAddress(u"1 Main St & 2nd, Boston"_s);
        QCOMPARE(world.launcher.launched.size(), 1);
        QCOMPARE(world.launcher.launched[0].toString(QUrl::FullyEncoded),
                 u"https://maps.example.org/search?q=1%20Main%20St%20%26%202nd%2C%20Boston"_s);
        actions.callPhone(u"+15551234567"_s);
        QCOMPARE(world.launcher.launched.last().toString(QUrl::FullyEncoded), u"tel:+15551234567"_s);
        // A number with hyphens is refused, so the launcher still holds two entries: the map
        // search and the first call.
        actions.callPhone(u"555-123-4567"_s);
        QCOMPARE(world.launcher.launched.size(), 2);
        // The number is valid this time, so the logged failure comes from the launcher's refusal
        // and not from the number check.
        world.launcher.canLaunch = false;
        actions.callPhone(u"+15551234567"_s);
        QCOMPARE(m_logs->count(u"ERROR [SegmentDetails]  Call hotel phone number failed +15551234567"_s), 1);
    }

private:
    // Shared ownership lets the logger and the tests hold one sink. It is created with the test
    // object, so it exists before initTestCase hands it over.
    std::shared_ptr<ql::test::CaptureSink> m_logs = std::make_shared<ql::test::CaptureSink>();
};

#include "tst_travel_requests.moc"

} // namespace QL_FILE_SCOPE

// The tests need an event loop for the fake server but no window, so a core application without a
// GUI is enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestTravelRequests)
