// An alert in full and its incident against the fake member API: the rich-text page written to a
// private file of its own, strict UTF-8, the shared member per id; the incident's id, duration and
// launch texts; the attachment list's downloads, playing and opening; the shared audio clips.

#include "../rest_api/pipeline_fixture.h"
#include "alert_test_support.h"
#include "data/models/mappers/message_mapper.h"
#include "data/repositories/files_repository_impl.h"
#include "fake_clip_player.h"
#include "kernel/async/off_thread.h"
#include "kernel/json/json.h"
#include "kit/file_bytes.h"
#include "kit/patience.h"
#include "ql_logging/log.h"
#include "ql_ui_toolkit/url_launcher.h"
#include "ui/mobile/alert/components/alert_attachments.h"
#include "ui/mobile/alert/components/audio_clips.h"
#include "ui/mobile/alert/components/incident_detail.h"
#include "ui/mobile/alert/components/message_details.h"
#include "ui/mobile/alert/components/private_downloads.h"

#include <QFileInfo>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql::alerts;
using ql::test::FakeApiServer;
using ql::test::Reply;
using ql::test::kPrivateFile;
using ql::test::kPrivateFolder;
using ql::test::run;

namespace {

// Builds an alert with two HTML attachments, of which the one with the given id is named
// RTFEmail.html. The other comes first, so code that took the first HTML attachment would ask for
// the wrong id.
QByteArray richAlert(const QByteArray& id, const QByteArray& attachmentId)
{
    return "{\"id\":\"" + id
           + "\",\"title\":\"T\",\"attachments\":[{\"id\":\"other\",\"name\":\"x.html\","
             "\"metadata\":{\"contentType\":\"text/html\"}},{\"id\":\""
           + attachmentId
           + "\",\"name\":\"RTFEmail.html\","
             "\"metadata\":{\"contentType\":\"text/html\"}}]}";
}

// Stands in for the real opener: it notes each path and reports success, so a test can check what
// would have been opened without starting a program.
struct RecordingOpener {
    QStringList opened;
    bool open(const QString& path)
    {
        opened.append(path);
        return true;
    }
};

} // namespace

// Each test runs against its own server and container, made in init and dropped in cleanup. Most
// tests script the server's answers, load through the providers and then check state, files, log
// and request counts.
class TestAlertDetails : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        PrivateDownloads::resetForTest();
        // The server must be running before the fixture is built on it. The log is captured last,
        // so the sink starts with what the test itself causes.
        m_server = std::make_unique<FakeApiServer>();
        QVERIFY(m_server->start() != 0);
        m_fixture = std::make_unique<ql::test::PipelineFixture>(*m_server);
        m_sink = ql::test::captureLog();
    }

    void cleanup()
    {
        // The fixture was built on a reference to the server, so it has to go first.
        m_fixture.reset();
        m_server.reset();
    }

    void richAlertsGetPagesOfTheirOwn()
    {
        m_server->on("GET", "/api/v2/notifications/messages/m1", Reply::json(200, richAlert("m1", "a1")));
        m_server->on("GET", "/api/v2/notifications/messages/m2", Reply::json(200, richAlert("m2", "a2")));
        // The bytes C3 A9 are é in UTF-8; reading them as Latin-1 would give two characters and
        // fail the check on the page below.
        m_server->on("GET", "/api/v2/resources/attachments/a1", Reply {200, "<p>First \xc3\xa9</p>"});
        m_server->on("GET", "/api/v2/resources/attachments/a2", Reply {200, "<p>Second</p>"});

        const auto first = load(u"m1"_s);
        const auto second = load(u"m2"_s);
        QVERIFY(first && second);
        // The page is fetched once per load, although both the alert and its attachment list
        // mention it.
        QCOMPARE(requestCount("/api/v2/resources/attachments/a1"), 1);
        QVERIFY(first->richTextFile && second->richTextFile);
        // Both attachments have the same name, so a path built from the name alone would make the
        // second page overwrite the first.
        QVERIFY(*first->richTextFile != *second->richTextFile);
        const QString firstPage = QString::fromUtf8(ql::test::readFile(*first->richTextFile));
        QVERIFY2(firstPage.contains(u"<p>First é</p>"_s), qPrintable(firstPage));
        QVERIFY(!firstPage.contains(u"Second"_s));
        QVERIFY(QString::fromUtf8(ql::test::readFile(*second->richTextFile)).contains(u"<p>Second</p>"_s));
        // Privacy is checked at three levels: the file, the folder that holds it and the downloads
        // folder. An open folder would show the names even where the file itself is closed.
        QCOMPARE(QFile::permissions(*first->richTextFile), kPrivateFile);
        QCOMPARE(QFile::permissions(QFileInfo(*first->richTextFile).path()), kPrivateFolder);
        QCOMPARE(QFile::permissions(PrivateDownloads::folder()), kPrivateFolder);
        QVERIFY(first->richTextFile->startsWith(PrivateDownloads::folder() + u'/'));
    }

    void onlyTheAttachmentNamedRtfEmailIsRichText()
    {
        // The content type is HTML and the name is close, but not RTFEmail.html, so neither the
        // type nor a similar name is enough.
        m_server->on("GET", "/api/v2/notifications/messages/m3",
                     Reply::json(200, "{\"id\":\"m3\",\"attachments\":[{\"id\":\"h\",\"name\":\"RTF.html\","
                                      "\"metadata\":{\"contentType\":\"text/html\"}}]}"));
        const auto alert = load(u"m3"_s);
        QVERIFY(alert);
        QVERIFY(!alert->richTextFile);
        // The attachment must not even be requested; a page fetched and then dropped would also
        // leave richTextFile empty.
        QCOMPARE(requestCount("/api/v2/resources/attachments/h"), 0);
    }

    // A rich-text page that cannot be had (unreadable, refused, cut) leaves the alert with its own text and
    // no page; the load ends, and a later load that gets the page shows it.
    void failedRichTextLeavesTheAlert_data()
    {
        QTest::addColumn<int>("answer"); // 0: malformed UTF-8, 1: 503, 2: cut short
        // Tells whether the failure passes through the API exception handler. Malformed UTF-8
        // arrives in a successful reply and fails only at decoding, so it is logged by another
        // message.
        QTest::addColumn<bool>("handled");
        QTest::newRow("malformed UTF-8") << 0 << false;
        QTest::newRow("503") << 1 << true;
        QTest::newRow("cut short") << 2 << true;
    }

    void failedRichTextLeavesTheAlert()
    {
        QFETCH(int, answer);
        QFETCH(bool, handled);
        m_server->on("GET", "/api/v2/notifications/messages/m4", Reply::json(200, richAlert("m4", "r4")));
        const QByteArray page = "<p>Newsletter</p>";
        // FF and FE cannot occur in valid UTF-8, so a strict decoder must reject the page, where a
        // lenient one would put in replacement characters.
        const ql::test::Action failing = answer == 0   ? ql::test::Action(Reply {200, "ok \xff\xfe broken"})
                                         : answer == 1 ? ql::test::Action(Reply {503})
                                                       : ql::test::Action::cut(Reply {200, page + QByteArray(2000, ' ')}, 10);
        // The answers are used in order: the first request fails and the next gets the page, which
        // lets the second half of the test load again.
        m_server->on("GET", "/api/v2/resources/attachments/r4", {failing, Reply {200, page}});
        const auto alert = load(u"m4"_s);
        QVERIFY(alert);
        QCOMPARE(alert->title, std::optional<QString>(u"T"_s));
        QVERIFY(!alert->richTextFile);
        const MessageDetailsState state = m_fixture->container->read(messageDetailsProvider(u"m4"_s));
        // Both loading flags must be cleared on failure too, or the view would keep waiting. The
        // separate failure flag tells a page that failed from an alert that has none.
        QVERIFY(!state.loading);
        QVERIFY(!state.richTextLoading);
        QVERIFY(state.richTextFailed);
        // This checks both ways: the handler's message must be there for 503 and the cut reply,
        // and must be missing for the malformed page.
        QCOMPARE(m_sink->contains(u"API Exception Handler"_s), handled);
        if (!handled)
            QVERIFY(m_sink->contains(u"The rich text could not be prepared"_s));

        auto details = m_fixture->container->notifier(messageDetailsProvider(u"m4"_s));
        // Asks the same live notifier again, so the state left by the failure is the one that has
        // to recover.
        const auto again = run(details->getMessageDetail(u"m4"_s));
        QVERIFY(again && again->richTextFile);
        QVERIFY(QString::fromUtf8(ql::test::readFile(*again->richTextFile)).contains(u"<p>Newsletter</p>"_s));
        // The caller and the watchers get the same alert, and success clears the failure flag set
        // by the first load.
        QCOMPARE(details->state().alert, again);
        QVERIFY(!details->state().richTextFailed);
    }

    // A long page comes through the member-API client, the alert's details and its private file without a buffer
    // of it as large as `kOffThreadReadBytes` on the UI thread: the client reads the reply in small chunks and
    // the joining, decoding and writing happen on reply readers. The page arrives whole and in order.
    void longPageMakesNoLargeBufferOnTheUiThread_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("deflated"); // sent with "Content-Encoding: deflate", inflated by Qt as it is read
        // The smallest row has exactly the threshold's size. As the bound below is strict, even
        // one buffer holding that whole page would fail it.
        QTest::newRow("the off-thread size") << ql::kOffThreadReadBytes << false;
        QTest::newRow("3 MiB and an odd rest") << qsizetype(3 * 1024 * 1024 + 77) << false;
        QTest::newRow("3 MiB deflated") << qsizetype(3 * 1024 * 1024 + 77) << true;
        QTest::newRow("12 MiB") << qsizetype(12 * 1024 * 1024) << false;
    }

    void longPageMakesNoLargeBufferOnTheUiThread()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, deflated);
        const QByteArray line = "<p>A line of a long page</p>\n";
        const QByteArray end = "<p>The end \xc3\xa9</p>";
        // The page is whole lines, then spaces, then the end mark, to hit the size exactly. For
        // 3145805 bytes, with 29 bytes a line and 17 for the end, that is 108475 lines (3145775
        // bytes) and 13 spaces.
        QByteArray page = line.repeated((size - end.size()) / line.size());
        page += QByteArray(size - end.size() - page.size(), ' ') + end;
        QCOMPARE(page.size(), size);
        m_server->on("GET", "/api/v2/notifications/messages/m7", Reply::json(200, richAlert("m7", "r7")));
        // qCompress gives a zlib stream after four bytes of length: what "deflate" names.
        m_server->on("GET", "/api/v2/resources/attachments/r7",
                     deflated ? Reply {200, qCompress(page).mid(4), {{"Content-Encoding", "deflate"}}} : Reply {200, page});

        // The record is a maximum kept across the process, so it has to be cleared here, or an
        // earlier row or the setup could decide the result.
        ql::resetLargestBodyBufferOnAppThread();
        const auto alert = load(u"m7"_s);
        QVERIFY(alert && alert->richTextFile);
        // The page is looked for as one unbroken piece, so a lost, repeated or swapped chunk fails
        // even if the length is right.
        QVERIFY(ql::test::readFile(*alert->richTextFile).contains(page));
        QCOMPARE_LT(ql::largestBodyBufferOnAppThread(), ql::kOffThreadReadBytes);
        // The client's reads on the UI thread were noted: the bound above is not met by noting nothing.
        QCOMPARE_GT(ql::largestBodyBufferOnAppThread(), 0);
    }

    void failedReloadKeepsTheAlert()
    {
        // The first request succeeds and the reload gets a 500, so the state already holds an
        // alert when the failure comes.
        m_server->on("GET", "/api/v2/notifications/messages/m5",
                     {Reply::json(200, "{\"id\":\"m5\",\"title\":\"kept\"}"), Reply {500, "{}"}});
        const auto alert = load(u"m5"_s);
        QVERIFY(alert);
        auto details = m_fixture->container->notifier(messageDetailsProvider(u"m5"_s));
        // The failed reload returns null to its caller, while the state below still holds the
        // alert from before. Callers must not take the null to mean that the alert is gone.
        QVERIFY(!run(details->getMessageDetail(u"m5"_s)));
        QCOMPARE(details->state().alert, alert);
        QVERIFY(m_sink->contains(u"API Exception Handler"_s));
    }

    void oneMemberPerIdDisposedWhenUnwatched()
    {
        m_server->on("GET", "/api/v2/notifications/messages/m6", Reply::json(200, "{\"id\":\"m6\"}"));
        auto& container = *m_fixture->container;
        {
            // Two watchers of the same id share one provider member, so only one request may reach
            // the server. Both subscriptions end with this block, which disposes of the member.
            auto a = container.listen(messageDetailsProvider(u"m6"_s), [](const auto&, const auto&) {});
            auto b = container.listen(messageDetailsProvider(u"m6"_s), [](const auto&, const auto&) {});
            QL_TRY_VERIFY(container.read(messageDetailsProvider(u"m6"_s)).alert);
            QCOMPARE(requestCount("/api/v2/notifications/messages/m6"), 1);
        }
        // Unwatched: gone; the next watcher loads it again.
        auto c = container.listen(messageDetailsProvider(u"m6"_s), [](const auto&, const auto&) {});
        QL_TRY_VERIFY(container.read(messageDetailsProvider(u"m6"_s)).alert);
        // The count rises to 2 because the state was dropped with its last watcher; had it been
        // kept, the third watcher would have been served without a request.
        QCOMPARE(requestCount("/api/v2/notifications/messages/m6"), 2);
        // No id: no alert, no request.
        QCOMPARE(container.read(messageDetailsProvider(QString())), MessageDetailsState {});
    }

    void incidentIdIsCutAtItsPoint()
    {
        // The creation times are neither rising nor falling in the order sent, so neither the
        // server's order nor its plain reverse can pass for newest first.
        m_server->on("GET", "/api/v2/incidents/1234",
                     Reply::json(200, "{\"id\":1234,\"incidentStatus\":\"Closed\",\"incidentDuration\":93784,"
                                      "\"messages\":[{\"id\":\"a\",\"createdAt\":3000},{\"id\":\"b\",\"createdAt\":1000},"
                                      "{\"id\":\"c\",\"createdAt\":2000}]}"));
        // The id arrives as a floating-point number. Written out as "1234.0" it would ask for
        // another path, so the text must end before the point.
        const QString id = incidentIdText(ql::data::ValueNumber(ql::json::Number(1234.0)));
        QCOMPARE(id, u"1234"_s);
        auto& container = *m_fixture->container;
        // The subscription keeps the provider alive between the reads below; unwatched, it could
        // be dropped and loaded again.
        auto keep = container.listen(incidentDetailProvider(id), [](const auto&, const auto&) {});
        QL_TRY_VERIFY(container.read(incidentDetailProvider(id)).hasValue());
        QCOMPARE(m_server->requests().last().rawTarget, "/api/v2/incidents/1234"_ba);
        const auto incident = container.read(incidentDetailProvider(id)).value();
        // 93784 seconds are 86400 + 2 × 3600 + 3 × 60 + 4, hence 1d 2h 3m 4s.
        QCOMPARE(incidentDurationText(incident.incidentDuration), u" : 1d 2h 3m 4s"_s);
        QStringList newest;
        for (const auto& message : incidentMessagesNewestFirst(incident))
            newest.append(*message->id);
        // a, c and b were created at 3000, 2000 and 1000.
        QCOMPARE(newest, (QStringList {u"a"_s, u"c"_s, u"b"_s}));
        QCOMPARE(*incident.messages.first()->id, u"c"_s); // the entity keeps the server's order reversed
    }

    void durationTexts_data()
    {
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("a day and more") << std::optional<qint64>(93784) << u" : 1d 2h 3m 4s"_s;
        // The day part is left out when it is zero, but hours and minutes are shown even then.
        QTest::newRow("under a minute") << std::optional<qint64>(59) << u" : 0h 0m 59s"_s;
        // Days are the largest unit: 40 × 86400 seconds stay 40 days and do not turn into months.
        QTest::newRow("forty days") << std::optional<qint64>(40 * 86400) << u" : 40d 0h 0m 0s"_s;
        QTest::newRow("zero") << std::optional<qint64>(0) << u" : 0h 0m 0s"_s;
        // An absent duration leaves just the separator, so it can be told from a duration of zero.
        QTest::newRow("absent") << std::optional<qint64>() << u" :"_s;
    }

    void durationTexts()
    {
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(QString, text);
        QCOMPARE(incidentDurationText(seconds), text);
    }

    void launchText()
    {
        ql::data::IncidentDetailEntity empty;
        QCOMPARE(incidentLaunchText(empty), u" :"_s);
        // A QDateTime without a zone is in local time, and the expected text is local as well, so
        // the test does not depend on the zone of the machine.
        const qint64 at = QDateTime(QDate(2026, 3, 4), QTime(17, 5, 6)).toMSecsSinceEpoch();
        ql::data::IncidentDetailEntity incident;
        // The message is made from JSON through the model and the mapper, so createdAt takes the
        // same way as in a server reply.
        incident.messages.append(ql::data::toEntity(ql::data::MessageDetailModel::fromJson(
            ql::json::parse("{\"id\":\"x\",\"createdAt\":" + QByteArray::number(at) + "}"))));
        QCOMPARE(incidentLaunchText(incident), u" : 2026-03-04 • 17:05:06"_s);
    }

    void attachmentsDownloadPlayAndOpen()
    {
        m_server->on("GET", "/api/v2/resources/attachments/au", Reply {200, "MP3-BYTES"});
        m_server->on("GET", "/api/v2/resources/attachments/pdf", Reply {200, "%PDF-1.4\n"});
        m_server->on("GET", "/api/v2/resources/attachments/desk", Reply {200, "[Desktop Entry]\nExec=sh\n"});
        // The list is given pointers and references to the player and the opener, so they are
        // declared before it and destroyed after it.
        ql::test::FakeClipPlayer player;
        RecordingOpener opener;
        QList<QUrl> launched;
        AlertAttachments list(fetchAttachment(), &player, [&opener](const QString& path) { return opener.open(path); });
        // The name decides the way after the download: REPORT.MP3 goes to the player as bytes,
        // x.pdf is written to a file and handed to the opener.
        list.setAttachments({attachment(u"au"_s, u"REPORT.MP3"_s), attachment(u"pdf"_s, u"x.pdf"_s)});

        list.click(0);
        // The first click has started the download and blocked the list, so this one must neither
        // start a second request nor count as a stop.
        list.click(0); // quickly again: ignored
        QL_TRY_COMPARE(player.played, QList<QByteArray> {"MP3-BYTES"});
        QCOMPARE(requestCount("/api/v2/resources/attachments/au"), 1);
        QCOMPARE(list.playingIndex(), 0);
        // The playing item stops at once, even while clicks are ignored.
        list.click(0);
        QVERIFY(!player.isPlaying());
        // -1 means that no item is playing.
        QCOMPARE(list.playingIndex(), -1);

        // Clicks are ignored until the list is enabled again; without this wait the click on the
        // PDF could be lost and the test would time out.
        QL_TRY_VERIFY(list.enabled());
        list.click(1);
        QL_TRY_COMPARE(opener.opened.size(), 1);
        // The attachment's id is the owner folder, so equal names from different attachments do
        // not collide.
        QVERIFY(opener.opened.first().startsWith(PrivateDownloads::folder() + u"/pdf/"_s));
        QVERIFY(opener.opened.first().endsWith(u"/x.pdf"_s));
        QCOMPARE(ql::test::readFile(opener.opened.first()), "%PDF-1.4\n"_ba);
    }

    void desktopEntryIsNeverOpened()
    {
        m_server->on("GET", "/api/v2/resources/attachments/desk", Reply {200, "[Desktop Entry]\nExec=sh\n"});
        ql::test::RecordingLauncher launcher;
        // Here the real opener is used and only the launcher behind it is a recorder, so the whole
        // way from the click to the refusal is covered.
        PrivateFileOpener opener(&launcher);
        bool settled = false;
        AlertAttachments list(fetchAttachment(), nullptr, [&](const QString& path) {
            // A refusal starts nothing that could be waited for, so the callback itself notes that
            // it was reached. Without this the check for no launches could pass before the
            // download had ended.
            settled = true;
            return opener.open(path);
        });
        list.setAttachments({attachment(u"desk"_s, u"evil.desktop"_s)});
        list.click(0);
        QL_TRY_VERIFY(settled);
        QVERIFY(launcher.launched.isEmpty());
        QVERIFY(m_sink->contains(u"Not opening"_s));
    }

    void failedDownloadFreesTheListAtOnce()
    {
        m_server->on("GET", "/api/v2/resources/attachments/gone", Reply {404});
        ql::test::FakeClipPlayer player;
        AlertAttachments list(fetchAttachment(), &player, [](const QString&) { return true; });
        list.setAttachments({attachment(u"gone"_s, u"a.wav"_s)});
        list.click(0);
        // The list is blocked within the click itself, before any reply, so checking this first
        // shows that the later enabled state comes from the failure.
        QVERIFY(!list.enabled());
        QL_TRY_VERIFY(list.enabled());
        QVERIFY(player.played.isEmpty());
    }

    void finishedAttachmentClipCanPlayAgain()
    {
        m_server->on("GET", "/api/v2/resources/attachments/au", Reply {200, "WAV"});
        ql::test::FakeClipPlayer player;
        AlertAttachments list(fetchAttachment(), &player, [](const QString&) { return true; });
        list.setAttachments({attachment(u"au"_s, u"a.wav"_s)});
        list.click(0);
        QL_TRY_COMPARE(player.played.size(), 1);
        // Plays the part of the clip reaching its end by itself, with no click. The list must hear
        // of it from the player, or the next click would count as a stop.
        player.finish();
        QCOMPARE(list.playingIndex(), -1);
        // The end of the clip does not by itself show that clicks are taken again, so the test
        // waits before the second click.
        QL_TRY_VERIFY(list.enabled());
        list.click(0);
        QL_TRY_COMPARE(player.played.size(), 2);
    }

    // The rule the rows spell out: the part after the last dot, in any letter case, has to contain
    // a known audio word.
    void audioNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("audio");
        QTest::newRow("upper-case mp3") << u"REPORT.MP3"_s << true;
        QTest::newRow("m4a") << u"a.b.m4a"_s << true;
        // The extension "wave" only contains "wav", so a comparison for equality would miss it.
        QTest::newRow("wav inside the extension") << u"x.wave"_s << true;
        QTest::newRow("pdf") << u"x.pdf"_s << false;
        // Without a dot there is no extension, even if the whole name is an audio word.
        QTest::newRow("no dot") << u"mp3"_s << false;
        QTest::newRow("audio word before the dot") << u"wav.txt"_s << false;
    }

    void audioNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, audio);
        QCOMPARE(isAudioFileName(name), audio);
    }

    void audioClipsShareOnePlayer()
    {
        ql::test::FakeClipPlayer player;
        AudioClips clips(&player);
        // The key joins both parts with an underscore, so "m" and "1" give "m_1". Clips of one
        // message thus differ by their second part.
        const QString first = AudioClips::clipKey(u"m"_s, u"1"_s);
        const QString second = AudioClips::clipKey(u"m"_s, u"2"_s);
        QCOMPARE(first, u"m_1"_s);

        clips.click(first, "ONE");
        QVERIFY(clips.isPlaying(first));
        // A click on another clip switches at once; it does not merely stop the first and need a
        // second click.
        clips.click(second, "TWO"); // switches
        QVERIFY(!clips.isPlaying(first));
        QVERIFY(clips.isPlaying(second));
        QCOMPARE(player.played, (QList<QByteArray> {"ONE", "TWO"}));
        clips.click(second, "TWO"); // stops
        QVERIFY(!clips.isPlaying(second));
        QCOMPARE(clips.currentPlayingId(), QString());

        // Played to its end: one click plays it again.
        clips.click(first, "ONE");
        // After the clip has ended by itself the current id must be empty. If it stayed, the next
        // click on the same clip would be taken as a stop.
        player.finish();
        QCOMPARE(clips.currentPlayingId(), QString());
        clips.click(first, "ONE");
        QVERIFY(clips.isPlaying(first));
        // Five clicks, four plays: ONE, TWO, ONE and ONE again; the click that stopped the second
        // clip plays nothing.
        QCOMPARE(player.played.size(), 4);
    }

private:
    // Loads an alert as a view would: it watches the provider, waits until loading has ended and
    // returns the alert. Null means either that the wait ran out or that the load ended without an
    // alert.
    ql::data::MessageDetailEntityPtr load(const QString& id)
    {
        auto& container = *m_fixture->container;
        // The subscription is stored and not left local, because an unwatched member is disposed
        // of; tests read its state again after load has returned.
        m_keep.push_back(container.listen(messageDetailsProvider(id), [](const auto&, const auto&) {}));
        if (!QTest::qWaitFor([&] { return !container.read(messageDetailsProvider(id)).loading; }, ql::test::patienceMs()))
            return nullptr;
        return container.read(messageDetailsProvider(id)).alert;
    }

    // Counts requests whose undecoded target equals path exactly, so one with a query or another
    // encoding is not counted.
    int requestCount(const QByteArray& path) const
    {
        int n = 0;
        for (const auto& request : m_server->requests())
            n += request.rawTarget == path ? 1 : 0;
        return n;
    }

    // The lambda looks the repository up when it is called, not when it is made, so it may only
    // run while m_fixture exists.
    AlertAttachments::Fetch fetchAttachment()
    {
        return
            [this](QString id) { return m_fixture->container->read(ql::data::fileRepositoryProvider)->getAttachmentBytes(id); };
    }

    // The last field stays empty, so the choice between playing and opening has nothing but the
    // name to go by.
    static ql::data::AttachmentModel attachment(const QString& id, const QString& name)
    {
        return ql::data::AttachmentModel {id, name, std::nullopt};
    }

    // Declared before the fixture so that, without cleanup too, the fixture would be destroyed
    // first.
    std::unique_ptr<FakeApiServer> m_server;
    std::unique_ptr<ql::test::PipelineFixture> m_fixture;
    std::shared_ptr<ql::test::CaptureSink> m_sink;
    // Holds the subscriptions made by load, so that the state of the loaded alerts outlives that
    // call.
    std::vector<ql::Subscription> m_keep;
};

#include "tst_alert_details.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestAlertDetails)
