// The one-shot position facade over the position fake: services off, permission states, high accuracy
// falling back to low and then to the last known position, clamping, and the manual prompt's second try.

#include "core/location/ql_location.h"
#include "kit/fake_api_server.h"
#include "kit/scoped_hosts_file.h"
#include "location_fixture.h"
#include "ql_logging/log.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::location;
using ql::platform::FakeGeolocation;
using ql::platform::GeoPosition;
using ql::platform::LocationAccuracy;
using ql::platform::LocationPermission;
using ql::test::run;
using Position = std::optional<ql::maps::QLLatLng>;
using Script = std::function<void(FakeGeolocation&)>;

// Each test sets up the position fake, calls the facade once or more and then compares the result
// with what the fake counted and what the sink logged. The dialog is replaced by a small
// coroutine, so no QML is needed.
class TestLocationFacade : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Also held by the container through its override, so changes made by a test reach the facade
    // at once.
    std::shared_ptr<FakeGeolocation> m_geo;
    // How often the facade asked for the dialog to be shown.
    int m_prompts = 0;
    // What the replaced dialog answers: true stands for a member who opened the settings from it.
    bool m_settingsOpened = false;
    std::unique_ptr<ql::ProviderContainer> m_container;

    // Reads from the current container, so the overrides made in init() apply.
    std::shared_ptr<QlLocation> facade() { return m_container->read(qlLocationProvider); }

private slots:
    // The logger is set up once with a sink that lives as long as the test object; init() only
    // empties it between tests and data rows.
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }

    // Starts from a state in which a request succeeds: a position is set and no permission has to
    // be asked for. Each test or row then states only what differs.
    void init()
    {
        m_geo = std::make_shared<FakeGeolocation>();
        m_geo->setPosition(51.5, -0.1276);
        m_prompts = 0;
        m_settingsOpened = false;
        m_container = std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {
            ql::platform::geolocationPlatformProvider.overrideWithValue(m_geo),
            locationDialogPresenterProvider.overrideWithValue([this]() -> QCoro::Task<bool> {
                ++m_prompts;
                // Read when the prompt is shown, not when the container is built, so
                // manualPrompt() can still set it after init().
                co_return m_settingsOpened;
            }),
        });
        m_sink->clear();
    }

    // Each script alters the fake before the request. The other columns are the expected position,
    // the number of permission requests, the accuracies asked for in order, and the number of
    // warnings.
    void requestCurrentLatLong_data()
    {
        QTest::addColumn<Script>("script");
        QTest::addColumn<Position>("position");
        QTest::addColumn<int>("permissionRequests");
        QTest::addColumn<QList<LocationAccuracy>>("positionRequests");
        QTest::addColumn<int>("warnings");
        const Position here = ql::maps::QLLatLng(51.5, -0.1276);
        const QList<LocationAccuracy> high {LocationAccuracy::high};
        const QList<LocationAccuracy> both {LocationAccuracy::high, LocationAccuracy::low};
        QTest::newRow("high accuracy answers") << Script([](FakeGeolocation&) {}) << here << 0 << high << 0;
        QTest::newRow("services off: no permission request") << Script([](FakeGeolocation& g) { g.servicesEnabled = false; })
                                                             << Position() << 0 << QList<LocationAccuracy> {} << 0;
        // Unlike plain denial, this state leads to no permission request.
        QTest::newRow("denied forever: nothing requested")
            << Script([](FakeGeolocation& g) { g.permission = LocationPermission::deniedForever; }) << Position() << 0
            << QList<LocationAccuracy> {} << 0;
        // The single request changes the permission to whileInUse, after which the position is
        // asked for as usual.
        QTest::newRow("denied, then granted") << Script([](FakeGeolocation& g) {
            g.permission = LocationPermission::denied;
            g.permissionAfterRequest = LocationPermission::whileInUse;
        }) << here << 1 << high << 0;
        // permissionAfterRequest is left alone here, so the one request brings no grant and no
        // position is asked for.
        QTest::newRow("denied, and refused again")
            << Script([](FakeGeolocation& g) { g.permission = LocationPermission::denied; }) << Position() << 1
            << QList<LocationAccuracy> {} << 0;
        QTest::newRow("undetermined") << Script([](FakeGeolocation& g) { g.permission = LocationPermission::unableToDetermine; })
                                      << Position() << 0 << QList<LocationAccuracy> {} << 0;
        // The position stays set, so only the high accuracy request fails and the low one still
        // returns it.
        QTest::newRow("high times out, low answers with one warning")
            << Script([](FakeGeolocation& g) { g.highAccuracyTimesOut = true; }) << here << 0 << both << 1;
        // Without a current position both requests fail, each adding a warning, and the result
        // comes from lastKnown.
        QTest::newRow("both time out, the last known position") << Script([](FakeGeolocation& g) {
            g.position.reset();
            g.lastKnown = GeoPosition {48.1, 11.6, {}};
        }) << Position(ql::maps::QLLatLng(48.1, 11.6)) << 0 << both
                                                                << 2;
        // Here lastKnown is not set either, so nothing remains to fall back on.
        QTest::newRow("all fail: none") << Script([](FakeGeolocation& g) { g.position.reset(); }) << Position() << 0 << both << 2;
        // Each coordinate moves to the nearest limit: 91 becomes 90 and -181 becomes -180.
        // Wrapping the longitude round would have given 179 instead.
        QTest::newRow("out of range is clamped") << Script([](FakeGeolocation& g) { g.setPosition(91, -181); })
                                                 << Position(ql::maps::QLLatLng(90, -180)) << 0 << high << 0;
    }

    // Checks the result and also the path to it, because several rows give the same position or
    // none at all and differ only in the requests and warnings.
    void requestCurrentLatLong()
    {
        QFETCH(Script, script);
        QFETCH(Position, position);
        QFETCH(int, permissionRequests);
        QFETCH(QList<LocationAccuracy>, positionRequests);
        QFETCH(int, warnings);
        script(*m_geo);
        const Position got = run(facade()->requestCurrentLatLong());
        QCOMPARE(got, position);
        // The comparison above returns on a mismatch, so position is also set here. Comparing the
        // coordinates one by one shows which of them is off if they differ.
        if (got) {
            QCOMPARE(got->latitude(), position->latitude());
            QCOMPARE(got->longitude(), position->longitude());
        }
        QCOMPARE(m_geo->permissionRequests, permissionRequests);
        QCOMPARE(m_geo->positionRequests, positionRequests);
        // Both accuracies get the full five seconds each, so a request that falls back may take
        // about ten. The list is empty in rows that ask for no position.
        for (const auto limit : m_geo->timeLimits)
            QCOMPARE(limit, std::chrono::milliseconds(5000));
        // The total is checked as well as the texts below, so an additional warning also fails the
        // row.
        QCOMPARE(m_sink->linesAt(ql::LogLevel::Warning).size(), warnings);
        // A second request is made only after the high accuracy one has failed, which must be
        // logged once.
        if (positionRequests.size() == 2)
            QCOMPARE(m_sink->count(u"WARN [GeolocationProvider]  Failed to get current position with high accuracy, "
                                   "trying low accuracy."_s),
                     1);
        // The second warning belongs to rows where low accuracy failed too.
        if (warnings == 2)
            QCOMPARE(m_sink->count(u"WARN [QlLocation]  Failed to get device location when permission was granted, "
                                   "trying again."_s),
                     1);
    }

    // Either cause is enough: services off asks for the popup even with permission granted, and a
    // denial does so even with services on.
    void shouldPopupUserSetting_data()
    {
        QTest::addColumn<bool>("services");
        QTest::addColumn<LocationPermission>("permission");
        QTest::addColumn<bool>("popup");
        QTest::newRow("services off") << false << LocationPermission::whileInUse << true;
        QTest::newRow("denied") << true << LocationPermission::denied << true;
        QTest::newRow("denied forever") << true << LocationPermission::deniedForever << true;
        QTest::newRow("while in use") << true << LocationPermission::whileInUse << false;
    }

    void shouldPopupUserSetting()
    {
        QFETCH(bool, services);
        QFETCH(LocationPermission, permission);
        QFETCH(bool, popup);
        m_geo->servicesEnabled = services;
        m_geo->permission = permission;
        QCOMPARE(run(facade()->shouldPopupUserSetting()), popup);
        // The question must not itself ask the member for permission, even when it is denied.
        QCOMPARE(m_geo->permissionRequests, 0);
    }

    // Without a position the dialog is shown; only when the member opened the settings from it is one
    // more attempt made.
    void manualPrompt_data()
    {
        QTest::addColumn<bool>("settingsOpened");
        QTest::addColumn<int>("serviceChecks");
        QTest::newRow("settings opened: one more attempt") << true << 2;
        QTest::newRow("closed alone: none at once") << false << 1;
    }

    // Services stay off throughout, so both rows end without a position and differ only in the
    // number of attempts.
    void manualPrompt()
    {
        QFETCH(bool, settingsOpened);
        QFETCH(int, serviceChecks);
        m_geo->servicesEnabled = false;
        m_settingsOpened = settingsOpened;
        QCOMPARE(run(facade()->requestCurrentLatLongWithManualPermissionPrompt()), Position());
        // The second attempt also fails but must not show the dialog again.
        QCOMPARE(m_prompts, 1);
        QCOMPARE(m_geo->serviceChecks, serviceChecks);
    }

    // getLocation does not ask whether location services are on; the position is reverse-geocoded.
    void getLocationSkipsTheServicesCheck()
    {
        // The server has to run before the hosts object is built from it. Being declared later,
        // the hosts object is also destroyed first.
        ql::test::FakeApiServer server;
        QVERIFY(server.start() != 0);
        ql::test::ScopedHostsFile hosts(server);
        // A reply with nothing but a country component is enough for a location to be returned.
        server.on("GET", "/maps/api/geocode/json",
                  ql::test::Reply::json(200, "{\"results\":[{\"address_components\":[{\"long_name\":\"Italy\","
                                             "\"types\":[\"country\"]}]}]}"));
        m_geo->servicesEnabled = false;
        m_geo->setPosition(45, 7.5);
        const auto location = run(facade()->getLocation());
        QCOMPARE(m_geo->serviceChecks, 0);
        QVERIFY(location);
        QCOMPARE(location->country, std::optional<QString>(u"Italy"_s));
        // The whole number 45 is sent as 45.0 and the comma is percent-encoded. The comparison
        // stops before the key's value.
        QVERIFY(server.requests().first().rawTarget.startsWith("/maps/api/geocode/json?latlng=45.0%2C7.5&key="));
        m_geo->permission = LocationPermission::deniedForever;
        QCOMPARE(run(facade()->getLocation()), std::optional<ql::maps::QLLocation>());
        // Still the one request from the first call: without permission there is no position, so
        // nothing is sent for geocoding.
        QCOMPARE(server.requests().size(), 1);
    }

    // The state left by init() already gives a position, so the first attempt succeeds and the
    // presenter is never called.
    void manualPromptNotShownWithAPosition()
    {
        QCOMPARE(run(facade()->requestCurrentLatLongWithManualPermissionPrompt()), Position(ql::maps::QLLatLng(51.5, -0.1276)));
        QCOMPARE(m_prompts, 0);
    }
};

#include "tst_location_facade.moc"

} // namespace QL_FILE_SCOPE

// The dialog is replaced by a coroutine, so an event loop without a GUI is enough.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLocationFacade)
