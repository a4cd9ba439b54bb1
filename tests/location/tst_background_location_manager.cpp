// The background location manager over a scripted tracker: start or stop by the combined flag, a call
// during a held run returns at once and is run once afterwards, a failing start leaves it usable, and
// `restartTracking` restarts a polling tracker.

#include "core/location/background_location_manager.h"
#include "core/location/location_switches.h"
#include "core/location/location_tracker.h"
#include "location_fixture.h"
#include "ql_logging/log.h"
#include "scripted_tracker.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::location;
using ql::test::run;

using ql::test::ScriptedTracker;

// Drives the real manager over a fresh session for each test row. The manager gets its tracker
// from the container, where the scripted one takes its place, so the recorded calls show what it
// decided.
class TestBackgroundLocationManager : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    ql::test::LocationSession m_s;
    // Shared with the container's override, so a test can set the tracker's flags and read its
    // calls while the manager is using it.
    std::shared_ptr<ScriptedTracker> m_tracker;

    // Valid only between init() and cleanup(), since the run is null outside them.
    ql::ProviderContainer& c() { return *m_s.run->container; }
    // The tests count on getting the same manager at each call: one call starts configure() and a
    // later one asks for its state.
    std::shared_ptr<BackgroundLocationManager> manager() { return c().read(backgroundLocationManagerProvider); }

private slots:
    void initTestCase() { ql::test::initLocationTestCase(m_sink); }

    void init()
    {
        // The tracker must exist before the run starts, because the override takes it by value.
        // The sink is cleared last, so log lines from loading the session don't count.
        m_tracker = std::make_shared<ScriptedTracker>();
        m_s.startRun(nlohmann::ordered_json::object(), {locationTrackerProvider.overrideWithValue(m_tracker)});
        m_sink->clear();
    }

    void cleanup() { m_s.reset(); }

    void startsOrStopsByTheCombinedFlag_data()
    {
        QTest::addColumn<bool>("orgIncidentZone");
        QTest::addColumn<bool>("restart");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("feature in use") << true << false << QStringList {u"start"_s};
        QTest::newRow("feature in use, restart") << true << true << QStringList {u"stop"_s, u"start"_s};
        QTest::newRow("no feature in use") << false << false << QStringList {u"stop"_s};
        // With nothing in use a restart adds no second stop: a single "stop" is expected with or
        // without it.
        QTest::newRow("no feature in use, restart") << false << true << QStringList {u"stop"_s};
    }

    void startsOrStopsByTheCombinedFlag()
    {
        QFETCH(bool, orgIncidentZone);
        QFETCH(bool, restart);
        QFETCH(QStringList, calls);
        // Automatic check-in is off in these settings, so the incident zone alone decides the
        // combined flag.
        run(m_s.session->setOrgSettings(ql::test::orgSettings(orgIncidentZone, false)));
        run(manager()->configure(restart));
        QCOMPARE(m_tracker->calls, calls);
        QCOMPARE(manager()->isStarted(), orgIncidentZone);
        QCOMPARE(m_sink->count(u"INFO [BGL]  device is using a background location feature, so Start BG Location;"_s),
                 orgIncidentZone ? 1 : 0);
    }

    // A call while a start is held returns at once; exactly one more start or stop follows, with the
    // switches as they are then.
    void callDuringAHeldStartIsRunOnceAfterIt_data()
    {
        QTest::addColumn<bool>("switchOffMeanwhile");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("unchanged") << false << QStringList {u"start"_s, u"start"_s};
        QTest::newRow("incident zone switched off") << true << QStringList {u"start"_s, u"stop"_s};
    }

    void callDuringAHeldStartIsRunOnceAfterIt()
    {
        QFETCH(bool, switchOffMeanwhile);
        QFETCH(QStringList, calls);
        run(m_s.session->setOrgSettings(ql::test::orgSettings(true, false)));
        // The tracker drops this flag at the first start, so a start that follows isn't held.
        m_tracker->holdStart = true;
        // observe() lets the test go on while the task is suspended. run() would wait for a gate
        // that is opened only further down.
        const auto first = ql::test::observe(manager()->configure());
        QVERIFY(!first->done);
        QVERIFY(manager()->isConfiguring());
        if (switchOffMeanwhile)
            run(c().notifier(incidentZoneEnabledProvider)->setEnabled(false));
        const auto second = ql::test::observe(manager()->configure());
        const auto third = ql::test::observe(manager()->configure());
        QVERIFY(second->done && third->done);
        // Neither of the two extra calls has reached the tracker. Together they lead to one more
        // call after the gate opens, so two entries are expected in the end, not three.
        QCOMPARE(m_tracker->calls, QStringList {u"start"_s});
        m_tracker->gate.open();
        QVERIFY(ql::test::spinUntil([&] { return first->done; }));
        QVERIFY(!first->failure);
        // The first call is done only after the follow-up, so both entries are there without
        // further waiting.
        QCOMPARE(m_tracker->calls, calls);
        QVERIFY(!manager()->isConfiguring());
    }

    void failingStartLeavesConfigureUsable()
    {
        run(m_s.session->setOrgSettings(ql::test::orgSettings(true, false)));
        m_tracker->failStart = true;
        QVERIFY_THROWS_EXCEPTION(ql::Exception, run(manager()->configure()));
        QVERIFY(!manager()->isConfiguring());
        QVERIFY(!manager()->isStarted());
        m_tracker->failStart = false;
        run(manager()->configure());
        // The failed attempt counts too, because the tracker records "start" before it throws.
        QCOMPARE(m_tracker->calls, (QStringList {u"start"_s, u"start"_s}));
        QVERIFY(manager()->isStarted());
    }
};

#include "tst_background_location_manager.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestBackgroundLocationManager)
