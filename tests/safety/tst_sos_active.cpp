// The SOS state and its panic requests against the fake member API: the panic body, automatic
// check-in, the video session over the bridge's channels (a scripted native side and the Linux one),
// the home page's reactions driving a whole SOS, retries of a panic that never reached the server, and
// one panic per press.

#include "safety_fixture.h"
#include "video_native_fake.h"

#include "core/location/background_location_manager.h"
#include "core/location/location_switches.h"
#include "core/services/service_hooks.h"
#include "kit/capture_sink.h"
#include "kit/patience.h"
#include "ql_localization/localization.h"
#include "ql_logging/ql_logger.h"
#include "ql_platform_channels/plugin_registry.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "ql_video_bridge/plugin.h"
#include "startup/desktop_overrides.h"
#include "ui/desktop/desktop_manager.h"
#include "ui/mobile/home/countdown_reactions.h"
#include "ui/mobile/safety/sos_page_state.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::platform_plugins::ConnectionState;
using ql::test::FakeVideoNative;
using ql::test::Reply;
using ql::test::SafetyRun;

namespace {

const QByteArray kPanicReply = "{\"panicId\":42,\"sessionId\":\"s1\",\"token\":\"tok-secret-1\",\"appKey\":\"key-secret-1\"}";

ql::rest::QLCustomButton sosButton(const QStringList& actions = {}, qint64 id = 7)
{
    return ql::test::safetyButton(id, u"SOS"_s, u"SOS"_s, actions);
}

ql::rest::QLCustomButton videoButton()
{
    return sosButton({u"recordVideoAudio"_s});
}

} // namespace

class TestSosActive : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

    QStringList linesWith(const QString& text) const
    {
        QStringList found;
        for (const QString& line : m_sink->lines())
            if (line.contains(text))
                found << line;
        return found;
    }

    static void panicAnswers(SafetyRun& run, Reply reply = Reply::json(200, kPanicReply))
    {
        run.server.on("POST", "/api/v2/contacts/panics", reply);
        run.server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-5\"}"));
        run.server.on(
            "PUT", "/api/v2/contacts/panics/42",
            QList<ql::test::Action> {Reply::json(200, "{\"sessionId\":\"s1\",\"state\":\"STARTED\",\"archiveId\":\"a1\"}"),
                                     Reply::json(200, "{\"sessionId\":null,\"state\":\"STOPPED\",\"archiveId\":\"a1\"}")});
    }

private slots:
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }
    void init() { m_sink->clear(); }

    void panicBody_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("phoneNumber");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<QVariant>("journey");
        QTest::addColumn<QByteArray>("body");
        const QVariant none;
        QTest::newRow("plain")
            << QStringList {} << u"5550100"_s << u"44"_s << false << true << none
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":null,\"archive\":false,\"fakeGis\":false,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"\"}");
        QTest::newRow("callback number with prefix 44")
            << QStringList {u"sendPhoneNumber"_s} << u"5550100"_s << u"44"_s << false << true << none
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":null,\"archive\":false,\"fakeGis\":false,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"+445550100\"}");
        QTest::newRow("callback number without country")
            << QStringList {u"sendPhoneNumber"_s} << u"5550100"_s << QString() << false << true << none
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":null,\"archive\":false,\"fakeGis\":false,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"+15550100\"}");
        QTest::newRow("no callback number set")
            << QStringList {u"sendPhoneNumber"_s} << QString() << u"44"_s << false << true << none
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":null,\"archive\":false,\"fakeGis\":false,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"\"}");
        QTest::newRow("journey, video")
            << QStringList {} << QString() << QString() << true << true << QVariant(77)
            << QByteArray(
                   "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":77,\"archive\":true,\"fakeGis\":false,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"\"}");
        // 0, 0 would place the member in the Gulf of Guinea: the server is told the position is not real.
        QTest::newRow("no position")
            << QStringList {} << QString() << QString() << false << false << none
            << QByteArray(
                   "{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":7,\"buttonName\":\"SOS\",\"escortlineId\":null,\"archive\":false,\"fakeGis\":true,\"title\":\"\",\"message\":\"\",\"phoneNumber\":\"\"}");
    }
    void panicBody()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, phoneNumber);
        QFETCH(QString, prefix);
        QFETCH(bool, video);
        QFETCH(bool, hasPosition);
        QFETCH(QVariant, journey);
        QFETCH(QByteArray, body);
        SafetyRun run;
        panicAnswers(run);
        if (!hasPosition)
            run.geolocation->position.reset();
        ql::test::run(run.session->setSafetyPhoneNumber(phoneNumber.isEmpty() ? std::nullopt : std::optional(phoneNumber)));
        if (!prefix.isEmpty())
            ql::test::run(run.session->setSafetyPhoneCountry(ql::CountryModel {u"United Kingdom"_s, u"UK"_s, u"GB"_s, prefix}));
        const auto panics = run.container().notifier(ql::safety::createPanicNotifierProvider);
        const std::optional<qint64> journeyId = journey.isValid() ? std::optional<qint64>(journey.toLongLong()) : std::nullopt;
        const auto created = ql::test::run(panics->createSOSPanic(sosButton(actions), video, journeyId));
        QVERIFY(created.has_value());
        QCOMPARE(created->panicId, std::optional<qint64>(42));
        const auto posts = run.requestsTo("POST", ql::test::kPanicPath);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().body, body);
        QVERIFY(posts.first().header("Authorization").startsWith("token "));
        QVERIFY(panics->state()->hasValue());
        // The secrets of the panic record are masked in its text form and in every log line.
        QVERIFY(!panics->state()->value().toString().contains(u"tok-secret-1"_s));
        QVERIFY(linesWith(u"tok-secret-1"_s).isEmpty());
    }

    void withoutVideo_data()
    {
        QTest::addColumn<bool>("orgAllows");
        QTest::addColumn<bool>("alreadyOn");
        QTest::addColumn<QStringList>("bglLines");
        QTest::newRow("organisation allows")
            << true << false
            << QStringList {u"DEBUG [BGL]  appResumedtrue ;org allows AutoCheckIn, enabling and trying to start"_s,
                            u"DEBUG [BGL]  LocationAlwaysAllowed"_s};
        QTest::newRow("already on") << true << true
                                    << QStringList {u"DEBUG [BGL]  auto-check in already turned on, exiting enableAutoCheckIn"_s};
        QTest::newRow("organisation does not allow") << false << false << QStringList {};
    }
    void withoutVideo()
    {
        QFETCH(bool, orgAllows);
        QFETCH(bool, alreadyOn);
        QFETCH(QStringList, bglLines);
        SafetyRun run;
        panicAnswers(run);
        run.setOrgSettings(ql::test::safetyOrgSettings({sosButton()}, orgAllows));
        if (alreadyOn)
            ql::test::run(run.container().notifier(ql::location::autoCheckinEnabledProvider)->setEnabled(true));
        run.listenToSos();
        const auto sos = run.sos();
        auto outcome = ql::test::observe(sos->startSOS(std::nullopt, sosButton()));
        QL_TRY_VERIFY(outcome->done);
        QVERIFY2(!outcome->failure, qPrintable(outcome->failureText()));
        // 4, then 0 as soon as automatic check-in was handled, before the short countdown ran out.
        QCOMPARE(run.counts, (QList<int> {4, 0}));
        QCOMPARE(run.container().read(ql::location::autoCheckinEnabledProvider), orgAllows);
        QStringList bgl;
        for (const QString& line : linesWith(u"[BGL]"_s))
            if (!line.contains(u"appstate"_s)
                && (line.contains(u"AutoCheckIn"_s) || line.contains(u"LocationAlways"_s) || line.contains(u"auto-check in"_s)))
                bgl << line;
        QCOMPARE(bgl, bglLines);
        QCOMPARE(linesWith(u"DEBUG [sos]  recordVideoAudio=false; isIosBackground=false"_s).size(), 1);
        // Once per SOS: a second call changes nothing and logs nothing.
        ql::test::run(sos->enableAutoCheckIn());
        QCOMPARE(linesWith(u"org allows AutoCheckIn"_s).size(), orgAllows && !alreadyOn ? 1 : 0);
        if (orgAllows && !alreadyOn) {
            // The tracker was started again in check-in mode: its first poll is an automatic check-in.
            QVERIFY(run.container().read(ql::location::backgroundLocationManagerProvider)->isStarted());
            QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), 1);
            QVERIFY(run.requestsTo("POST", ql::test::kCheckInPath).first().body.contains("\"buttonId\":-1"));
        }
        // The running flag goes at the next tick.
        QVERIFY(sos->running());
        run.seconds(1);
        QVERIFY(!sos->running());
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
    }

    /// A whole SOS with video through the home page's reactions and a scripted native side.
    void videoThroughHomeReactions()
    {
        SafetyRun run;
        panicAnswers(run);
        FakeVideoNative native(run.messenger);
        run.setOrgSettings(ql::test::safetyOrgSettings({videoButton()}, true));
        ql::test::run(run.router->go(u"/home"_s));
        ql::test::run(run.router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(videoButton())}}));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        const auto sos = run.sos();
        ql::spawn(sos->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(sos->state(), 125);
        QL_TRY_COMPARE(native.configs.size(), 1);
        QCOMPARE(native.configs.first(),
                 std::optional(ql::platform_plugins::OpenTokConfig {u"key-secret-1"_s, u"s1"_s, u"tok-secret-1"_s}));
        QCOMPARE(sos->panicId(), std::optional<qint64>(42));

        native.report({ConnectionState::loggedIn, std::nullopt});
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
        QCOMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).first().body,
                 QByteArray("{\"archiveId\":null,\"sessionId\":\"s1\",\"operation\":\"START\"}"));
        QL_TRY_COMPARE(sos->archiveId(), std::optional(u"a1"_s));
        QL_TRY_VERIFY(run.container().read(ql::location::autoCheckinEnabledProvider));

        run.seconds(6);
        QCOMPARE(sos->state(), 119);
        QL_TRY_COMPARE(run.stack(), QStringList {u"/home"_s});
        run.seconds(119);
        QCOMPARE(sos->state(), 0);
        QVERIFY(!sos->running());
        // Half a second after 0 the SOS stops: the session ends, the native side logs out, -5, "STOP".
        run.run->clock.advance(500ms);
        QL_TRY_COMPARE(native.ends, 1);
        QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kVideoLoggedOut);
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 2);
        QCOMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).last().body,
                 QByteArray("{\"archiveId\":\"a1\",\"sessionId\":null,\"operation\":\"STOP\"}"));
        QCOMPARE(run.counts.first(), 125);
        QVERIFY(run.counts.indexOf(119) < run.counts.indexOf(0));
        QCOMPARE(run.counts.last(), ql::safety::SosActive::kVideoLoggedOut);
        QCOMPARE(sos->panicId(), std::optional<qint64>(42)); // kept for "STOP"
        QVERIFY(run.uncaught.isEmpty());
        QVERIFY(linesWith(u"tok-secret-1"_s).isEmpty());
        QVERIFY(linesWith(u"key-secret-1"_s).isEmpty());
    }

    /// A report may come before the start is answered; it reaches this session's callbacks.
    void reportBeforeStartReply()
    {
        SafetyRun run;
        panicAnswers(run);
        FakeVideoNative native(run.messenger);
        native.holdStart = true;
        run.listenToSos();
        const auto sos = run.sos();
        ql::spawn(sos->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(native.configs.size(), 1);
        native.report({ConnectionState::loggedIn, std::nullopt});
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
        native.heldStart(FakeVideoNative::success());
        run.settle();
        QVERIFY(run.uncaught.isEmpty());
    }

    void malformedReports_data()
    {
        using ql::channels::CustomEncodableValue;
        using ql::channels::EncodableList;
        using ql::channels::EncodableValue;
        QTest::addColumn<QByteArray>("bytes");
        auto record = [](EncodableList members, quint8 type = 128) {
            return EncodableValue(CustomEncodableValue {type, std::make_shared<const EncodableValue>(std::move(members))});
        };
        auto message = [](EncodableList list) {
            return ql::platform_plugins::OpenTokCodec::encode(EncodableValue(std::move(list)));
        };
        QTest::newRow("empty list") << message({});
        QTest::newRow("plain list, not a record")
            << message({EncodableValue(EncodableList {EncodableValue(1), EncodableValue()})});
        QTest::newRow("null record") << message({EncodableValue()});
        QTest::newRow("one member") << message({record({EncodableValue(1)})});
        QTest::newRow("three members") << message({record({EncodableValue(1), EncodableValue(), EncodableValue()})});
        QTest::newRow("state missing") << message({record({EncodableValue(), EncodableValue()})});
        QTest::newRow("state as text") << message({record({EncodableValue(u"1"_s), EncodableValue()})});
        QTest::newRow("unknown state") << message({record({EncodableValue(9), EncodableValue()})});
        QTest::newRow("description not text") << message({record({EncodableValue(1), EncodableValue(5)})});
        QTest::newRow("record of another code") << message({record({EncodableValue(1), EncodableValue()}, 129)});
        QTest::newRow("record holding a map") << message(
            {EncodableValue(CustomEncodableValue {128, std::make_shared<const EncodableValue>(ql::channels::EncodableMap {})})});
        QTest::newRow("not a list") << ql::platform_plugins::OpenTokCodec::encode(EncodableValue(1));
        QTest::newRow("cut short") << QByteArray("\x0c\x01\x80\x0c\x02\x03", 6);
    }
    void malformedReports()
    {
        QFETCH(QByteArray, bytes);
        SafetyRun run;
        panicAnswers(run);
        FakeVideoNative native(run.messenger);
        run.listenToSos();
        ql::spawn(run.sos()->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(native.configs.size(), 1);
        native.sendRaw(bytes);
        QL_TRY_COMPARE(native.reportReplies.size(), 1);
        QVERIFY(native.reportReplies.first().isEmpty()); // refused: no answer
        // A good report after it is still taken.
        native.report({ConnectionState::loggedIn, std::nullopt});
        QL_TRY_COMPARE(native.reportReplies.size(), 2);
        QVERIFY(!native.reportReplies.last().isEmpty());
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
    }

    /// The Linux native side on the real messenger: every SOS with video reaches the error path (automatic
    /// check-in, the "sos-active-provider" error, the uncaught handler) and ends with "STOP".
    void linuxNativeSideTwice()
    {
        SafetyRun run;
        panicAnswers(run);
        run.server.on("PUT", "/api/v2/contacts/panics/42",
                      Reply::json(200, "{\"sessionId\":null,\"state\":\"STOPPED\",\"archiveId\":null}"));
        ql::channels::PluginRegistry registry(&run.messenger);
        ql::plugins::VideoBridgePlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::videoBridgePluginClassName()));
        run.setOrgSettings(ql::test::safetyOrgSettings({videoButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        const auto sos = run.sos();
        for (int round = 1; round <= 2; ++round) {
            ql::spawn(sos->startSOS(std::nullopt, videoButton()));
            QL_TRY_COMPARE(run.uncaught.size(), round);
            QVERIFY2(run.uncaught.last().contains(u"video streaming is not available on this system"_s),
                     qPrintable(run.uncaught.last()));
            QCOMPARE(
                linesWith(u"ERROR [sos-active-provider]  Exception: video streaming is not available on this system"_s).size(),
                round);
            QVERIFY(run.container().read(ql::location::autoCheckinEnabledProvider));
            run.seconds(125);
            run.run->clock.advance(500ms);
            QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kVideoLoggedOut);
            QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), round);
            QCOMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).last().body,
                     QByteArray("{\"archiveId\":null,\"sessionId\":null,\"operation\":\"STOP\"}"));
        }
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 2);

        // An SOS without video afterwards ends no earlier session: no logout report, no second "STOP".
        ql::spawn(sos->startSOS(std::nullopt, sosButton()));
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 3);
        QL_TRY_COMPARE(sos->state(), 0);
        run.run->clock.advance(500ms);
        run.seconds(2);
        QCOMPARE(sos->state(), 0);
        QCOMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 2);
    }

    /// A panic that never reached the server is sent again; an answer is never sent again.
    void panicFailures_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("posts");
        QTest::addColumn<bool>("created");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("refused twice at connection, then accepted") << 2 << 200 << 1 << true << QStringList {};
        QTest::newRow("500: one request and the toast")
            << 0 << 500 << 1 << false << QStringList {ql::Localization::current().genericErrorText()};
        QTest::newRow("400 with a known code: its own toast")
            << 0 << 400 << 1 << false << QStringList {u"Safety is disabled; check with your administrator."_s};
    }
    void panicFailures()
    {
        QFETCH(int, refusals);
        QFETCH(int, status);
        QFETCH(int, posts);
        QFETCH(bool, created);
        QFETCH(QStringList, toasts);
        SafetyRun run;
        if (status == 400)
            panicAnswers(run, Reply::json(400, "{\"error\":{\"code\":11301,\"message\":\"Safety disabled\"}}"));
        else if (status == 500)
            panicAnswers(run, Reply::json(500, "{\"message\":\"boom\"}"));
        else
            panicAnswers(run);
        run.listenToSos();
        const quint16 port = run.server.port();
        if (refusals > 0)
            run.server.stop();
        const auto panics = run.container().notifier(ql::safety::createPanicNotifierProvider);
        auto outcome = ql::test::observe(panics->createSOSPanic(sosButton(), false, std::nullopt));
        for (int refused = 0; refused < refusals; ++refused) {
            QL_TRY_VERIFY(run.run->clock.pendingSleepers() > 1); // waiting to try again (and the give-up time)
            QVERIFY(panics->isLoading());
            if (refused + 1 == refusals)
                QCOMPARE(run.server.start(port), port);
            run.run->clock.advance(1s);
        }
        QL_TRY_VERIFY(outcome->done);
        QCOMPARE(outcome->value->has_value(), created);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), posts);
        QCOMPARE(panics->state()->hasValue(), created);
        QCOMPARE(panics->state()->hasError(), !created);
        QL_TRY_COMPARE(run.toasts, toasts);
    }

    /// A panic the server refuses (an answer or a time-out) ends the SOS at once: it is never shown as
    /// running, no countdown runs, the member is told, and the next start sends a new panic. Through
    /// the home page's reactions, which must not take the failure for an ended SOS.
    void refusedPanicEndsTheSos_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("video");
        QTest::addColumn<QString>("toast");
        const QString generic = ql::Localization::current().genericErrorText();
        QTest::newRow("500, with video") << 500 << QByteArray("{\"message\":\"boom\"}") << true << generic;
        QTest::newRow("500, without video") << 500 << QByteArray("{}") << false << generic;
        QTest::newRow("400 with a known code") << 400 << QByteArray("{\"error\":{\"code\":11301}}") << true
                                               << u"Safety is disabled; check with your administrator."_s;
        QTest::newRow("400 without a code") << 400 << QByteArray("{}") << true << generic;
        QTest::newRow("time-out: it may have arrived")
            << 0 << QByteArray() << true << ql::Localization::current().sosAlarmUnconfirmed();
    }
    void refusedPanicEndsTheSos()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, video);
        QFETCH(QString, toast);
        std::vector<ql::Override> extra;
        if (status == 0) {
            // The member API client of the run, with a short time-out.
            extra.push_back(ql::rest::qlHttpClientProvider.overrideWith([](ql::Ref& ref) {
                ql::rest::HttpClientOptions options;
                options.receiveTimeout = 300ms;
                return ql::rest::buildQlHttpClient(ref, options);
            }));
        }
        SafetyRun run(std::move(extra));
        panicAnswers(run);
        const ql::test::Action refusal = status == 0 ? ql::test::Action::stall() : ql::test::Action(Reply::json(status, body));
        run.server.on("POST", "/api/v2/contacts/panics", QList<ql::test::Action> {refusal, Reply::json(200, "{\"panicId\":43}")});
        run.setOrgSettings(ql::test::safetyOrgSettings({sosButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        const auto sos = run.sos();
        const ql::rest::QLCustomButton button = video ? videoButton() : sosButton();

        auto first = ql::test::observe(sos->startSOS(std::optional<qint64>(12), button));
        QVERIFY(sos->running());
        if (status == 0) {
            QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
            run.run->clock.advance(300ms); // the client's time-out, on the app's clock
        }
        QL_TRY_VERIFY(first->done);
        QVERIFY2(!first->failure, qPrintable(first->failureText()));
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QCOMPARE(run.counts, QList<int> {ql::safety::SosActive::kPanicFailed});
        QVERIFY(!sos->running());
        QVERIFY(sos->failed());
        QCOMPARE(sos->escortlineId(), std::optional<qint64>(12)); // kept for the next try
        QL_TRY_COMPARE(run.toasts, QStringList {toast});
        // Nothing runs on: no countdown, no automatic check-in, no "STOP".
        run.seconds(130);
        QCOMPARE(run.counts, QList<int> {ql::safety::SosActive::kPanicFailed});
        QVERIFY(!run.container().read(ql::location::autoCheckinEnabledProvider));
        QVERIFY(run.server.requests().size() == 1);

        // The next start is a new panic; its failure or success is heard again.
        auto second = ql::test::observe(sos->startSOS(std::optional<qint64>(12), sosButton()));
        QL_TRY_VERIFY(second->done);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 2);
        QVERIFY(!sos->failed());
        QCOMPARE(run.counts, (QList<int> {ql::safety::SosActive::kPanicFailed, ql::safety::SosActive::kIdle, 4, 0}));
    }

    /// A panic that went out and lost its answer (the connection closed, or its answer was cut) may have
    /// alerted the organisation: it is never sent again, by Qt or by the SOS, and the member is told that
    /// the alarm could not be confirmed. Retry sends a new panic on the member's word; that SOS runs and
    /// its panic is stopped when it ends.
    void panicCutAfterItWentOut_data()
    {
        QTest::addColumn<bool>("halfAnswer");
        QTest::newRow("connection closed before the answer") << false;
        QTest::newRow("answer cut half-way") << true;
    }
    void panicCutAfterItWentOut()
    {
        QFETCH(bool, halfAnswer);
        SafetyRun run;
        panicAnswers(run);
        const QByteArray lost = "{\"panicId\":89007,\"sessionId\":\"s0\",\"token\":\"t0\",\"appKey\":\"k0\"}";
        const ql::test::Action cut =
            halfAnswer ? ql::test::Action::cut(Reply::json(200, lost), lost.size() / 2) : ql::test::Action::close();
        run.server.on("POST", "/api/v2/contacts/panics", QList<ql::test::Action> {cut, Reply::json(200, kPanicReply)});
        ql::channels::PluginRegistry registry(&run.messenger);
        ql::plugins::VideoBridgePlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::videoBridgePluginClassName()));
        run.setOrgSettings(ql::test::safetyOrgSettings({videoButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        const auto sos = run.sos();

        auto first = ql::test::observe(sos->startSOS(std::nullopt, videoButton()));
        QL_TRY_VERIFY(first->done);
        QVERIFY2(!first->failure, qPrintable(first->failureText()));
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QCOMPARE(run.counts, QList<int> {ql::safety::SosActive::kPanicFailed});
        QVERIFY(sos->failed() && sos->unconfirmed() && !sos->running());
        QL_TRY_COMPARE(run.toasts, QStringList {ql::Localization::current().sosAlarmUnconfirmed()});

        // Retry: a new panic, which runs and is stopped when its SOS ends.
        ql::spawn(sos->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(sos->state(), 125);
        QVERIFY(!sos->failed() && !sos->unconfirmed());
        QCOMPARE(sos->panicId(), std::optional<qint64>(42));
        run.seconds(125);
        run.run->clock.advance(500ms);
        QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kVideoLoggedOut);
        // The Linux video side reports its error, so no "START" went before.
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
        QCOMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).last().body,
                 "{\"archiveId\":null,\"sessionId\":null,\"operation\":\"STOP\"}"_ba);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 2);
        // The lost panic has no id to stop: its SOS's end says it may still be open, and how to end it.
        QL_TRY_VERIFY(run.toasts.contains(ql::Localization::current().sosAlarmMayStillBeOpen()));
        QVERIFY(!sos->mayBeOpen());
    }

    /// A panic the server takes after the SOS gave up on it (the failure shown, its answer still
    /// awaited): with no newer SOS it becomes the running SOS; while Retry's SOS is on its way or runs
    /// it is stopped at once. Exactly one SOS runs, and every panic the server created is stopped once,
    /// through the home page's reactions and the Linux video side as in the program.
    void latePanicIsRunOrStopped_data()
    {
        QTest::addColumn<QString>("retry"); // "none", "accepted" (before the late answer), "pending" (after it)
        QTest::newRow("no retry: the late panic is the SOS") << u"none"_s;
        QTest::newRow("Retry's panic accepted first: the late one stopped") << u"accepted"_s;
        QTest::newRow("Retry's panic still on its way: the late one stopped") << u"pending"_s;
    }
    void latePanicIsRunOrStopped()
    {
        QFETCH(QString, retry);
        SafetyRun run;
        panicAnswers(run);
        run.server.on("POST", "/api/v2/contacts/panics",
                      QList<ql::test::Action> {ql::test::Action::hold(), ql::test::Action::hold()});
        const QByteArray stopped = "{\"sessionId\":null,\"state\":\"STOPPED\",\"archiveId\":null}";
        run.server.on("PUT", "/api/v2/contacts/panics/42", Reply::json(200, stopped));
        run.server.on("PUT", "/api/v2/contacts/panics/43", Reply::json(200, stopped));
        ql::channels::PluginRegistry registry(&run.messenger);
        ql::plugins::VideoBridgePlugin::registerWithRegistrar(
            registry.registrarForPlugin(ql::plugins::videoBridgePluginClassName()));
        run.setOrgSettings(ql::test::safetyOrgSettings({videoButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        const auto sos = run.sos();

        ql::spawn(sos->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(run.server.heldReplies().size(), 1);
        const std::shared_ptr<ql::test::HeldReply> first = run.server.heldReplies().first();
        run.run->clock.advance(59s);
        run.settle();
        QVERIFY(sos->running() && !sos->failed());
        run.run->clock.advance(1s); // the client's time-out: the SOS fails, the answer is still awaited
        QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kPanicFailed);
        QVERIFY(!sos->running());
        QVERIFY(first->isWaiting());

        std::shared_ptr<ql::test::HeldReply> second;
        if (retry != u"none"_s) {
            ql::spawn(sos->startSOS(std::nullopt, videoButton()));
            QL_TRY_COMPARE(run.server.heldReplies().size(), 2);
            second = run.server.heldReplies().last();
            if (retry == u"accepted"_s) {
                QVERIFY(
                    second->reply(Reply::json(200, "{\"panicId\":43,\"sessionId\":\"s2\",\"token\":\"t2\",\"appKey\":\"k2\"}")));
                QL_TRY_COMPARE(sos->state(), 125);
            }
        }
        QVERIFY(first->reply(Reply::json(200, kPanicReply)));
        if (retry == u"pending"_s) {
            QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
            QVERIFY(second->reply(Reply::json(200, "{\"panicId\":43,\"sessionId\":\"s2\",\"token\":\"t2\",\"appKey\":\"k2\"}")));
        }
        QL_TRY_COMPARE(sos->state(), 125);
        QVERIFY(sos->running() && sos->accepted() && !sos->failed());
        const qint64 running = retry == u"none"_s ? 42 : 43;
        QCOMPARE(sos->panicId(), std::optional<qint64>(running));
        if (retry != u"none"_s) {
            QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/42"_s).size(), 1);
            QVERIFY(linesWith(u"a newer SOS was started, stopping it"_s).size() == 1);
        }

        // The SOS runs to its end; its panic is stopped as usual.
        run.seconds(125);
        run.run->clock.advance(500ms);
        QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kVideoLoggedOut);
        const QByteArray stop("{\"archiveId\":null,\"sessionId\":null,\"operation\":\"STOP\"}");
        QL_TRY_COMPARE(run.requestsTo("PUT", u"/api/v2/contacts/panics/"_s + QString::number(running)).size(), 1);
        run.seconds(5);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), retry == u"none"_s ? 1 : 2);
        for (const qint64 panic : retry == u"none"_s ? QList<qint64> {42} : QList<qint64> {42, 43}) {
            const auto puts = run.requestsTo("PUT", u"/api/v2/contacts/panics/"_s + QString::number(panic));
            QCOMPARE(puts.size(), 1);
            QCOMPARE(puts.first().body, stop);
        }
    }

    /// The home page's reactions tell a failure that came after the member left the SOS page: the
    /// page again, showing the SOS as it stands, and a notification while the window is away.
    void failureAfterThePageWasLeft()
    {
        SafetyRun run;
        panicAnswers(run);
        run.server.on("POST", "/api/v2/contacts/panics", ql::test::Action::stall());
        run.setOrgSettings(ql::test::safetyOrgSettings({sosButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        ql::test::run(run.router->go(u"/home"_s));
        ql::test::run(run.router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(sosButton())}}));
        ql::spawn(run.sos()->startSOS(std::nullopt, sosButton()));
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        ql::test::run(run.router->pop()); // back, while "Loading..."
        ql::test::run(run.router->push(u"/about"_s, QVariantMap {}));
        run.run->clock.advance(60s);
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/about"_s, u"/safety/sos"_s}));
        const QVariantMap shown = run.router->topProperties();
        QCOMPARE(shown.value(u"showOnly"_s).toBool(), true);
        QCOMPARE(shown.value(u"button"_s).value<ql::rest::QLCustomButton>().id, std::optional<qint64>(7));
        // No window is installed in this run: it counts as in front, and the page alone tells it.
        QCOMPARE(*run.notifications, QStringList {});
        run.seconds(30);
        QCOMPARE(run.stack().last(), u"/safety/sos"_s);
    }

    /// A panic the server takes after its failure was shown, with the window in front and the member on
    /// the SOS page: nothing the member did raised what now runs, so a notification tells it and the page,
    /// turned to "SOS is active", stays 30 s later and until the member leaves it.
    void latePanicInFrontIsTold()
    {
        SafetyRun run;
        panicAnswers(run);
        run.server.on("POST", "/api/v2/contacts/panics", ql::test::Action::hold());
        run.setOrgSettings(ql::test::safetyOrgSettings({sosButton()}, true));
        ql::home::SosCountdownReaction reaction(run.container());
        run.listenToSos();
        ql::test::run(run.router->go(u"/home"_s));
        ql::test::run(run.router->push(u"/safety/sos"_s, QVariantMap {{u"button"_s, QVariant::fromValue(sosButton())}}));
        const auto sos = run.sos();
        ql::spawn(sos->startSOS(std::nullopt, sosButton())); // the member's press
        ql::safety::SosPageState page(&run.container(), nullptr);
        page.setButton(QVariant::fromValue(sosButton()));
        page.opened();
        QL_TRY_COMPARE(run.server.heldReplies().size(), 1);
        QVERIFY(sos->byHand());
        run.run->clock.advance(60s); // the client's time-out: the failure shows on the page
        QL_TRY_COMPARE(sos->state(), ql::safety::SosActive::kPanicFailed);
        QL_TRY_VERIFY(page.failed());
        QCOMPARE(*run.notifications, QStringList {}); // in front on its page: the page tells it

        QVERIFY(run.server.heldReplies().first()->reply(Reply::json(200, "{\"panicId\":42,\"sessionId\":null}")));
        QL_TRY_COMPARE(*run.notifications, QStringList {u"101 SOS / SOS is active"_s});
        QVERIFY(!sos->byHand());
        QL_TRY_VERIFY(page.activated());
        run.seconds(30);
        QVERIFY(!sos->running()); // no video: ended once automatic check-in was handled
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        QVERIFY(page.activated() && !page.failed());
        QCOMPARE(run.notifications->size(), 1);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
    }

    /// One press, one panic: whatever is pressed while an SOS starts or runs, one POST.
    void onePressOnePanic_data()
    {
        QTest::addColumn<QString>("presses");
        QTest::addColumn<int>("posts");
        QTest::addColumn<int>("finalCount");
        QTest::newRow("pre-SOS count reaches 10") << u"count"_s << 1 << 0;
        QTest::newRow("SOS now at 3, then the count goes on") << u"now@3"_s << 1 << 3;
        QTest::newRow("SOS now twice") << u"now@3,now@3"_s << 1 << 3;
        QTest::newRow("cancelled at 4") << u"cancel@4"_s << 0 << 4;
        QTest::newRow("started twice at once") << u"start@0,start@0"_s << 1 << 0;
    }
    void onePressOnePanic()
    {
        QFETCH(QString, presses);
        QFETCH(int, posts);
        QFETCH(int, finalCount);
        SafetyRun run;
        panicAnswers(run);
        run.listenToSos();
        const auto sos = run.sos();
        const auto count = run.container().notifier(ql::safety::sosTimerProvider);
        QStringList steps = presses.split(u',');
        const bool preSos = !presses.startsWith(u"start"_s);
        if (preSos)
            sos->startSOSTimeRemaining(std::nullopt, sosButton());
        for (int second = 0; second <= 12; ++second) {
            for (const QString& step : std::as_const(steps)) {
                const QStringList parts = step.split(u'@');
                if (parts.size() != 2 || parts.at(1).toInt() != second)
                    continue;
                if (parts.at(0) == u"now"_s) {
                    sos->stopSOSTimeRemaining();
                    ql::spawn(sos->startSOS(std::nullopt, sosButton()));
                } else if (parts.at(0) == u"cancel"_s) {
                    sos->cancelSOS();
                } else if (parts.at(0) == u"start"_s) {
                    ql::spawn(sos->startSOS(std::nullopt, sosButton()));
                }
            }
            if (preSos && second < 10 && sos->ready())
                QCOMPARE(count->state(), second);
            run.seconds(1);
        }
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), posts);
        run.seconds(5);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), posts);
        QCOMPARE(count->state(), finalCount);
        QVERIFY(!sos->ready());
    }

    /// The program's own wiring: the tray's Exit asks the real SOS state.
    void trayAsksTheSos()
    {
        ql::app::DesktopUrlSchemeRegistrar registrar;
        std::vector<ql::Override> extra;
        for (ql::Override& item : ql::app::configureDesktopPlatformOverrides(ql::AppFlavor::prod, registrar))
            if (item.key().origin == ql::services::safetyActivityProvider.key().origin)
                extra.push_back(item);
        QCOMPARE(extra.size(), std::size_t(1));
        SafetyRun run(std::move(extra));
        panicAnswers(run);
        run.listenToSos();
        const ql::services::SafetyActivity activity = run.container().read(ql::services::safetyActivityProvider);
        QVERIFY(!activity.sosRunning());
        QVERIFY(!activity.escortlineRunning());
        run.sos()->startSOSTimeRemaining(std::nullopt, sosButton());
        QVERIFY(activity.sosRunning());
        run.sos()->cancelSOS();
        QVERIFY(!activity.sosRunning());
    }

    /// When nothing listens any more the SOS stops; the next reader starts idle.
    void disposedWhenUnheard()
    {
        SafetyRun run;
        panicAnswers(run);
        FakeVideoNative native(run.messenger);
        run.listenToSos();
        const auto first = run.sos();
        ql::spawn(first->startSOS(std::nullopt, videoButton()));
        QL_TRY_COMPARE(native.configs.size(), 1);
        QVERIFY(first->running());
        run.sosListener = ql::Subscription();
        run.settle();
        QCOMPARE(native.ends, 1); // the video session was ended
        QVERIFY(!first->running());
        const auto next = run.sos();
        QVERIFY(next != first);
        QCOMPARE(next->state(), ql::safety::SosActive::kIdle);
        QVERIFY(!next->running());
    }
};

#include "tst_sos_active.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestSosActive)
