// The program's own plug-ins, through the providers' defaults as the program reads them: neither is loaded
// at start; the geolocation plug-in (over Qt Positioning) loads at the first position asked for, not when
// the service is merely held; the audio plug-in (over Qt Multimedia) loads when a page takes the player;
// each then works.

#include "core/audio/alert_tones.h"
#include "core/audio/audio_player.h"
#include "kernel/own_plugins.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "kit/task_outcome.h"
#include "platform/geolocation/geolocation.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

bool mapped(const QString& library)
{
    QFile maps(u"/proc/self/maps"_s);
    return maps.open(QIODevice::ReadOnly) && QString::fromUtf8(maps.readAll()).contains(u'/' + library);
}

} // namespace

class TestOwnPlugins : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt Positioning hides its system plug-ins (the NMEA one among them) from programs that QtTest
        // marks as running; this test replays through that plug-in as the program would.
        qunsetenv("QT_QTESTLIB_RUNNING");
        QVERIFY(!mapped(u"libQt6Multimedia.so"_s));
        QVERIFY(!mapped(u"libQt6Positioning.so"_s));
    }

    void aPositionLoadsTheGeolocationPlugin()
    {
        qputenv("QUILLORANE_NMEA_FILE", QByteArray(QL_SOURCE_DIR "/tests/location/data/london.nmea"));
        ql::ProviderContainer container;
        const auto geolocation = container.read(ql::platform::geolocationPlatformProvider);
        QVERIFY(!mapped(u"libql_geolocation_plugin.so"_s));
        QVERIFY(!mapped(u"libQt6Positioning.so"_s));
        const auto position = ql::test::run(geolocation->getCurrentPosition(ql::platform::LocationAccuracy::high, 5000ms));
        qunsetenv("QUILLORANE_NMEA_FILE");
        QCOMPARE(position.latitude, 51.5);
        QVERIFY(mapped(u"libql_geolocation_plugin.so"_s));
        QVERIFY(mapped(u"libQt6Positioning.so"_s));
        QVERIFY(ql::test::run(geolocation->isLocationServiceEnabled()));
    }

    // The alert page's player: the tone plays, or without a usable sound output fails with its warning;
    // either way it went through the plug-in.
    void aToneLoadsTheAudioPlugin()
    {
        ql::ProviderContainer container;
        const ql::Ref ref = container.read(ql::screenRefProvider);
        QVERIFY(!mapped(u"libQt6Multimedia.so"_s));
        const auto page = container.listen(ql::audio::audioPlayerProvider, [](const auto&, const auto&) {});
        const auto player = container.read(ql::audio::audioPlayerProvider);
        QVERIFY(mapped(u"libql_audio_plugin.so"_s));
        QVERIFY(mapped(u"libQt6Multimedia.so"_s));
        const auto outcome = ql::test::runToEnd(ql::audio::playPriorityTone(ref, player, u"Chord.wav"_s));
        QVERIFY(outcome->done);
    }

    // A plug-in that is not there gives none, and is warned about once.
    void aMissingPluginGivesNone()
    {
        QTest::ignoreMessage(QtWarningMsg, "Plug-in ql_no_such_plugin did not load: not found");
        QVERIFY(!ql::loadOwnPlugin(u"ql_no_such_plugin"_s));
        QTest::failOnWarning(QRegularExpression(u"ql_no_such_plugin"_s));
        QVERIFY(!ql::loadOwnPlugin(u"ql_no_such_plugin"_s));
    }
};

#include "tst_own_plugins.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestOwnPlugins)
