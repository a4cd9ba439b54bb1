// The desktop tracker against the fake member API and the fake location-batch service on 127.0.0.1,
// with the position fake and a fake clock: the first report at once, the movement and time rules, both
// report modes with their exact bodies, failed reports tried again, overlapping polls, stop and start,
// and (0, 0) kept away from the location-batch service.

#include "core/location/desktop_location_tracker.h"
#include "core/location/location_services.h"
#include "kit/fake_api_server.h"
#include "location_fixture.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_logging/log.h"

#include <QTest>

#include <cmath>
#include <numbers>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::location;
using namespace std::chrono_literals;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::run;

namespace {

constexpr double kLat = 51.5;
constexpr double kLon = -0.1276;

/// The latitude `metres` north of kLat along the meridian, on the tracker's sphere.
double north(double metres)
{
    return kLat + metres / 6378137.0 * 180.0 / std::numbers::pi;
}

QByteArray batchBody(const QByteArray& lat = "51.5", const QByteArray& lon = "-0.1276")
{
    return "[{\"appId\":1,\"deviceId\":\"acc-1\",\"contactId\":\"contact-9\",\"udId\":\"fake-installation-id\","
           "\"organizationId\":\"4711\",\"deviceLocation\":{\"lat\":"
           + lat + ",\"lon\":" + lon + "}}]";
}

const QByteArray kCheckInBody = "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":-1,\"buttonName\":\"Auto check-in "
                                "enabled\",\"fakeGis\":false,\"escortlineId\":null,\"phoneNumber\":null}";

} // namespace

class TestDesktopTracker : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    std::unique_ptr<FakeApiServer> m_server;
    ql::test::LocationSession m_s;
    std::shared_ptr<ql::platform::FakeGeolocation> m_geo;

    ql::ProviderContainer& c() { return *m_s.run->container; }
    std::shared_ptr<DesktopLocationTracker> tracker()
    {
        return std::dynamic_pointer_cast<DesktopLocationTracker>(c().read(locationTrackerProvider));
    }

    /// Signs "acc-1" in with contact "contact-9", and sets the switches and organisation gates.
    void prepare(bool incidentZone, bool autoCheckIn, bool orgIncidentZone, bool orgAutoCheckIn)
    {
        run(m_s.run->cache()->saveAuthorization(ql::test::signIn(u"acc-1"_s, "7", u"a"_s), ql::rest::QLRegion::us));
        ql::rest::QLMyContactDto me;
        me.contactId = u"contact-9"_s;
        run(m_s.run->cache()->saveMe(me));
        run(m_s.session->setActiveAccount(m_s.run->cache()->currentAccount()));
        run(m_s.session->setOrgSettings(ql::test::orgSettings(orgIncidentZone, orgAutoCheckIn)));
        run(c().notifier(incidentZoneEnabledProvider)->setEnabled(incidentZone));
        run(c().notifier(autoCheckinEnabledProvider)->setEnabled(autoCheckIn));
        m_server->clear();
    }

    /// Moves the clock on and waits for the poll it started.
    void tick(std::chrono::seconds by = 300s)
    {
        m_s.run->clock.advance(by);
        run(tracker()->pollDone());
    }

    QList<QByteArray> targets() const
    {
        QList<QByteArray> list;
        for (const auto& request : m_server->requests())
            list.append(request.method + ' ' + request.rawTarget);
        return list;
    }

private slots:
    void initTestCase() { ql::test::initLocationTestCase(m_sink); }

    void init()
    {
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_server->on("POST", "/locations/batch", Reply::json(200, "{}"));
        m_server->on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"c-1\"}"));
        m_s.home = std::make_unique<ql::test::SessionHome>(m_server->origin(), m_server->origin());
        m_geo = std::make_shared<ql::platform::FakeGeolocation>();
        m_geo->setPosition(kLat, kLon);
        m_s.startRun(nlohmann::ordered_json::object(), {ql::platform::geolocationPlatformProvider.overrideWithValue(m_geo)});
        m_s.run->clock.setAutoAdvance(false);
        m_sink->clear();
    }

    void cleanup()
    {
        if (m_s.run)
            run(tracker()->stopTracking());
        m_s.reset();
        m_server.reset();
    }

    // Incident-zone-only mode: the first position at once with the key and the exact body, nothing for an
    // unmoved device until the maximum interval has passed.
    void incidentZoneOnlyReportsAtOnceThenByTheRules()
    {
        prepare(true, false, true, false);
        run(tracker()->startBackgroundLocation());
        QCOMPARE(targets(), QList<QByteArray> {"POST /locations/batch"});
        const auto& first = m_server->requests().first();
        QCOMPARE(first.body, batchBody());
        QCOMPARE(first.header("x-api-key"), ql::test::HostsOrigins {}.prodKey.toUtf8());
        QVERIFY(!first.hasHeader("Authorization"));

        m_s.run->clock.advance(299s);
        QCOMPARE(m_server->requests().size(), 1);
        for (int poll = 1; poll <= 12; ++poll) // 300 s … 3600 s: not more than the maximum interval
            tick(poll == 1 ? 1s : 300s);
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_geo->positionRequests.size(), 13);
        tick();
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().last().body, batchBody());
    }

    // Movement beyond the sensitivity's distance is reported; up to it, not.
    void movementThresholds_data()
    {
        QTest::addColumn<QString>("sensitivity");
        QTest::addColumn<double>("metres");
        QTest::addColumn<bool>("reported");
        QTest::newRow("standard 99.9 m") << u"standard"_s << 99.9 << false;
        QTest::newRow("standard 100.1 m") << u"standard"_s << 100.1 << true;
        QTest::newRow("less 9.9 m") << u"less"_s << 9.9 << false;
        QTest::newRow("less 10.1 m") << u"less"_s << 10.1 << true;
        QTest::newRow("more 199.9 m") << u"more"_s << 199.9 << false;
        QTest::newRow("more 200.1 m") << u"more"_s << 200.1 << true;
    }

    void movementThresholds()
    {
        QFETCH(QString, sensitivity);
        QFETCH(double, metres);
        QFETCH(bool, reported);
        run(c().read(ql::session::keyValueStorageProvider)->putString(LocationSensitivityNotifier::kKey, sensitivity));
        prepare(true, false, true, false);
        run(tracker()->startBackgroundLocation());
        m_geo->setPosition(north(metres), kLon);
        tick();
        QCOMPARE(m_server->requests().size(), reported ? 2 : 1);
    }

    // Check-in mode: the automatic check-in, then a location record only with switch and gate on.
    void checkInMode_data()
    {
        QTest::addColumn<bool>("incidentZone");
        QTest::addColumn<bool>("orgIncidentZone");
        QTest::addColumn<QList<QByteArray>>("expected");
        const QByteArray checkIn = "POST /api/v2/contacts/checkins";
        QTest::newRow("incident zone on and enabled") << true << true << QList<QByteArray> {checkIn, "POST /locations/batch"};
        QTest::newRow("incident zone off") << false << true << QList<QByteArray> {checkIn};
        QTest::newRow("incident zone not enabled") << true << false << QList<QByteArray> {checkIn};
    }

    void checkInMode()
    {
        QFETCH(bool, incidentZone);
        QFETCH(bool, orgIncidentZone);
        QFETCH(QList<QByteArray>, expected);
        prepare(incidentZone, true, orgIncidentZone, true);
        run(tracker()->startBackgroundLocation());
        QCOMPARE(targets(), expected);
        const auto& checkIn = m_server->requests().first();
        QCOMPARE(checkIn.body, kCheckInBody);
        QVERIFY(checkIn.header("Authorization").startsWith("token "));
        if (expected.size() == 2)
            QCOMPARE(m_server->requests().last().body, batchBody());
    }

    // A failed report leaves the position unreported, so the next tick sends it again.
    void failedReportIsSentAgainAtTheNextTick_data()
    {
        QTest::addColumn<bool>("checkInMode");
        QTest::newRow("check-in answered 500") << true;
        QTest::newRow("location batch answered 500, incident zone only") << false;
    }

    void failedReportIsSentAgainAtTheNextTick()
    {
        QFETCH(bool, checkInMode);
        const QByteArray path = checkInMode ? "/api/v2/contacts/checkins" : "/locations/batch";
        m_server->on("POST", path, {Reply::json(500, "{}"), Reply::json(200, "{\"id\":\"c-2\"}")});
        prepare(!checkInMode, checkInMode, true, checkInMode);
        run(tracker()->startBackgroundLocation());
        QCOMPARE(m_server->requests().size(), 1);
        QVERIFY(!tracker()->lastReported());
        tick();
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(m_server->requests().last().rawTarget, path);
        QVERIFY(tracker()->lastReported());
        tick();
        QCOMPARE(m_server->requests().size(), 2);
        const QString line = checkInMode ? u"ERROR [BGL]  Failed to send background location"_s
                                         : u"ERROR [BGL]  Failed reporting location to Gx "_s;
        QVERIFY2(m_sink->count(line) == 1, qPrintable(m_sink->all()));
    }

    // A check-in still waiting for its answer when the next tick comes: that tick makes no request.
    void heldCheckInAcrossATick()
    {
        prepare(false, true, false, true);
        run(tracker()->startBackgroundLocation());
        QCOMPARE(m_server->requests().size(), 1);
        m_server->on("POST", "/api/v2/contacts/checkins", ql::test::Action::hold());
        m_geo->setPosition(north(500), kLon);
        m_s.run->clock.advance(300s);
        QVERIFY(m_server->waitForRequests(2));
        m_s.run->clock.advance(300s);
        QCOMPARE(m_geo->positionRequests.size(), 2); // the second tick did not even ask
        QCOMPARE(m_server->heldReplies().size(), 1);
        QVERIFY(m_server->heldReplies().first()->reply(Reply::json(200, "{\"id\":\"c-3\"}")));
        run(tracker()->pollDone());
        QCOMPARE(m_server->requests().size(), 2);
        QCOMPARE(tracker()->lastReported()->latitude, north(500));
    }

    // A start while polling does nothing; a stop and a start report the same position again at once.
    void startWhilePollingAndStopStart()
    {
        prepare(true, false, true, false);
        run(tracker()->startBackgroundLocation());
        run(tracker()->startBackgroundLocation());
        QCOMPARE(m_server->requests().size(), 1);
        QCOMPARE(m_s.run->clock.pendingSleepers(), std::size_t(1));
        run(tracker()->stopTracking());
        QVERIFY(!tracker()->isPolling());
        run(tracker()->startBackgroundLocation());
        QCOMPARE(m_server->requests().size(), 2);
        // The stopped timer's wait ends without a poll: one poll per tick.
        tick();
        QCOMPARE(m_geo->positionRequests.size(), 3);
    }

    // (0, 0) is an unknown position: never posted to the location-batch service.
    void zeroZeroNeverReachesTheBatchService_data()
    {
        QTest::addColumn<bool>("checkInMode");
        QTest::addColumn<QList<QByteArray>>("expected");
        QTest::newRow("incident zone only") << false << QList<QByteArray> {};
        QTest::newRow("check-in mode") << true << QList<QByteArray> {"POST /api/v2/contacts/checkins"};
    }

    void zeroZeroNeverReachesTheBatchService()
    {
        QFETCH(bool, checkInMode);
        QFETCH(QList<QByteArray>, expected);
        prepare(true, checkInMode, true, checkInMode);
        m_geo->setPosition(0, 0);
        run(tracker()->startBackgroundLocation());
        QCOMPARE(targets(), expected);
    }

    // No position at start: no report, polling goes on and reports the first position it gets.
    void noPositionAtStart()
    {
        prepare(true, false, true, false);
        m_geo->position.reset();
        run(tracker()->startBackgroundLocation());
        QVERIFY(tracker()->isPolling());
        QCOMPARE(m_server->requests().size(), 0);
        m_geo->setPosition(kLat, kLon);
        tick();
        QCOMPARE(targets(), QList<QByteArray> {"POST /locations/batch"});
    }

    // The polling interval is read at start.
    void pollingIntervalFromStorage()
    {
        run(c().read(ql::session::keyValueStorageProvider)->putInt(DesktopLocationTracker::kPollingKey, 60));
        prepare(true, false, true, false);
        run(tracker()->startBackgroundLocation());
        m_geo->setPosition(north(500), kLon);
        tick(60s);
        QCOMPARE(m_server->requests().size(), 2);
    }

    // The location report of a check-in, a panic or an emergency call.
    void reportLocationProvider_data()
    {
        QTest::addColumn<std::optional<ql::maps::QLLatLng>>("position");
        QTest::addColumn<bool>("incidentZone");
        QTest::addColumn<bool>("orgIncidentZone");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("sent");
        const std::optional<ql::maps::QLLatLng> here = ql::maps::QLLatLng(kLat, kLon);
        QTest::newRow("position, switch and gate on") << here << true << true << 200 << true;
        QTest::newRow("no position") << std::optional<ql::maps::QLLatLng>() << true << true << 200 << false;
        QTest::newRow("exactly (0, 0)") << std::optional(ql::maps::QLLatLng(0, 0)) << true << true << 200 << false;
        QTest::newRow("switch off") << here << false << true << 200 << false;
        QTest::newRow("gate off") << here << true << false << 200 << false;
        QTest::newRow("service answers 500") << here << true << true << 500 << true;
    }

    void reportLocationProvider()
    {
        QFETCH(std::optional<ql::maps::QLLatLng>, position);
        QFETCH(bool, incidentZone);
        QFETCH(bool, orgIncidentZone);
        QFETCH(int, status);
        QFETCH(bool, sent);
        m_server->on("POST", "/locations/batch", Reply::json(status, "{}"));
        prepare(incidentZone, false, orgIncidentZone, false);
        m_sink->clear();
        run(c().future(ql::location::reportLocationProvider(position))); // never fails
        QCOMPARE(targets(), sent ? QList<QByteArray> {"POST /locations/batch"} : QList<QByteArray> {});
        if (sent)
            QCOMPARE(m_server->requests().first().body, batchBody());
        QCOMPARE(m_sink->count(u"ERROR [BGL]  reportLocationProvider"_s), status == 500 ? 1 : 0);
    }

    void haversine()
    {
        // A quarter of the equator on the tracker's sphere.
        QCOMPARE(haversineDistance(0, 0, 0, 90), 6378137.0 * std::numbers::pi / 2);
        QVERIFY(std::isnan(haversineDistance(std::nan(""), 0, 0, 0)));
    }
};

#include "tst_desktop_tracker.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDesktopTracker)
