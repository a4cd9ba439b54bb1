// The Linux geolocation over Qt Positioning: the NMEA replay of test builds gives the file's position,
// no source means services off, and a source's access error means denied forever.

#include "kernel/errors.h"
#include "kit/task_outcome.h"
#include "platform/geolocation/qt_geolocation.h"

#include <QGeoPositionInfoSource>
#include <QTest>
#include <QTimer>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::platform;
using ql::test::run;
using namespace std::chrono_literals;

namespace {

/// A source that answers every request with an error, from the event loop.
class RefusingSource final : public QGeoPositionInfoSource {
public:
    explicit RefusingSource(Error error) : QGeoPositionInfoSource(nullptr), m_error(error) {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return m_error; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override
    {
        QTimer::singleShot(0, this, [this] { emit errorOccurred(m_error); });
    }

private:
    Error m_error;
};

/// A source that never answers (as some plug-ins do).
class SilentSource final : public QGeoPositionInfoSource {
public:
    SilentSource() : QGeoPositionInfoSource(nullptr) {}
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return AllPositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override {}
};

} // namespace

class TestGeolocation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Positioning hides its system plug-ins (the NMEA one among them) from programs that QtTest
        // marks as running; this test replays through that plug-in as the program would.
        qunsetenv("QT_QTESTLIB_RUNNING");
    }

    void nmeaReplayGivesTheFilesPosition()
    {
        qputenv("QUILLORANE_NMEA_FILE", QByteArray(QL_TEST_DATA_DIR "/london.nmea"));
        QtGeolocation geolocation;
        qunsetenv("QUILLORANE_NMEA_FILE");
        QVERIFY(run(geolocation.isLocationServiceEnabled()));
        QCOMPARE(run(geolocation.checkPermission()), LocationPermission::whileInUse);
        const GeoPosition position = run(geolocation.getCurrentPosition(LocationAccuracy::high, 5000ms));
        QCOMPARE(position.latitude, 51.5);
        QVERIFY(qAbs(position.longitude - -0.1276) < 1e-9);
        const auto last = run(geolocation.getLastKnownPosition());
        QVERIFY(last);
        QCOMPARE(last->latitude, 51.5);
    }

    void noSourceMeansServicesOff()
    {
        QtGeolocation geolocation([]() -> QGeoPositionInfoSource* { return nullptr; });
        QVERIFY(!run(geolocation.isLocationServiceEnabled()));
        QVERIFY_THROWS_EXCEPTION(ql::Exception, run(geolocation.getCurrentPosition(LocationAccuracy::low, 5000ms)));
        QVERIFY(!run(geolocation.getLastKnownPosition()));
    }

    void accessErrorMeansDeniedForever_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<LocationPermission>("after");
        QTest::newRow("access error") << int(QGeoPositionInfoSource::AccessError) << LocationPermission::deniedForever;
        QTest::newRow("closed") << int(QGeoPositionInfoSource::ClosedError) << LocationPermission::whileInUse;
    }

    void accessErrorMeansDeniedForever()
    {
        QFETCH(int, error);
        QFETCH(LocationPermission, after);
        QtGeolocation geolocation([error] { return new RefusingSource(QGeoPositionInfoSource::Error(error)); });
        QCOMPARE(run(geolocation.checkPermission()), LocationPermission::whileInUse);
        QVERIFY_THROWS_EXCEPTION(ql::Exception, run(geolocation.getCurrentPosition(LocationAccuracy::high, 5000ms)));
        QCOMPARE(run(geolocation.checkPermission()), after);
        QCOMPARE(run(geolocation.requestPermission()), after);
    }

    // Our own timer ends a request the plug-in never answers.
    void silentSourceTimesOut()
    {
        QtGeolocation geolocation([] { return new SilentSource; });
        QVERIFY_THROWS_EXCEPTION(ql::TimeoutException, run(geolocation.getCurrentPosition(LocationAccuracy::high, 1ms)));
    }

    void timeOutIsATimeoutFailure()
    {
        QtGeolocation geolocation([] { return new RefusingSource(QGeoPositionInfoSource::UpdateTimeoutError); });
        QVERIFY_THROWS_EXCEPTION(ql::TimeoutException, run(geolocation.getCurrentPosition(LocationAccuracy::high, 5000ms)));
    }
};

#include "tst_geolocation.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestGeolocation)
