// Alert tones: the in-memory source's ranges, tone names looked up in the bundled table, and real
// playback of WAV and MP3 through the Qt Multimedia player (or its warning, never a hang).

#include "core/audio/alert_tones.h"
#include "core/audio/audio_player.h"
#include "core/audio/buffer_audio_source.h"
#include "core/audio/qt_audio_player.h"
#include "kernel/providers/provider_container.h"
#include "kernel/providers/screen_ref.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"

#include <QFile>
#include <QMediaPlayer>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::audio;

namespace {

// Checks tone playback from the bytes up: first the byte source and the device over it, then the
// choice of a tone with a fake player that records what it is handed, then the real media player.
// Expected bytes come from a counting pattern or from the files in the source tree, so a result is
// compared with an independent read. `init` empties the shared log sink first, because a tone that
// fails shows as a warning line there. Asynchronous attempts are run until their outcome is done
// before the player or the warnings are looked at.
QByteArray fileBytes(const QString& path)
{
    // A file that can't be opened gives an empty array, not a failure, so the playback test checks
    // for emptiness before it goes on.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Byte i holds i % 251, so a slice taken from the wrong place shows. The pattern doesn't repeat
// every 256 bytes: byte 0 is 0, byte 256 is 5.
QByteArray counting(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

} // namespace

class TestAlertTones : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test and each data row. The sink is cleared last, so lines
    // logged while the logger starts don't count as the row's warnings.
    void init()
    {
        ql::QLLogger::resetForTesting();
        ql::QLLogger::initialize({m_sink});
        m_sink->clear();
    }

    void rangesOfTheInMemorySource_data()
    {
        QTest::addColumn<qint64>("start"); // -1: absent
        QTest::addColumn<qint64>("end");
        QTest::addColumn<qint64>("contentLength");
        QTest::addColumn<qint64>("offset");
        // The end is exclusive: 100 to 200 is 200 - 100 = 100 bytes, the last of them byte 199.
        QTest::newRow("bytes 100 to 200 of 1000") << qint64(100) << qint64(200) << qint64(100) << qint64(100);
        QTest::newRow("no range: all") << qint64(-1) << qint64(-1) << qint64(1000) << qint64(0);
        QTest::newRow("from 900 to the end") << qint64(900) << qint64(-1) << qint64(100) << qint64(900);
        // A start equal to the length is still a valid range and gives no bytes.
        QTest::newRow("empty range at the end") << qint64(1000) << qint64(1000) << qint64(0) << qint64(1000);
    }

    void rangesOfTheInMemorySource()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        QFETCH(qint64, contentLength);
        QFETCH(qint64, offset);
        const BufferAudioSource source(counting(1000));
        // The table's -1 becomes an absent bound. An absent start means 0 and an absent end means
        // the length: from 900, 1000 - 900 = 100 bytes.
        const QByteArray answer =
            source.request(start < 0 ? std::nullopt : std::optional(start), end < 0 ? std::nullopt : std::optional(end));
        QCOMPARE(answer.size(), contentLength);
        // The length alone would let a slice of the right size from the wrong offset pass.
        QCOMPARE(answer, counting(1000).mid(offset, contentLength));
        QCOMPARE(source.length(), qint64(1000));
    }

    void rangesOutsideTheBytesAreRefused_data()
    {
        QTest::addColumn<qint64>("start");
        QTest::addColumn<qint64>("end");
        // One past the largest end allowed. The range is refused as a whole, not cut down to the
        // 100 bytes that exist.
        QTest::newRow("past the end") << qint64(900) << qint64(1001);
        QTest::newRow("negative start") << qint64(-5) << qint64(10);
        QTest::newRow("end before start") << qint64(200) << qint64(100);
    }

    void rangesOutsideTheBytesAreRefused()
    {
        QFETCH(qint64, start);
        QFETCH(qint64, end);
        // Both bounds are passed as present here, so -5 is a real negative start and not the
        // "absent" mark of the table above.
        QVERIFY_THROWS_EXCEPTION(ql::RangeError, BufferAudioSource(counting(1000)).request(start, end));
    }

    void theDeviceReadsThroughTheSource()
    {
        BufferAudioDevice device(std::make_shared<const BufferAudioSource>(counting(1000)));
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.size(), qint64(1000));
        QVERIFY(device.seek(990));
        // Only bytes 990 to 999 are left, so a request for 100 gives ten and leaves the device at
        // its end.
        QCOMPARE(device.read(100), counting(1000).mid(990));
        QVERIFY(device.atEnd());
    }

    void tonesComeFromTheBundledTable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("played"); // empty: nothing handed to the player
        QTest::addColumn<bool>("warned");
        // Each naming function turns "default" into a file of its own; a chosen name such as
        // Chord.wav passes through as it is.
        QTest::newRow("priority default") << priorityToneName(u"default"_s) << u"Bulletin.wav"_s << false;
        QTest::newRow("critical default") << criticalToneName(u"default"_s) << u"Alarm.wav"_s << false;
        QTest::newRow("a chosen tone") << priorityToneName(u"Chord.wav"_s) << u"Chord.wav"_s << false;
        QTest::newRow("a name with a blank") << u"Ethereal Bells.wav"_s << u"Ethereal Bells.wav"_s << false;
        // "None" is a choice, not a mistake: nothing is played and nothing is logged.
        QTest::newRow("None is silent") << u"None"_s << QString() << false;
        QTest::newRow("parent folder") << u"../x"_s << QString() << true;
        // Only the bare name counts; a path is refused even when it ends in a bundled tone.
        QTest::newRow("a path to a bundled tone") << u"assets/sounds/Chord.wav"_s << QString() << true;
        QTest::newRow("unknown name") << u"chime"_s << QString() << true;
        // "default" is resolved by the naming functions alone, so the word itself is as unknown to
        // playback as "chime".
        QTest::newRow("default itself is no file") << u"default"_s << QString() << true;
    }

    void tonesComeFromTheBundledTable()
    {
        QFETCH(QString, name);
        QFETCH(QString, played);
        QFETCH(bool, warned);
        ql::ProviderContainer container;
        auto player = std::make_shared<FakeAudioPlayer>();
        ql::test::run(playPriorityTone(container.read(ql::screenRefProvider), player, name));
        // Silence and refusal look the same to the player; the warning count below tells them
        // apart.
        if (played.isEmpty()) {
            QVERIFY(player->sources.isEmpty());
            QCOMPARE(player->plays, 0);
        } else {
            QCOMPARE(player->sources.size(), 1);
            QCOMPARE(player->sources.first(), fileBytes(QStringLiteral(QL_SOURCE_DIR "/App/core/audio/assets/sounds/") + played));
            QCOMPARE(player->plays, 1);
        }
        const QStringList warnings = m_sink->linesAt(ql::LogLevel::Warning);
        QCOMPARE(warnings.size(), warned ? 1 : 0);
        if (warned)
            QVERIFY2(warnings.first().contains(u"Error playing tone "_s), qPrintable(warnings.first()));
    }

    void aPlayerFailureIsOnlyAWarning()
    {
        ql::ProviderContainer container;
        auto player = std::make_shared<FakeAudioPlayer>();
        // Memo.wav is a bundled tone, so the single warning stems from the player and not from the
        // lookup.
        player->failing = true;
        ql::test::run(playPriorityTone(container.read(ql::screenRefProvider), player, u"Memo.wav"_s));
        QCOMPARE(player->plays, 0);
        QCOMPARE(m_sink->linesAt(ql::LogLevel::Warning).size(), 1);
    }

    // The real player takes WAV and MP3 from memory and plays; without a usable audio output the attempt
    // ends in the warning instead.
    void theMediaPlayerPlaysFromMemory_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("wav") << QStringLiteral(QL_SOURCE_DIR "/App/core/audio/assets/sounds/Bulletin.wav");
        QTest::newRow("mp3") << QStringLiteral(QL_TEST_DATA_DIR "/report.mp3");
    }

    void theMediaPlayerPlaysFromMemory()
    {
        QFETCH(QString, file);
        const QByteArray bytes = fileBytes(file);
        QVERIFY(!bytes.isEmpty());
        auto player = std::make_shared<QtAudioPlayer>();
        const auto outcome = ql::test::runToEnd(player->setAudioSource(std::make_shared<const BufferAudioSource>(bytes)));
        QVERIFY(outcome->done);
        // The attempt is done even when it failed; a machine that can't load the sound skips the
        // row.
        if (outcome->failure)
            QSKIP(qPrintable(u"no media back end here: "_s + outcome->failureText()));
        // The end of the sound reaches whoever follows it (the clips' player: its completion).
        int endsTold = 0;
        // Set before `play`, so that the end of even a very short sound is counted.
        player->onEnded([&endsTold] { ++endsTold; });
        player->play();
        // Waits for the end or an error, since without an audio output the end may never come.
        const bool ended = ql::test::spinUntil([&] {
            return player->mediaPlayer()->mediaStatus() == QMediaPlayer::EndOfMedia
                   || player->mediaPlayer()->error() != QMediaPlayer::NoError;
        });
        QVERIFY(ended);
        if (player->mediaPlayer()->error() != QMediaPlayer::NoError)
            QSKIP(qPrintable(u"no audio output here: "_s + player->mediaPlayer()->errorString()));
        QCOMPARE(endsTold, 1);
    }

    // Tones opened, opened again at once, or closed while the real player (without a usable audio
    // device) is still taking them: every attempt ends, at most with its warning, and signals the
    // player sends afterwards reach nothing that is gone.
    void quickOpeningsOfATone_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("road");
        // Two sounds by five roads make ten rows.
        const QStringList sounds {u"default"_s, u"Chord.wav"_s};
        for (const QString& sound : sounds) {
            QTest::newRow(qPrintable(u"open, "_s + sound)) << sound << u"open"_s;
            QTest::newRow(qPrintable(u"re-open at once, "_s + sound)) << sound << u"reopen"_s;
            QTest::newRow(qPrintable(u"re-open on the next turn, "_s + sound)) << sound << u"reopen-later"_s;
            QTest::newRow(qPrintable(u"page closed while loading, "_s + sound)) << sound << u"close"_s;
            QTest::newRow(qPrintable(u"player destroyed while loading, "_s + sound)) << sound << u"destroy"_s;
        }
    }

    void quickOpeningsOfATone()
    {
        QFETCH(QString, sound);
        QFETCH(QString, road);
        ql::ProviderContainer container;
        const ql::Ref ref = container.read(ql::screenRefProvider);
        const QString tone = criticalToneName(sound);
        QList<std::shared_ptr<ql::test::Outcome<void>>> outcomes;
        if (road == u"destroy"_s) {
            auto player = std::make_unique<QtAudioPlayer>();
            // The tone's bytes are fetched directly here, since this road drives the player
            // without `playPriorityTone`.
            const QByteArray bytes = ref.read(rootBundleProvider)->load(toneAssetKey(tone));
            outcomes.append(ql::test::observe(player->setAudioSource(std::make_shared<const BufferAudioSource>(bytes))));
            // This pointer is the player's only owner, so the player is destroyed here, before the
            // outcome of its load has been waited for.
            player.reset();
        } else {
            // The page's player, as the emergency page holds it: released when the page goes.
            auto page =
                std::make_unique<ql::Subscription>(container.listen(audioPlayerProvider, [](const auto&, const auto&) {}));
            const auto player = container.read(audioPlayerProvider);
            outcomes.append(ql::test::observe(playPriorityTone(ref, player, tone)));
            if (road == u"reopen"_s) {
                // No event is processed between the two calls, so the second meets the first just
                // as it was left.
                outcomes.append(ql::test::observe(playPriorityTone(ref, player, tone)));
            } else if (road == u"reopen-later"_s) {
                // One turn of the event loop lets the first attempt move on before the second
                // begins.
                QCoreApplication::processEvents();
                outcomes.append(ql::test::observe(playPriorityTone(ref, player, tone)));
            } else if (road == u"close"_s) {
                page.reset();
            }
        }
        // Only `done` is asked for: an interrupted attempt may fail, but it has to end.
        for (const auto& outcome : std::as_const(outcomes))
            QVERIFY(ql::test::spinUntil([&] { return outcome->done; }));
        // Let the back end deliver what it still has queued, through one more full load.
        {
            QtAudioPlayer after;
            const QByteArray bytes = ref.read(rootBundleProvider)->load(toneAssetKey(u"Memo.wav"_s));
            QVERIFY(ql::test::runToEnd(after.setAudioSource(std::make_shared<const BufferAudioSource>(bytes)))->done);
        }
        // Events still posted are delivered before the sink is read, so a late warning is judged
        // too.
        QCoreApplication::sendPostedEvents();
        // No warning at all is fine; a warning about anything but the tone fails the row.
        for (const QString& warning : m_sink->linesAt(ql::LogLevel::Warning))
            QVERIFY2(warning.contains(u"Error playing tone "_s), qPrintable(warning));
    }

private:
    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
};

#include "tst_alert_tones.moc"

} // namespace QL_FILE_SCOPE

// No window is opened, so a core application is enough; it supplies the event loop the player and
// the tasks need.
QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAlertTones)
