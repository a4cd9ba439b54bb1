// The Escortline journey against the fake member API: the countdown on the held clock (fresh, resumed,
// wall-clock jumps), the stored record and what is restored, the journey start and end requests, a
// check-in the server does not answer in time, the PIN rules through the running page's state and the home page's journey
// reaction, and the pages' small rules (the time text, the interval field, the PIN page).

#include "safety_fixture.h"

#include "core/http_client/session_manager.h"
#include "core/location/location_switches.h"
#include "domain/repositories/user_repository.h"
#include "kit/capture_sink.h"
#include "kit/gate.h"
#include "kit/patience.h"
#include "platform/window_manager/fake_window_manager.h"
#include "ql_local_storage/app_lifecycle_state.h"
#include "ql_local_storage/key_value_storage.h"
#include "ql_localization/localization.h"
#include "ql_logging/ql_logger.h"
#include "ql_rest_api/http/ql_interceptor.h"
#include "router/secret_text.h"
#include "ui/mobile/home/countdown_reactions.h"
#include "ui/mobile/safety/escortline_active.h"
#include "ui/mobile/safety/escortline_page_states.h"
#include "ui/mobile/safety/escortline_pin_rules.h"
#include "ui/mobile/safety/running_journey.h"
#include "ui/mobile/safety/safety_actions.h"
#include "ui/mobile/safety/safety_navigation.h"
#include "ui/mobile/safety/safety_utils.h"
#include "ui/mobile/safety/sos_page_state.h"

#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using ql::safety::EscortlineActiveNotifier;
using ql::safety::PinEntryOutcome;
using ql::test::Reply;
using ql::test::SafetyRun;
using Json = nlohmann::ordered_json;

namespace {

const QString kJourneyPath = u"/api/v2/contacts/escortlines"_s;
// The 77 is the journey id that prepare() lets the faked start request answer with, so an end
// request for that journey lands on this path. Changing one means changing the reply, this path
// and the escortlineId checks together.
const QString kJourneyEndPath = u"/api/v2/contacts/escortlines/77"_s;
const QString kPin = u"2468"_s;
// It has to differ from kPin and from the wrong codes the tests type (1111, 1112, 1113, 0000).
// With an overlap a row would get another outcome than the one it names.
const QString kDuress = u"9731"_s;

// The journey button the tests share. Its id 3 and name "Walk" turn up again in the expected
// request bodies and in the stored record, and `actions` is filled only where a test needs the
// callback number to be sent.
ql::rest::QLCustomButton walkButton(const QStringList& actions = {})
{
    return ql::test::safetyButton(3, u"Walk"_s, u"Chaperone"_s, actions);
}

/// Position fetches that wait for the test while `held`.
class HeldGeolocation final : public ql::platform::Geolocation {
public:
    // The service is on and the permission granted, so a position request is not turned away
    // before it gets to the gate.
    QCoro::Task<bool> isLocationServiceEnabled() override { co_return true; }
    QCoro::Task<ql::platform::LocationPermission> checkPermission() override
    {
        co_return ql::platform::LocationPermission::whileInUse;
    }
    QCoro::Task<ql::platform::LocationPermission> requestPermission() override
    {
        co_return ql::platform::LocationPermission::whileInUse;
    }
    // The fetch stays suspended until the test opens the gate, which lets a test act while a
    // position is still on its way. The coordinates are the ones the request bodies are compared
    // with.
    QCoro::Task<ql::platform::GeoPosition> getCurrentPosition(ql::platform::LocationAccuracy, std::chrono::milliseconds) override
    {
        ++fetches;
        co_await gate.wait();
        co_return ql::platform::GeoPosition {51.5, -0.1276, {}};
    }
    // With no remembered position to fall back on, a caller has to wait for the held fetch, and
    // that wait is what the tests with this class are about.
    QCoro::Task<std::optional<ql::platform::GeoPosition>> getLastKnownPosition() override { co_return std::nullopt; }
    QCoro::Task<bool> openAppSettings() override { co_return false; }

    ql::test::Gate gate;
    int fetches = 0;
};

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Tests that need the app build their own SafetyRun on the stack, so no container,
// router, server or clock carries over from one row to the next. What does outlive a row is the
// log sink and the last lifecycle state, which init() and cleanup() reset.
class TestEscortline : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

    // The notifier comes from the run's own container, the same one the pages and home reactions
    // are built over. A test can therefore act through a page and read the result here.
    static std::shared_ptr<EscortlineActiveNotifier> journey(SafetyRun& run)
    {
        return run.container().notifier(ql::safety::escortlineActiveProvider);
    }
    static std::shared_ptr<ql::KeyValueStorage> storage(SafetyRun& run)
    {
        return run.container().read(ql::session::keyValueStorageProvider);
    }
    static qint64 nowMs(SafetyRun& run) { return run.run->clock.nowMsSinceEpoch(); }

    /// The active account gets its device id; the member a duress code.
    static void prepare(SafetyRun& run)
    {
        // The account is copied, changed and handed back through the session, because the journey
        // start takes its device id from the session's account. Without a device id no start
        // request goes out, as failedStart() checks in its second half.
        auto account = run.run->cache()->currentAccount();
        account.deviceId = u"dev-1"_s;
        ql::test::run(run.session->setActiveAccount(account));
        ql::test::run(run.session->setDuressCode(kDuress));
        // The start and the end both answer with id 77, which must match kJourneyEndPath and the
        // escortlineId that openJourneyPage() passes.
        run.server.on("POST", "/api/v2/contacts/escortlines", Reply::json(200, "{\"id\":77}"));
        run.server.on("PUT", "/api/v2/contacts/escortlines/77", Reply::json(200, "{\"id\":77}"));
        run.server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, "{\"id\":\"ci-1\"}"));
        run.server.on("POST", "/api/v2/contacts/panics", Reply::json(200, "{\"panicId\":42,\"sessionId\":null}"));
        run.server.on("POST", "/locations/batch", Reply::json(200, "{}"));
        // This state belongs to the process, not to the run, so it is set for each run here and
        // taken back in cleanup().
        ql::setLastLifecycleState(ql::AppLifecycleState::resumed);
    }

    /// The running-journey page as its route opens it, over the test's container.
    static std::unique_ptr<ql::safety::EscortlineActivePageState> openJourneyPage(SafetyRun& run, qint64 interval = 900)
    {
        // Going to /home first gives a known stack, so callers can expect exactly /home plus the
        // page on top. It also clears whatever an earlier call had pushed.
        ql::test::run(run.router->go(u"/home"_s));
        ql::test::run(
            run.router->push(u"/safety/escortline_active"_s, QVariantMap {{u"pin"_s, kPin},
                                                                          {u"interval"_s, interval},
                                                                          {u"button"_s, QVariant::fromValue(walkButton())},
                                                                          {u"escortlineId"_s, 77}}));
        // The values are read back from the router instead of being passed on directly, so the
        // page gets them in the form a route delivers them.
        const QVariantMap properties = run.router->topProperties();
        auto page = std::make_unique<ql::safety::EscortlineActivePageState>(&run.container(), nullptr);
        // The setters come before opened(), because opened() starts the countdown from these
        // values: with the default interval the notifier then stands at 900.
        page->setButton(properties.value(u"button"_s));
        page->setPin(properties.value(u"pin"_s));
        page->setInterval(properties.value(u"interval"_s).toLongLong());
        page->setEscortlineId(properties.value(u"escortlineId"_s));
        page->opened();
        SafetyRun::settle();
        return page;
    }

    /// The SOS page, once the home page's rule has pushed it, opened as its route gives it.
    static std::unique_ptr<ql::safety::SosPageState> openSosPage(SafetyRun& run)
    {
        const QVariantMap properties = run.router->topProperties();
        auto page = std::make_unique<ql::safety::SosPageState>(&run.container(), nullptr);
        page->setButton(properties.value(u"button"_s));
        page->setEscortlineId(properties.value(u"escortlineId"_s));
        page->setShowOnly(properties.value(u"showOnly"_s).toBool());
        // Tells the page whether the SOS came from a countdown nobody answered or from the member.
        // journeySosPressedClosesAsBefore() expects false for the button, and there the page
        // closes by itself.
        page->setUnattended(properties.value(u"unattended"_s).toBool());
        page->opened();
        return page;
    }

    // Takes the first recorded request, so at least one panic must have arrived. The callers wait
    // for the request count before they call this.
    static Json panicBody(SafetyRun& run)
    {
        return Json::parse(run.requestsTo("POST", ql::test::kPanicPath).first().body.toStdString());
    }

    // Looks for the secret as a plain substring in each captured log line, so a code inside a
    // longer text or a JSON body is found too. It covers what was logged since init() last cleared
    // the sink.
    bool anywhere(const QString& secret) const
    {
        for (const QString& line : m_sink->lines())
            if (line.contains(secret))
                return true;
        return false;
    }

private slots:
    // The logger is set up once for the whole run of the program with the one shared sink. init()
    // only empties that sink, so a line logged by an earlier row cannot fail a later one.
    void initTestCase() { ql::QLLogger::initialize({m_sink}); }
    void init() { m_sink->clear(); }
    // Puts the process-wide lifecycle state back to unset, so a row that made the window inactive
    // does not decide how the next one behaves.
    void cleanup() { ql::setLastLifecycleState(std::nullopt); }

    // --- the countdown and its record ---

    void freshStartCountsDownToZero()
    {
        SafetyRun run;
        prepare(run);
        const auto notifier = journey(run);
        QList<int> counts;
        // Listening begins before startTimer(), so the first value, 300, is recorded as well. The
        // count of 301 further down depends on that.
        const auto listener = run.container().listen(ql::safety::escortlineActiveProvider,
                                                     [&counts](const auto&, const int& next) { counts.append(next); });
        // The clock is held and moves only when the test moves it, so the start time in the record
        // can be compared to the exact millisecond.
        const qint64 started = nowMs(run);
        ql::test::run(notifier->startTimer(run.ref(), kPin, 300, 77, walkButton()));
        QCOMPARE(notifier->state(), 300);
        QVERIFY(notifier->isRunning());
        const std::optional<Json> record = storage(run)->getMap(u"escortlineInfo"_s);
        QVERIFY(record);
        QCOMPARE((*record)["pinCode"].get<std::string>(), kPin.toStdString());
        QCOMPARE((*record)["startTime"].get<qint64>(), started);
        QCOMPARE((*record)["intervalSeconds"].get<qint64>(), 300);
        QCOMPARE((*record)["escortlineId"].get<qint64>(), 77);
        QVERIFY((*record)["button"].is_object());
        QCOMPARE((*record)["button"]["name"].get<std::string>(), std::string("Walk"));
        // The attempts are stored under a key of their own, as text. The check is retried, so this
        // write may finish a little after startTimer() does.
        QL_TRY_COMPARE(storage(run)->getString(u"escortlineInfoRemainingAttempts"_s), u"3"_s);

        // One second before the end the journey still runs with 1 on the count. The next second
        // brings 0 and stops it in the same step, so 0 and running do not go together in an
        // ordinary run-out.
        run.seconds(299);
        QCOMPARE(notifier->state(), 1);
        QVERIFY(notifier->isRunning());
        run.seconds(1);
        QCOMPARE(notifier->state(), 0);
        QVERIFY(!notifier->isRunning());
        // Three more seconds past the end must not produce another value. A timer left alive would
        // show up as extra entries in `counts`.
        run.seconds(3);
        QCOMPARE(notifier->state(), 0);
        // 300 down to 0 makes 301 values: the starting one and one for each of the 300 seconds.
        // The loop then checks that value i is 300 - i, which rules out a skipped, repeated or
        // reordered second.
        QCOMPARE(counts.size(), 301);
        for (int i = 0; i < counts.size(); ++i)
            QCOMPARE(counts.at(i), 300 - i);
    }

    // %S stands for the start time, which is only known once the run has its clock, so restore()
    // fills it in. The rows damage the whole record with replace(), which does nothing when its
    // pattern is not found. Keep the patterns in step with `whole`, or a damaged row turns into a
    // valid one.
    void restore_data()
    {
        QTest::addColumn<qint64>("startOffsetMs");
        QTest::addColumn<QByteArray>("record");
        QTest::addColumn<int>("state");
        const QByteArray whole =
            "{\"pinCode\":\"2468\",\"startTime\":%S,\"intervalSeconds\":60,\"escortlineId\":77,\"button\":{\"id\":3,\"name\":\"Walk\",\"type\":\"Chaperone\"}}";
        // 60000 - 49100 leaves 10900 ms, and the fraction is dropped, so the count resumes at 10
        // and not at 11.
        QTest::newRow("10.9 s left: resumed at 10") << qint64(-49100) << whole << 10;
        // The start lies exactly 60 seconds back, so nothing is left. The boundary counts as
        // ended: the notifier stays idle and does not report a fresh 0, which would look like a
        // journey running out now.
        QTest::newRow("ended: nothing, record kept") << qint64(-60000) << whole << EscortlineActiveNotifier::kIdle;
        // The quotes are put around %S, so the number filled in later becomes a JSON string. This
        // row and the ones below start one second ago with 59 seconds left, so only the damaged
        // field can be the reason for not resuming.
        QTest::newRow("startTime as text") << qint64(-1000) << QByteArray(whole).replace("%S", "\"%S\"")
                                           << EscortlineActiveNotifier::kIdle;
        QTest::newRow("no pinCode") << qint64(-1000) << QByteArray(whole).replace("\"pinCode\":\"2468\",", "")
                                    << EscortlineActiveNotifier::kIdle;
        // 60.5 is a valid JSON number but not an integer. It has to be refused, not rounded to a
        // 60 second journey.
        QTest::newRow("interval not an integer")
            << qint64(-1000) << QByteArray(whole).replace("\"intervalSeconds\":60", "\"intervalSeconds\":60.5")
            << EscortlineActiveNotifier::kIdle;
        QTest::newRow("button as text") << qint64(
            -1000) << QByteArray(whole).replace("{\"id\":3,\"name\":\"Walk\",\"type\":\"Chaperone\"}", "\"Walk\"")
                                        << EscortlineActiveNotifier::kIdle;
    }
    // The record is written straight to storage and then read by initFromLocalInfo(), as after a
    // restart of the app. No startTimer() runs here, so whatever the notifier knows afterwards
    // came out of the record.
    void restore()
    {
        QFETCH(qint64, startOffsetMs);
        QFETCH(QByteArray, record);
        QFETCH(int, state);
        SafetyRun run;
        prepare(run);
        const qint64 start = nowMs(run) + startOffsetMs;
        const Json stored = Json::parse(QByteArray(record).replace("%S", QByteArray::number(start)).toStdString());
        ql::test::run(storage(run)->putMap(u"escortlineInfo"_s, stored));
        const auto notifier = journey(run);
        ql::test::run(notifier->initFromLocalInfo(run.ref()));
        QCOMPARE(notifier->state(), state);
        // The same comparison serves both kinds of row, as an idle notifier's state is not above
        // 0.
        QCOMPARE(notifier->isRunning(), state > 0);
        if (state > 0) {
            QCOMPARE(notifier->startTime(), std::optional<qint64>(start));
            QCOMPARE(notifier->escortlineId(), std::optional<qint64>(77));
            QCOMPARE(notifier->button()->name, std::optional(u"Walk"_s));
            // For the resumed row 10900 ms become 9900 ms, which shows as 9. The count stays tied
            // to the stored start time and does not begin a new second at the moment of resuming.
            run.seconds(1);
            QCOMPARE(notifier->state(), state - 1);
        }
        // A journey that is not restored leaves its record alone; a resumed one keeps its start time.
        QCOMPARE(storage(run)->getMap(u"escortlineInfo"_s), std::optional<Json>(stored));
        // 70 seconds is more than the whole 60 second interval. A resumed journey must have
        // reached 0 and stayed there, while one that was not resumed must still be idle, with no
        // timer started in the background.
        run.seconds(70);
        QCOMPARE(notifier->state(), state > 0 ? 0 : state);
    }

    // The attempts are stored as text, so a restored value may be missing or unreadable. Both give
    // 3, and so does 0, because a journey resumed with no attempts left would have no wrong code
    // to count down from.
    void restoredAttempts_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("attempts");
        QTest::newRow("1: the next wrong code raises the SOS") << u"1"_s << 1;
        QTest::newRow("0: 3") << u"0"_s << 3;
        // A null QString marks the missing key. restoredAttempts() tells it apart with isNull(),
        // so writing an empty string here would store an empty value and test something else.
        QTest::newRow("absent: 3") << QString() << 3;
        QTest::newRow("not a number: 3") << u"x"_s << 3;
    }
    // Runs a journey and stops it first, so the notifier has been used before and the restored
    // values must replace what that journey left. Then a record is put in place by hand, and a
    // wrong code shows through its outcome how many attempts were really restored.
    void restoredAttempts()
    {
        QFETCH(QString, stored);
        QFETCH(int, attempts);
        SafetyRun run;
        prepare(run);
        const auto notifier = journey(run);
        ql::test::run(notifier->startTimer(run.ref(), kPin, 600, 77, walkButton()));
        SafetyRun::settle();
        notifier->stopEscortline(run.ref());
        SafetyRun::settle();
        // A start 5 seconds ago with a 600 second interval leaves 595, the count expected after
        // restoring.
        ql::test::run(ql::safety::SafetyUtils::setLocalEscortline(run.ref(), kPin, nowMs(run) - 5000, 600, 77, walkButton()));
        if (stored.isNull())
            ql::test::run(storage(run)->remove(u"escortlineInfoRemainingAttempts"_s));
        else
            ql::test::run(storage(run)->putString(u"escortlineInfoRemainingAttempts"_s, stored));
        ql::test::run(notifier->initFromLocalInfo(run.ref()));
        QCOMPARE(notifier->state(), 595);
        QCOMPARE(notifier->remainingAttempts(), attempts);
        const ql::safety::JourneyPageValues values {kPin, 600, 77, walkButton()};
        // 1111 is neither the PIN nor the duress code, and the last argument says this is not exit
        // mode, so the code costs one attempt. With 1 attempt left that raises the SOS. With 3 it
        // is only wrong and leaves 2.
        const PinEntryOutcome outcome = ql::safety::applyJourneyPin(run.ref(), values, kDuress, u"1111"_s, false);
        QCOMPARE(outcome, attempts == 1 ? PinEntryOutcome::sos : PinEntryOutcome::wrong);
        // The journey's SOS: the count at 0, the countdown dropped, still running until the home page ends it.
        QCOMPARE(notifier->state(), attempts == 1 ? 0 : 595);
        // The rule is called without a home reaction in place, so nothing ends the journey after
        // the SOS and it must still count as running. Its id is then there for whoever handles the
        // SOS.
        QVERIFY(notifier->isRunning());
        // Two seconds tell a live countdown from a dropped one: 595 goes on to 593, while the
        // count after an SOS remains at 0.
        run.seconds(2);
        QCOMPARE(notifier->state(), attempts == 1 ? 0 : 593);
        // After the SOS the stored count is back at 3, ready for a later journey. After an
        // ordinary wrong code it is 3 - 1 = 2.
        QL_TRY_COMPARE(storage(run)->getString(u"escortlineInfoRemainingAttempts"_s),
                       attempts == 1 ? u"3"_s : QString::number(attempts - 1));
    }

    // The count follows the wall clock: a jump between ticks is taken at once, the warning mark is
    // passed on the way, and 0 comes once.
    void wallClockJumps_data()
    {
        QTest::addColumn<int>("interval");
        QTest::addColumn<int>("jumpSeconds");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("passes45");
        // After ten ordinary seconds 290 are left. The jump of 119 and the next tick of 1 take 120
        // more, which gives 170. The mark at 45 is not reached, so it must not be reported.
        QTest::newRow("120 s between ticks") << 300 << 119 << 170 << false;
        // From 90 the jump of 59 and one tick lead to 30. No tick falls on 45, yet the listener
        // must still see 45, since the warning hangs on that value.
        QTest::newRow("over the warning mark") << 100 << 59 << 30 << true;
        // 290 minus 401 lies far below zero. The count has to stop at 0, pass 45 on the way, and
        // report 0 a single time.
        QTest::newRow("over the deadline") << 300 << 400 << 0 << true;
    }
    void wallClockJumps()
    {
        QFETCH(int, interval);
        QFETCH(int, jumpSeconds);
        QFETCH(int, expected);
        QFETCH(bool, passes45);
        SafetyRun run;
        prepare(run);
        const auto notifier = journey(run);
        QList<int> counts;
        const auto listener = run.container().listen(ql::safety::escortlineActiveProvider,
                                                     [&counts](const auto&, const int& next) { counts.append(next); });
        ql::test::run(notifier->startTimer(run.ref(), kPin, interval, 77, walkButton()));
        run.seconds(10);
        QCOMPARE(notifier->state(), interval - 10);
        // Drops the values of the first ten seconds, so the checks below see only what the jump
        // produced.
        counts.clear();
        // setNow() moves the wall clock without running the timers due in between, unlike
        // run.seconds(). The notifier learns of the jump only at its next tick, which the
        // following line brings.
        run.run->clock.setNow(run.run->clock.now().addSecs(jumpSeconds)); // suspended: no timer ran
        run.seconds(1);
        QCOMPARE(notifier->state(), expected);
        QCOMPARE(counts.contains(45), passes45);
        QCOMPARE(counts.last(), expected);
        // A second 0 would reach the home page's rule as a second run-out. The count must hold
        // exactly one where the deadline was crossed and none otherwise.
        QCOMPARE(counts.count(0), expected == 0 ? 1 : 0);
        QCOMPARE(notifier->isRunning(), expected > 0);
        // One more tick shows that the countdown continues at its usual pace after the jump and
        // does not stop or catch up again.
        if (expected > 0) {
            run.seconds(1);
            QCOMPARE(notifier->state(), expected - 1);
        }
    }

    /// A jump over the deadline raises one SOS through the home page's rule.
    void jumpOverTheDeadlineRaisesOneSos()
    {
        SafetyRun run;
        prepare(run);
        // The listener and the reaction have to be in place before the journey runs out, because
        // they act on the change to 0. The reaction is a local object and works for as long as it
        // lives, so it stays in scope until the end of the test.
        run.listenToSos();
        ql::home::EscortlineCountdownReaction reaction(run.container());
        auto page = openJourneyPage(run, 300);
        run.seconds(5);
        // 295 seconds are left here and the clock jumps by 600, so the deadline is well past when
        // the next tick comes.
        run.run->clock.setNow(run.run->clock.now().addSecs(600));
        run.seconds(1);
        // The journey page is gone from the stack, not covered: the SOS page takes its place, and
        // leaving it leads straight back to /home.
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        // The router only keeps the stack here, while the page object belongs to the test. It has
        // to be destroyed by hand when its route goes, or it would go on reacting beside the SOS
        // page.
        page.reset();
        auto sosPage = openSosPage(run);
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QCOMPARE(panicBody(run)["escortlineId"].get<qint64>(), 77);
        // Ten more seconds give a leftover timer or a second reaction the chance to raise another
        // SOS. The count of requests must remain 1.
        run.seconds(10);
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        // The panic went out with id 77 before the journey was ended, and now both the countdown
        // and the id are cleared. Ending it any earlier would send the panic without its journey.
        QVERIFY(!journey(run)->isRunning());
        QVERIFY(!journey(run)->escortlineId());
    }

    /// A journey that runs out with nobody acting at the window (in front and untouched, in the tray,
    /// minimised, on another workspace): the SOS page is raised all the same, the panic goes out with the
    /// journey, a notification tells the member within the second, and the page still shows the SOS 30 s
    /// later and when the window comes back, until the member leaves it.
    void journeyRunOutUntouched_data()
    {
        QTest::addColumn<int>("away"); // 0 in front, 1 in the tray, 2 minimised, 3 on another workspace
        QTest::newRow("in front, untouched") << 0;
        QTest::newRow("in the tray") << 1;
        QTest::newRow("minimised") << 2;
        QTest::newRow("on another workspace") << 3;
    }
    void journeyRunOutUntouched()
    {
        QFETCH(int, away);
        auto window = std::make_shared<ql::platform::FakeWindowManager>();
        // The window manager is replaced so that the test decides whether the window is shown,
        // minimised or on another workspace, without needing a real desktop.
        SafetyRun run({ql::platform::windowManagerProvider.overrideWithValue(
            std::static_pointer_cast<ql::platform::WindowManager>(window))});
        prepare(run);
        run.listenToSos();
        // Both home reactions are needed. The escortline one turns the run-out into the SOS page,
        // and the SOS one belongs to the running SOS that the page then starts.
        ql::home::SosCountdownReaction sosReaction(run.container());
        ql::home::EscortlineCountdownReaction reaction(run.container());
        auto page = openJourneyPage(run, 60);
        // Exactly one of the three flags is off in each away row, and none in row 0, so a rule
        // that overlooks one of these cases fails in its own row.
        window->visible = away != 1;
        window->minimized = away == 2;
        window->onWorkspace = away != 3;
        // How Qt on Linux reports a window in the tray, minimised or elsewhere.
        ql::setLastLifecycleState(away == 0 ? ql::AppLifecycleState::resumed : ql::AppLifecycleState::inactive);
        // 60 - 15 = 45 puts the count exactly on the warning mark. Anyone away from the window
        // must have been notified by now.
        run.seconds(15);
        // In front the 45-second warning is the journey page itself, which is shown.
        const QStringList warned =
            away == 0 ? QStringList {}
                      : QStringList {u"100 Escortline Check In / Escortline task is running. Please enter your pin code."_s};
        QCOMPARE(*run.notifications, warned);
        // The remaining 45 seconds bring the count to 0 with no input from the member.
        run.seconds(45);
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        page.reset();
        auto sosPage = openSosPage(run); // the page starts its journey's SOS in a window that draws nothing
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QCOMPARE(panicBody(run)["escortlineId"].get<qint64>(), 77);
        // One notification more than at the warning: 1 in front, where there was none before, and
        // 2 in the away rows. The member is told of the SOS even with the window in front, because
        // nobody pressed anything.
        QL_TRY_COMPARE(run.notifications->size(), warned.size() + 1);
        QCOMPARE(run.notifications->last(), u"101 SOS / SOS is active"_s);
        // The SOS counts as not raised by the member. That is what keeps the page open below, in
        // contrast to journeySosPressedClosesAsBefore().
        QVERIFY(!run.sos()->byHand());
        run.seconds(30);
        QVERIFY(!run.sos()->running()); // no video: ended once automatic check-in was handled
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        // The SOS itself is over by now, but the page keeps showing it as activated. Somebody
        // coming back later can still see that it was raised.
        QVERIFY(sosPage->activated());
        QVERIFY(!sosPage->sending() && !sosPage->failed());
        // Back in front: the page shows the SOS until the member leaves it.
        window->visible = true;
        window->minimized = false;
        window->onWorkspace = true;
        // Coming back to the window must not set off a late closing, a second panic or another
        // notification, so the page gets another 30 seconds to do something wrong.
        run.seconds(30);
        QCOMPARE(run.stack().last(), u"/safety/sos"_s);
        QVERIFY(sosPage->activated());
        QCOMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QCOMPARE(run.notifications->size(), warned.size() + 1);
        ql::test::run(run.router->pop()); // the member leaves it
        QCOMPARE(run.stack(), QStringList {u"/home"_s});
    }

    /// The journey page's SOS button, pressed with the window in front: the SOS page shows the SOS, as
    /// raised by the member's own press, and closes once it has been shown four seconds, with no
    /// notification.
    void journeySosPressedClosesAsBefore()
    {
        auto window = std::make_shared<ql::platform::FakeWindowManager>();
        SafetyRun run({ql::platform::windowManagerProvider.overrideWithValue(
            std::static_pointer_cast<ql::platform::WindowManager>(window))});
        prepare(run);
        run.listenToSos();
        ql::home::SosCountdownReaction sosReaction(run.container());
        ql::home::EscortlineCountdownReaction reaction(run.container());
        auto page = openJourneyPage(run, 60);
        run.seconds(5);
        // The button is pressed with 55 seconds left, so the SOS comes from the press and not from
        // the countdown reaching 0.
        page->startSOS();
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        QCOMPARE(run.router->topProperties().value(u"unattended"_s).toBool(), false);
        page.reset();
        auto sosPage = openSosPage(run);
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        QL_TRY_VERIFY(sosPage->activated());
        // Being raised by hand is what allows the page to close by itself. A journey that ran out
        // has false here and stays on screen.
        QVERIFY(run.sos()->byHand());
        // Five seconds are enough to pass the four the page is shown, and the stack must then be
        // back at /home.
        run.seconds(5);
        QL_TRY_COMPARE(run.stack(), QStringList {u"/home"_s});
        QCOMPARE(*run.notifications, QStringList {});
    }

    // Stopping clears what identifies the journey (its id, its PIN and the stored record) but
    // leaves the count and the attempts where they were, in memory and in storage. Code that wants
    // to know whether a journey is on must ask isRunning() and not look at the count.
    void stopKeepsTheCount()
    {
        SafetyRun run;
        prepare(run);
        const auto notifier = journey(run);
        ql::test::run(notifier->startTimer(run.ref(), kPin, 300, 77, walkButton()));
        // 300 - 177 = 123, the value that must still stand after the stop and five seconds later.
        run.seconds(177);
        // pinCodeError() uses up one attempt and returns what is left, here 3 - 1 = 2.
        QCOMPARE(notifier->pinCodeError(run.ref()), 2);
        notifier->stopEscortline(run.ref());
        SafetyRun::settle();
        QCOMPARE(notifier->state(), 123);
        QVERIFY(!notifier->isRunning());
        QVERIFY(!notifier->escortlineId());
        QVERIFY(notifier->pin().isEmpty());
        QCOMPARE(notifier->remainingAttempts(), 2);
        QVERIFY(!storage(run)->getMap(u"escortlineInfo"_s));
        QCOMPARE(storage(run)->getString(u"escortlineInfoRemainingAttempts"_s), u"2"_s);
        run.seconds(5);
        QCOMPARE(notifier->state(), 123);
    }

    /// A duress code ends a journey with a silent SOS; the next journey, started afresh, raises a heard one.
    void freshJourneyIsNotSilent()
    {
        SafetyRun run;
        prepare(run);
        const auto notifier = journey(run);
        ql::test::run(notifier->startTimer(run.ref(), kPin, 300, 77, walkButton()));
        notifier->raiseJourneySOS(run.ref(), true);
        QVERIFY(notifier->silentSOS());
        notifier->stopEscortline(run.ref());
        QVERIFY(notifier->silentSOS());
        ql::test::run(notifier->startTimer(run.ref(), kPin, 300, 78, walkButton()));
        QVERIFY(!notifier->silentSOS());
        SafetyRun::settle();
    }

    // --- the journey start and end on the server ---

    void startBody_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("number");
        QTest::addColumn<qint64>("interval");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QByteArray>("body");
        const QByteArray head =
            "{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":3,\"buttonName\":\"Walk\",\"fakeGis\":false,";
        // A callback number is set, but the button lacks the sendPhoneNumber action. The field
        // must then be an empty string, and the number must not leave the device.
        QTest::newRow("15 minutes")
            << QStringList {} << u"5550100"_s << qint64(15) << u"MINUTES"_s
            << head
                   + "\"phoneNumber\":\"\",\"interval\":15,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":false}";
        // 60 minutes is the last length that is not handled by the server, and the next row shows
        // 61 on the other side of the limit.
        QTest::newRow("60 minutes: not server handled")
            << QStringList {} << QString() << qint64(60) << u"MINUTES"_s
            << head
                   + "\"phoneNumber\":\"\",\"interval\":60,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":false}";
        QTest::newRow("61 minutes: server handled")
            << QStringList {} << QString() << qint64(61) << u"MINUTES"_s
            << head
                   + "\"phoneNumber\":\"\",\"interval\":61,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":true}";
        // 120 seconds are two minutes. Comparing the bare number with 60 would give true here, so
        // this row proves that the unit is taken into account.
        QTest::newRow("120 seconds: not server handled")
            << QStringList {} << QString() << qint64(120) << u"SECONDS"_s
            << head
                   + "\"phoneNumber\":\"\",\"interval\":120,\"timeUnit\":\"SECONDS\",\"deviceId\":\"dev-1\",\"serverHandled\":false}";
        // The stored 5550100 is sent as +15550100, with the prefix added for the request.
        QTest::newRow("callback number")
            << QStringList {u"sendPhoneNumber"_s} << u"5550100"_s << qint64(15) << u"MINUTES"_s
            << head
                   + "\"phoneNumber\":\"+15550100\",\"interval\":15,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":false}";
        // The button asks for a number but none is stored. That is sent as null, which keeps it
        // apart from the empty string of a button that does not ask.
        QTest::newRow("callback number not set: null")
            << QStringList {u"sendPhoneNumber"_s} << QString() << qint64(15) << u"MINUTES"_s
            << head
                   + "\"phoneNumber\":null,\"interval\":15,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":false}";
    }
    // Sends one start request and compares the body byte for byte, so the order of the keys and
    // the form of the numbers count as well as the values.
    void startBody()
    {
        QFETCH(QStringList, actions);
        QFETCH(QString, number);
        QFETCH(qint64, interval);
        QFETCH(QString, unit);
        QFETCH(QByteArray, body);
        SafetyRun run;
        prepare(run);
        if (!number.isEmpty())
            ql::test::run(run.session->setSafetyPhoneNumber(number));
        const auto create = run.container().notifier(ql::safety::createEscortlineNotifierProvider);
        // The position is fetched first and kept by the notifier, and createEscortline() then
        // takes it from there. This mirrors the app, where the fetch starts before the member has
        // chosen a time.
        ql::test::run(create->requestCurrentPosition());
        std::optional<qint64> answered;
        ql::safety::CreateEscortlineNotifier::Callback callback = [&answered](ql::data::safety::SafetyResponseModel answer) {
            answered = answer.id;
        };
        ql::test::run(create->createEscortline(walkButton(actions), interval, unit, callback));
        const auto sent = run.requestsTo("POST", kJourneyPath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().body, body);
        // The caller learns the journey's id only through the callback. The running page needs
        // this id to check in and to end the journey on the server.
        QCOMPARE(answered, std::optional<qint64>(77));
        QVERIFY(create->state() && create->state()->hasValue());
    }

    /// A second fetch (a new journey) drops a pending creation and its callback.
    void secondFetchDropsThePendingStart()
    {
        auto positions = std::make_shared<HeldGeolocation>();
        SafetyRun run({}, positions);
        prepare(run);
        const auto create = run.container().notifier(ql::safety::createEscortlineNotifierProvider);
        int calls = 0;
        ql::safety::CreateEscortlineNotifier::Callback callback = [&calls](ql::data::safety::SafetyResponseModel) { ++calls; };

        // These calls are spawned and not run to their end, because the closed gate keeps them
        // waiting and the test has to act meanwhile.
        ql::spawn(create->requestCurrentPosition());
        ql::spawn(create->createEscortline(walkButton(), 15, u"MINUTES"_s, callback));
        QVERIFY(create->isLoading());
        ql::spawn(create->requestCurrentPosition()); // a new journey: the pending one is dropped
        // Opening the gate releases both fetches. Neither the old nor the new one may bring the
        // dropped creation back, so there must be no request and no callback.
        positions->gate.open();
        SafetyRun::settle();
        QCOMPARE(run.requestsTo("POST", kJourneyPath).size(), 0);
        QCOMPARE(calls, 0);
    }

    /// Start pressed before the position has arrived: one request once it does.
    void startPressedBeforeThePosition()
    {
        auto later = std::make_shared<HeldGeolocation>();
        SafetyRun second({}, later);
        prepare(second);
        int calls = 0;
        ql::safety::CreateEscortlineNotifier::Callback callback = [&calls](ql::data::safety::SafetyResponseModel) { ++calls; };
        const auto create2 = second.container().notifier(ql::safety::createEscortlineNotifierProvider);
        ql::spawn(create2->requestCurrentPosition());
        ql::spawn(create2->createEscortline(walkButton(), 15, u"MINUTES"_s, callback));
        // The creation is waiting for the position. It reports loading, and no request has gone
        // out with made-up coordinates.
        QVERIFY(create2->isLoading());
        QCOMPARE(second.requestsTo("POST", kJourneyPath).size(), 0);
        later->gate.open();
        QL_TRY_COMPARE(calls, 1);
        QCOMPARE(second.requestsTo("POST", kJourneyPath).size(), 1);
        // The request carries the coordinates that arrived after the press, which shows that the
        // creation waited for the fetch and did not start with an empty position.
        QVERIFY(second.requestsTo("POST", kJourneyPath).first().body.startsWith("{\"latitude\":51.5,\"longitude\":-0.1276,"));
    }

    /// A failed start: the toast, the check-in time page stays, and the position is still reported
    /// when the incident zone is on for device and organisation. A body that cannot be built leaves
    /// the state in error, not loading.
    void failedStart()
    {
        SafetyRun run;
        prepare(run);
        // The incident zone needs both switches, the organisation's here and the device's two
        // lines below. Both are on, so the position report can be expected despite the failed
        // start.
        auto settings = ql::test::safetyOrgSettings({walkButton()}, false);
        settings.enablePrivateIncidentZone = true;
        run.setOrgSettings(settings);
        ql::test::run(run.container().notifier(ql::location::incidentZoneEnabledProvider)->setEnabled(true));
        // Replaces the 200 that prepare() registered for the same path.
        run.server.on("POST", "/api/v2/contacts/escortlines", Reply::json(500, "{}"));
        ql::test::run(run.router->go(u"/home"_s));
        // The stack is built as a member would build it: choosing the PIN, confirming it, then the
        // time page. The PIN page is pushed twice, the second time with the chosen code, which
        // makes it the confirming visit.
        const QVariantMap pinExtra {{u"button"_s, QVariant::fromValue(walkButton())}, {u"pin"_s, kPin}};
        ql::test::run(run.router->push(u"/safety/escortline_set_pin_code"_s,
                                       QVariantMap {{u"button"_s, QVariant::fromValue(walkButton())}}));
        ql::test::run(run.router->push(u"/safety/escortline_set_pin_code"_s, pinExtra));
        ql::test::run(run.router->push(u"/safety/escortline_checkin_time"_s, pinExtra));
        const QStringList before = run.stack();
        const auto create = run.container().notifier(ql::safety::createEscortlineNotifierProvider);
        ql::test::run(create->requestCurrentPosition());
        ql::safety::EscortlineCheckInTimePageState page(&run.container(), nullptr);
        page.setButton(run.router->topProperties().value(u"button"_s));
        page.setPin(run.router->topProperties().value(u"pin"_s));
        page.clickStartBtn(u"15"_s);
        // Waiting for the position report also lets the failed start finish, as the checks below
        // depend on its outcome.
        QL_TRY_COMPARE(run.requestsTo("POST", u"/locations/batch"_s).size(), 1);
        QCOMPARE(run.requestsTo("POST", kJourneyPath).size(), 1);
        QCOMPARE(run.toasts.size(), 1);
        QVERIFY(!page.loading());
        QCOMPARE(run.stack(), before);

        // Without a device id nothing is sent and the page is not left loading.
        auto account = run.run->cache()->currentAccount();
        account.deviceId.reset();
        ql::test::run(run.session->setActiveAccount(account));
        // The first start has been answered, so a new fetch gives the second press a position
        // again. The missing device id is then the only thing that can stop it.
        ql::test::run(create->requestCurrentPosition());
        page.clickStartBtn(u"15"_s);
        SafetyRun::settle();
        // Still the one request from the first press: the second one failed before anything was
        // sent. It must end in an error state, because a state left loading would block the page.
        QCOMPARE(run.requestsTo("POST", kJourneyPath).size(), 1);
        QVERIFY(create->state() && create->state()->hasError());
        QVERIFY(!page.loading());
        // ... and the member is told.
        QL_TRY_COMPARE(run.toasts.size(), 2);
        QCOMPARE(run.toasts.last(), ql::Localization::current().genericErrorText());
    }

    /// The program's sign-in road: the device registered at sign-in reaches the journey start of the
    /// same run (the session's copy of the account, not only the account store's).
    void journeyAfterAFreshSignIn()
    {
        // prepare() is left out on purpose here. Its fixed device id dev-1 would hide whether the
        // id registered at sign-in gets through.
        SafetyRun run;
        run.server.on("POST", "/api/v2/authorizations/oauth2/token",
                      Reply::json(200, ql::test::signInJson(u"acc-2"_s, "7", u"new"_s)));
        run.server.on(
            "GET", "/api/v2/contacts/me",
            Reply::json(
                200,
                R"({"accountId":"acc-2","contactId":"c-2","firstName":"Ann","lastName":"Lee","status":"Active","registeredType":null})"));
        run.server.on("POST", "/api/v2/organizations/settings",
                      Reply::json(200, R"({"organizationId":7,"organizationName":"Harbour Trust","enableSecureChat":false})"));
        // The device id dev-9 appears nowhere else in the set-up, so finding it in the start
        // request proves that it came from this reply.
        run.server.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-9"})"));
        run.server.on("POST", "/api/v2/contacts/escortlines", Reply::json(200, "{\"id\":77}"));
        const auto users = run.container().read(ql::data::userRepositoryProvider);
        // The sign-in is followed to its last value, and any failure is printed in words, since a
        // missing reply above would otherwise only show up as an odd start request.
        const auto signedIn = ql::test::runToEnd(users->login(u"ann"_s, u"pw"_s, u"7"_s));
        QVERIFY2(!signedIn->failure, ql::describe(signedIn->failure).c_str());
        QCOMPARE(run.requestsTo("POST", u"/api/v2/contacts/devices"_s).size(), 1);

        const auto create = run.container().notifier(ql::safety::createEscortlineNotifierProvider);
        ql::test::run(create->requestCurrentPosition());
        std::optional<qint64> answered;
        ql::safety::CreateEscortlineNotifier::Callback callback = [&answered](ql::data::safety::SafetyResponseModel answer) {
            answered = answer.id;
        };
        ql::test::run(create->createEscortline(walkButton(), 15, u"MINUTES"_s, callback));
        const auto sent = run.requestsTo("POST", kJourneyPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(sent.first().body.endsWith("\"deviceId\":\"dev-9\",\"serverHandled\":false}"), sent.first().body.constData());
        // The start is sent with the credentials of the fresh sign-in, so the session is complete
        // and does not merely hold the device id.
        QCOMPARE(sent.first().header("Authorization").startsWith("token "), true);
        QCOMPARE(answered, std::optional<qint64>(77));
        QVERIFY(run.toasts.isEmpty());
    }

    /// Without a position the start and the end carry 0, 0 with "fakeGis" true, and are not held up.
    void noPositionIsMarkedFake()
    {
        SafetyRun run;
        prepare(run);
        // The fake geolocation has no position to give from here on. Both the start and the end
        // must go out all the same, since a member without a fix still needs the journey.
        run.geolocation->position.reset();
        const auto create = run.container().notifier(ql::safety::createEscortlineNotifierProvider);
        ql::test::run(create->requestCurrentPosition());
        // The callback stays empty, so the creation also has to get through its answer with nobody
        // to tell.
        ql::safety::CreateEscortlineNotifier::Callback nothing;
        ql::test::run(create->createEscortline(walkButton(), 15, u"MINUTES"_s, nothing));
        QCOMPARE(
            run.requestsTo("POST", kJourneyPath).first().body,
            QByteArray(
                "{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":3,\"buttonName\":\"Walk\",\"fakeGis\":true,"
                "\"phoneNumber\":\"\",\"interval\":15,\"timeUnit\":\"MINUTES\",\"deviceId\":\"dev-1\",\"serverHandled\":false}"));
        const auto stop = run.container().notifier(ql::safety::stopEscortlineNotifierProvider);
        // The end works out its own position and marks it as fake by itself. It does not depend on
        // what the start sent.
        const auto answer = ql::test::run(stop->stopEscortline(77, walkButton()));
        QCOMPARE(answer ? answer->id : std::nullopt, std::optional<qint64>(77));
        QCOMPARE(run.requestsTo("PUT", kJourneyEndPath).first().body,
                 QByteArray("{\"latitude\":0.0,\"longitude\":0.0,\"buttonId\":3,\"buttonName\":\"Walk\",\"fakeGis\":true}"));
    }

    /// The check-in time page: 15 minutes → the request keeps 15 "MINUTES", the running page gets 900
    /// seconds, and the three set-up pages close.
    void startOpensTheRunningPage()
    {
        SafetyRun run;
        prepare(run);
        ql::test::run(run.router->go(u"/home"_s));
        const QVariantMap pinExtra {{u"button"_s, QVariant::fromValue(walkButton())}, {u"pin"_s, kPin}};
        ql::test::run(run.router->push(u"/safety/escortline_set_pin_code"_s,
                                       QVariantMap {{u"button"_s, QVariant::fromValue(walkButton())}}));
        ql::test::run(run.router->push(u"/safety/escortline_set_pin_code"_s, pinExtra));
        ql::test::run(run.router->push(u"/safety/escortline_checkin_time"_s, pinExtra));
        ql::test::run(run.container().notifier(ql::safety::createEscortlineNotifierProvider)->requestCurrentPosition());
        ql::safety::EscortlineCheckInTimePageState page(&run.container(), nullptr);
        page.setButton(run.router->topProperties().value(u"button"_s));
        page.setPin(run.router->topProperties().value(u"pin"_s));
        QCOMPARE(page.initialInterval(), 1);
        QCOMPARE(page.unit(), u"MINUTES"_s);
        // 0 is refused on the page itself with a toast. The stack check after the next press would
        // fail if this one had started anything.
        page.clickStartBtn(u"0"_s);
        QCOMPARE(run.toasts, QStringList {u"Check-in time could not be 0 min."_s});
        page.clickStartBtn(u"15"_s);
        QL_TRY_COMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/escortline_active"_s}));
        QVERIFY(run.requestsTo("POST", kJourneyPath).first().body.contains("\"interval\":15,\"timeUnit\":\"MINUTES\""));
        const QVariantMap shown = run.router->topProperties();
        // 15 minutes times 60 gives 900. The request keeps the member's unit, but the running page
        // counts in seconds, so the conversion has to happen between the two and only once.
        QCOMPARE(shown.value(u"interval"_s).toLongLong(), 900);
        QCOMPARE(shown.value(u"escortlineId"_s).toLongLong(), 77);
        // The PIN travels inside a SecretText and is read only through reveal(). As a plain string
        // among the route's properties it could end up in a log line.
        QCOMPARE(shown.value(u"pin"_s).value<ql::router::SecretText>().reveal(), kPin);
    }

    // --- the PIN rules on the running page ---

    void pinRules_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("exitMode");
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<int>("panics");
        QTest::addColumn<bool>("running");
        const QStringList journeyPage {u"/home"_s, u"/safety/escortline_active"_s};
        const QStringList sosPage {u"/home"_s, u"/safety/sos"_s};
        const QStringList home {u"/home"_s};
        QTest::newRow("the PIN checks in") << QStringList {kPin} << false << QList<int> {int(PinEntryOutcome::checkIn)}
                                           << QStringList {} << journeyPage << 0 << true;
        // Each wrong code takes one of the three attempts. The first two are told with what
        // remains, 2 and then 1. The third shows no toast, because it goes straight to the SOS
        // page.
        QTest::newRow("three wrong codes: the SOS page")
            << QStringList {u"1111"_s, u"1112"_s, u"1113"_s} << false
            << QList<int> {int(PinEntryOutcome::wrong), int(PinEntryOutcome::wrong), int(PinEntryOutcome::sos)}
            << QStringList {u"2 attempts remaining"_s, u"1 attempt remaining"_s} << sosPage << 1 << false;
        // The duress code leads back to /home just as a normal exit does, with no SOS page and no
        // toast, while the panic goes out unseen. Anything added to the screen here would give the
        // member away.
        QTest::newRow("the duress code: a silent SOS")
            << QStringList {kDuress} << false << QList<int> {int(PinEntryOutcome::duress)} << QStringList {} << home << 1
            << false;
        // The duress code is looked at before the mode. In exit mode it must raise the panic too,
        // and not count as a wrong code.
        QTest::newRow("the duress code in exit mode")
            << QStringList {kDuress} << true << QList<int> {int(PinEntryOutcome::duress)} << QStringList {} << home << 1 << false;
        QTest::newRow("a wrong code in exit mode uses an attempt")
            << QStringList {u"0000"_s} << true << QList<int> {int(PinEntryOutcome::wrong)}
            << QStringList {u"2 attempts remaining"_s} << journeyPage << 0 << true;
        QTest::newRow("the PIN in exit mode ends the journey")
            << QStringList {kPin} << true << QList<int> {int(PinEntryOutcome::exit)} << QStringList {} << home << 0 << false;
        // An incomplete entry costs no attempt and shows no toast, so pressing too early does no
        // harm.
        QTest::newRow("fewer than four digits: nothing")
            << QStringList {u"12"_s} << false << QList<int> {int(PinEntryOutcome::incomplete)} << QStringList {} << journeyPage
            << 0 << true;
    }
    void pinRules()
    {
        QFETCH(QStringList, codes);
        QFETCH(bool, exitMode);
        QFETCH(QList<int>, outcomes);
        QFETCH(QStringList, toasts);
        QFETCH(QStringList, stack);
        QFETCH(int, panics);
        QFETCH(bool, running);
        SafetyRun run;
        prepare(run);
        run.listenToSos();
        ql::home::EscortlineCountdownReaction reaction(run.container());
        auto page = openJourneyPage(run);
        const auto notifier = journey(run);
        QVERIFY(notifier->isRunning());
        QCOMPARE(notifier->state(), 900);
        const std::optional<qint64> firstStart = notifier->startTime();
        // 30 seconds pass before the first code, so a check-in that starts the ring again (870
        // back to 900) can be told from one that does nothing.
        run.seconds(30);
        if (exitMode)
            page->clickExit();
        QList<int> got;
        for (const QString& code : codes) {
            // The work started by one code is given time to finish before the next is entered, so
            // the attempts are counted in order.
            got.append(page->submit(code));
            SafetyRun::settle();
        }
        QCOMPARE(got, outcomes);
        QL_TRY_COMPARE(run.stack(), stack);
        // Only the heard SOS has a page, and that page sends the panic. For the duress code no
        // page is opened here, and the panic must arrive anyway.
        std::unique_ptr<ql::safety::SosPageState> sosPage;
        if (stack.last() == u"/safety/sos"_s)
            sosPage = openSosPage(run);
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), panics);
        if (panics > 0)
            QCOMPARE(panicBody(run)["escortlineId"].get<qint64>(), 77);
        QCOMPARE(run.toasts, toasts);
        QL_TRY_COMPARE(notifier->isRunning(), running);
        // A check-in starts the interval again from now. The count is back at 900, and the start
        // time has moved by the 30 seconds that passed, in the notifier as well as in the stored
        // record. If the record kept the old start, a restart of the app would resume with too
        // little time.
        if (outcomes.last() == int(PinEntryOutcome::checkIn)) {
            QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), 1);
            const Json checkIn = Json::parse(run.requestsTo("POST", ql::test::kCheckInPath).first().body.toStdString());
            QCOMPARE(checkIn["escortlineId"].get<qint64>(), 77);
            QCOMPARE(notifier->state(), 900);
            QCOMPARE(notifier->startTime(), std::optional<qint64>(*firstStart + 30000));
            QL_TRY_COMPARE(storage(run)->getMap(u"escortlineInfo"_s)->value("startTime", qint64(0)), *firstStart + 30000);
        }
        // Ending a journey sends the end request once and removes the stored record. A record left
        // behind could bring the ended journey back at the next start.
        if (outcomes.last() == int(PinEntryOutcome::exit)) {
            QCOMPARE(run.requestsTo("PUT", kJourneyEndPath).size(), 1);
            QCOMPARE(
                run.requestsTo("PUT", kJourneyEndPath).first().body,
                QByteArray("{\"latitude\":51.5,\"longitude\":-0.1276,\"buttonId\":3,\"buttonName\":\"Walk\",\"fakeGis\":false}"));
            QVERIFY(!storage(run)->getMap(u"escortlineInfo"_s));
        }
        if (outcomes.last() == int(PinEntryOutcome::duress))
            QVERIFY(journey(run)->silentSOS());
        QVERIFY2(run.uncaught.isEmpty(), qPrintable(run.uncaught.join(u" | "_s)));
    }

    /// A journey check-in the server does not answer in time (slow past the client's time-out): the ring has
    /// started afresh, as after every PIN, and the member is told that it has not reached the organisation
    /// and will be sent again (a toast once, and on the journey page until it is settled); it is sent again
    /// 10 s later until the server answers, and one that goes through then says so. An answered refusal is
    /// told and not sent again; a newer check-in or the journey's end stops the sending again.
    void checkInWithoutAnswer_data()
    {
        QTest::addColumn<QList<ql::test::Action>>("answers");
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("checkIns");
        // The expected texts come from the same localization as the app's, so a change of wording
        // does not break the rows.
        const QString notSent = ql::Localization::current().escortlineCheckInNotSent();
        const QString success = ql::Localization::current().checkInSuccess();
        const Reply taken = Reply::json(200, "{\"id\":\"ci-1\"}");
        using Action = ql::test::Action;
        QTest::newRow("time-out, then taken")
            << QList<Action> {Action::stall(), taken} << QString() << QStringList {notSent, success} << 2;
        // Two time-outs still give one notSent toast: the member is told once, and then only of
        // the success. The stalls and the final answer add up to 3 check-ins.
        QTest::newRow("time-out twice, then taken")
            << QList<Action> {Action::stall(), Action::stall(), taken} << QString() << QStringList {notSent, success} << 3;
        // The second answer would accept a check-in, so a wrongly repeated one would show as a
        // success toast and as a second request.
        QTest::newRow("refused with a code: not sent again")
            << QList<Action> {Reply::json(400, "{\"error\":{\"code\":11303}}"), taken} << QString()
            << QStringList {u"Check-in is not available for your organization."_s} << 1;
        // The new check-in is the second request and is taken at once. The first one must give up
        // its wait, or a third request would follow. No success toast is expected, since that one
        // belongs to a check-in sent again.
        QTest::newRow("a newer check-in takes over")
            << QList<Action> {Action::stall(), taken} << u"pin"_s << QStringList {notSent} << 2;
        QTest::newRow("the journey ended meanwhile")
            << QList<Action> {Action::stall(), taken} << u"exit"_s << QStringList {notSent} << 1;
    }
    void checkInWithoutAnswer()
    {
        QFETCH(QList<ql::test::Action>, answers);
        QFETCH(QString, then);
        QFETCH(QStringList, toasts);
        QFETCH(int, checkIns);
        // The member API client of the run, with a short time-out.
        SafetyRun run({ql::rest::qlHttpClientProvider.overrideWith([](ql::Ref& ref) {
            ql::rest::HttpClientOptions options;
            options.receiveTimeout = 300ms;
            return ql::rest::buildQlHttpClient(ref, options);
        })});
        prepare(run);
        // The answers are given out in the order of the requests, in place of the single reply
        // from prepare().
        run.server.on("POST", "/api/v2/contacts/checkins", answers);
        auto page = openJourneyPage(run);
        const auto notifier = journey(run);
        run.seconds(30);
        QCOMPARE(page->submit(kPin), int(PinEntryOutcome::checkIn));
        // Checked right after the submit, before the server can have answered: the ring must not
        // depend on the check-in getting through.
        QCOMPARE(notifier->state(), 900); // the ring runs afresh at once
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), 1);
        QL_TRY_VERIFY(!run.toasts.isEmpty());
        QCOMPARE(run.toasts.first(), toasts.first());
        const bool unanswered = toasts.first() == ql::Localization::current().escortlineCheckInNotSent();
        QCOMPARE(page->checkInUnanswered(), unanswered); // said on the page until it is settled
        if (then == u"pin"_s) {
            QCOMPARE(page->submit(kPin), int(PinEntryOutcome::checkIn));
            QVERIFY(!page->checkInUnanswered()); // the member acted
            QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), 2);
        } else if (then == u"exit"_s) {
            page->clickExit();
            QCOMPARE(page->submit(kPin), int(PinEntryOutcome::exit));
            QL_TRY_VERIFY(!notifier->isRunning());
            QVERIFY(!page->checkInUnanswered());
        }
        // A check-in without an answer waits 10 s on the app's clock, then goes again.
        const auto waits = [&run] {
            const auto& sleeps = run.run->clock.sleeps();
            return int(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(10s)));
        };
        // One check-in in most rows, two where a newer one has already gone out. In that row and
        // in the exit row it equals `checkIns`, so the loop below does not run.
        const int sentFirst = int(run.requestsTo("POST", ql::test::kCheckInPath).size());
        for (int sent = sentFirst; sent < checkIns; ++sent) {
            // The clock may only be moved once the wait has begun. Advancing it earlier would pass
            // before the sleep exists, and the check-in would then never go again. After n
            // unanswered check-ins there must be n waits.
            QL_TRY_COMPARE(waits(), sent);
            QCOMPARE(page->checkInUnanswered(), then.isEmpty());
            run.seconds(10);
            QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), sent + 1);
        }
        QL_TRY_COMPARE(run.toasts, toasts);
        // In the rows with a newer check-in or an exit, the old wait is already in this number.
        // Another 30 seconds let it expire, and its end must lead neither to a request nor to a
        // new wait.
        const int waited = waits();
        run.seconds(30);
        QCOMPARE(waits(), waited); // nothing waits to go again
        QCOMPARE(run.requestsTo("POST", ql::test::kCheckInPath).size(), checkIns);
        QCOMPARE(run.toasts, toasts);
        QVERIFY(!run.container().read(ql::safety::journeyCheckInUnansweredProvider));
        // A check-in that is sent again must still name its journey, so each request is looked at
        // and not just the first.
        for (const auto& request : run.requestsTo("POST", ql::test::kCheckInPath))
            QCOMPARE(Json::parse(request.body.toStdString())["escortlineId"].get<qint64>(), 77);
        QVERIFY2(run.uncaught.isEmpty(), qPrintable(run.uncaught.join(u" | "_s)));
    }

    /// A failed end: the journey keeps running, the page stays in exit mode, and a toast says so; the
    /// local stop waits for the answer.
    void failedExitKeepsTheJourney()
    {
        SafetyRun run;
        prepare(run);
        run.server.on("PUT", "/api/v2/contacts/escortlines/77", Reply::json(500, "{}"));
        auto page = openJourneyPage(run);
        page->clickExit();
        QCOMPARE(page->submit(kPin), int(PinEntryOutcome::exit));
        // The exit code was right, but the end request has not been answered. Stopping here would
        // leave the member without a countdown while the server still has the journey open.
        QVERIFY(journey(run)->isRunning()); // not before the answer
        QL_TRY_COMPARE(run.requestsTo("PUT", kJourneyEndPath).size(), 1);
        QL_TRY_COMPARE(run.toasts.size(), 1);
        SafetyRun::settle();
        // After the refusal everything needed for another try is in place: the countdown, exit
        // mode, the page and the stored record. Loading is off, so a code can be entered again.
        QVERIFY(journey(run)->isRunning());
        QVERIFY(page->exitMode());
        QVERIFY(!page->loading());
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/escortline_active"_s}));
        QVERIFY(storage(run)->getMap(u"escortlineInfo"_s));
    }

    /// Reopening the page of a running journey keeps its count and attempts.
    void reopeningKeepsTheCount()
    {
        SafetyRun run;
        prepare(run);
        auto page = openJourneyPage(run);
        run.seconds(20);
        page->submit(u"1111"_s);
        // The page object goes and its route is popped, but the journey lives in the container's
        // notifier and continues without them.
        page.reset();
        ql::test::run(run.router->pop());
        ql::test::run(ql::safety::gotoRunningEscortline(run.ref()));
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/escortline_active"_s}));
        // The helper passes the full 900 again. The page must see that a journey is running and
        // not start a new one, which would show as 900 with 3 attempts in place of 880 with 2.
        auto again = openJourneyPage(run);
        QCOMPARE(journey(run)->state(), 880);
        QCOMPARE(journey(run)->remainingAttempts(), 2);
    }

    /// A tap on the journey's check-in notification opens the running page while a journey runs, once:
    /// not again while it is shown, and not at all without a journey.
    void notificationTapOpensTheRunningPageOnce()
    {
        SafetyRun run;
        prepare(run);
        ql::test::run(run.router->go(u"/home"_s));
        // No journey exists yet, so a leftover notification must not open a page without a journey
        // behind it.
        ql::test::run(ql::safety::showRunningEscortline(run.ref()));
        QCOMPARE(run.stack(), QStringList {u"/home"_s});
        // The page is opened only to start the journey. It is then closed, so the taps find a
        // running journey that is not on screen.
        auto page = openJourneyPage(run);
        page.reset();
        ql::test::run(run.router->pop());
        ql::test::run(ql::safety::showRunningEscortline(run.ref()));
        ql::test::run(ql::safety::showRunningEscortline(run.ref()));
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/escortline_active"_s}));
        const QVariantMap shown = run.router->topProperties();
        QCOMPARE(shown.value(u"interval"_s).toLongLong(), 900);
        QCOMPARE(shown.value(u"escortlineId"_s).toLongLong(), 77);
    }

    /// The system SOS while a journey runs: the end on the server, then the local stop with the toast,
    /// and the SOS page for the system button without journey id.
    void systemSosEndsTheJourney()
    {
        SafetyRun run;
        prepare(run);
        const auto sosButton = ql::test::safetyButton(7, u"SOS"_s, u"SOS"_s, {}, true);
        // The system SOS needs a button of its own in the organisation's settings, so one with
        // another id stands beside the journey button.
        run.setOrgSettings(ql::test::safetyOrgSettings({sosButton, walkButton()}, false));
        auto page = openJourneyPage(run);
        page.reset();
        ql::test::run(run.router->pop());
        ql::test::run(ql::safety::clickSystemSOS(run.ref()));
        QCOMPARE(run.stack(), (QStringList {u"/home"_s, u"/safety/sos"_s}));
        // A missing property and a null one both mean that no journey id was given. The SOS must
        // not carry the id of a journey that is being ended.
        QVERIFY(!run.router->topProperties().value(u"escortlineId"_s).isValid()
                || run.router->topProperties().value(u"escortlineId"_s).isNull());
        // The end request and the local stop are waited for separately, because the SOS page opens
        // at once and does not wait for them.
        QL_TRY_COMPARE(run.requestsTo("PUT", kJourneyEndPath).size(), 1);
        QL_TRY_VERIFY(!journey(run)->isRunning());
        QCOMPARE(run.toasts, QStringList {u"Escortline is no longer active."_s});
    }

    // --- the journey button ---

    void chaperoneButton_data()
    {
        QTest::addColumn<bool>("duress");
        QTest::addColumn<bool>("explained");
        QTest::addColumn<QString>("route");
        QTest::newRow("no duress code: only the dialog, then the safety settings") << false << false << u"/safetySetting"_s;
        // The rows follow the order of the checks: the duress code first, then whether the
        // explanation was shown. Without a duress code the member gets no further than the
        // settings.
        QTest::newRow("first journey: the explanation") << true << false << u"/safety/escortline_explanation"_s;
        QTest::newRow("later journeys: the PIN page") << true << true << u"/safety/escortline_set_pin_code"_s;
    }
    void chaperoneButton()
    {
        QFETCH(bool, duress);
        QFETCH(bool, explained);
        QFETCH(QString, route);
        SafetyRun run;
        prepare(run);
        if (!duress)
            ql::test::run(run.session->clearDuressCode());
        if (explained)
            ql::test::run(storage(run)->putString(u"showedEscortlineExplanation"_s, true));
        ql::test::run(run.router->go(u"/home"_s));
        const auto actions = run.container().read(ql::safety::safetyActionsProvider);
        ql::test::run(actions->performAction(walkButton()));
        QCOMPARE(run.stack().last(), route);
        // Showing the explanation sets the mark, so with a duress code it is set in both rows.
        // Without one the explanation is not reached and must not count as seen.
        QCOMPARE(storage(run)->getBool(u"showedEscortlineExplanation"_s), duress);
        SafetyRun::settle();
        // The position for the coming journey is fetched only when one can start.
        QCOMPARE(run.geolocation->positionRequests.isEmpty(), !duress);
    }

    // --- the pages' small rules ---

    void timeString_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // A count below zero is shown as 00:00, not with a minus sign.
        QTest::newRow("negative") << qint64(-5) << u"00:00"_s;
        QTest::newRow("0") << qint64(0) << u"00:00"_s;
        QTest::newRow("245") << qint64(245) << u"04:05"_s;
        QTest::newRow("3599") << qint64(3599) << u"59:59"_s;
        // The hours appear only from 3600 on, so 3599 is still 59:59. In the last row 36061 is
        // 36000 + 60 + 1, which gives 10:01:01.
        QTest::newRow("3600") << qint64(3600) << u"01:00:00"_s;
        QTest::newRow("over ten hours") << qint64(36061) << u"10:01:01"_s;
    }
    void timeString()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(ql::safety::toTimeString(seconds), text);
    }

    // Cleaning and validating are separate steps: the first only shortens the text, the second
    // accepts 1 to 60. So 0 and 61 stay in the field as typed and merely count as invalid.
    void intervalText_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("valid");
        QTest::newRow("0") << u"0"_s << u"0"_s << false;
        QTest::newRow("61") << u"61"_s << u"61"_s << false;
        QTest::newRow("empty") << QString() << QString() << false;
        // The leading zero is kept in the field, and the value is still read as 5.
        QTest::newRow("05") << u"05"_s << u"05"_s << true;
        QTest::newRow("60") << u"60"_s << u"60"_s << true;
        QTest::newRow("1") << u"1"_s << u"1"_s << true;
        // Eleven digits are cut to ten. The result remains out of range, so shortening a text does
        // not make it valid here.
        QTest::newRow("too many digits lose the last") << u"12345678901"_s << u"1234567890"_s << false;
    }
    void intervalText()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, valid);
        using State = ql::safety::EscortlineCheckInTimePageState;
        QCOMPARE(State::cleanedInterval(typed), kept);
        QCOMPARE(State::isIntervalValid(kept), valid);
    }

    void errorColour()
    {
        using State = ql::safety::EscortlineCheckInTimePageState;
        // The values are alpha, red, green, blue. fromRgba() takes the leading FF as full opacity,
        // and QColor compares the alpha as well, so the page's colour must be opaque to be equal.
        QCOMPARE(State::findThemeErrorColor(true), QColor::fromRgba(0xFFF2B8B5));
        QCOMPARE(State::findThemeErrorColor(false), QColor::fromRgba(0xFFB3261E));
    }

    void pinPage_data()
    {
        QTest::addColumn<bool>("confirming");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");
        QTest::newRow("choosing: four digits") << false << u"1357"_s << true << QString();
        // Three digits are not valid, but there is no message either, since the member is still
        // typing.
        QTest::newRow("choosing: three digits") << false << u"135"_s << false << QString();
        QTest::newRow("choosing: the duress code") << false << kDuress << false << u"Cannot be equal to duress code."_s;
        QTest::newRow("confirming: the same") << true << kPin << true << QString();
        QTest::newRow("confirming: another") << true << u"1357"_s << false << u"Your codes do not match."_s;
        // While confirming, the only question is whether the code equals the chosen one. The
        // message speaks of codes that do not match and must not reveal that this is the duress
        // code.
        QTest::newRow("confirming: the duress code is not compared again")
            << true << kDuress << false << u"Your codes do not match."_s;
    }
    void pinPage()
    {
        QFETCH(bool, confirming);
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        SafetyRun run;
        prepare(run);
        ql::safety::EscortlineSetPinCodePageState page(&run.container(), nullptr);
        page.setButton(QVariant::fromValue(walkButton()));
        // Having a chosen PIN is what makes this a confirming visit, as there is no separate flag
        // for it. It is wrapped in a SecretText, as the route hands it over.
        if (confirming)
            page.setPin(QVariant::fromValue(ql::router::SecretText(kPin)));
        QCOMPARE(page.confirming(), confirming);
        QCOMPARE(page.isValid(code), valid);
        QCOMPARE(page.validate(code), message);
        // The error mark needs a complete code of four digits that is not valid. 135 is therefore
        // invalid but not marked, while 1357 in the confirming step is both.
        QCOMPARE(page.isError(code), code.size() == 4 && !valid);
    }

    /// The PIN page moves on: a chosen code to the confirming visit, the duress code refused with a
    /// toast, the confirmed code 100 ms later to the check-in time page.
    void pinPageContinues()
    {
        SafetyRun run;
        prepare(run);
        ql::test::run(run.router->go(u"/home"_s));
        ql::test::run(run.router->push(u"/safety/escortline_set_pin_code"_s,
                                       QVariantMap {{u"button"_s, QVariant::fromValue(walkButton())}}));
        ql::safety::EscortlineSetPinCodePageState choosing(&run.container(), nullptr);
        choosing.setButton(run.router->topProperties().value(u"button"_s));
        choosing.clickContinueBtn(kDuress);
        QCOMPARE(run.toasts, QStringList {u"Cannot be equal to duress code."_s});
        choosing.clickContinueBtn(kPin);
        // Home, the choosing visit and the confirming one make 3. The refused duress code before
        // it must not have pushed a page, or there would be more.
        QL_TRY_COMPARE(run.stack().size(), 3);
        ql::safety::EscortlineSetPinCodePageState confirming(&run.container(), nullptr);
        confirming.setButton(run.router->topProperties().value(u"button"_s));
        confirming.setPin(run.router->topProperties().value(u"pin"_s));
        QVERIFY(confirming.confirming());
        confirming.clickContinueBtn(kPin);
        // The clock has not moved, so the 100 ms are still to come and the stack must be
        // unchanged. Only the advance below lets the page move on.
        SafetyRun::settle();
        QCOMPARE(run.stack().size(), 3);
        run.run->clock.advance(100ms);
        QL_TRY_COMPARE(run.stack().last(), u"/safety/escortline_checkin_time"_s);
    }

    /// After a whole journey the PIN and the duress code appear in no log line and in no property a
    /// page's state shows.
    void secretsStayOutOfLogsAndProperties()
    {
        // Standard output goes to a file for the journey.
        QTemporaryFile out;
        QVERIFY(out.open());
        // Text still in the buffer belongs to earlier tests. It is written to the real output now,
        // before the descriptor is switched, or it would end up in the file.
        std::fflush(stdout);
        const int saved = ::dup(STDOUT_FILENO);
        // The switch is made on the descriptor itself, so whatever writes to standard output is
        // caught, whichever library it goes through.
        QVERIFY(::dup2(out.handle(), STDOUT_FILENO) >= 0);
        // A failing check returns from the test at once. The guard then gives the program its
        // output back, so the failure and the results of later tests are still printed.
        auto restore = qScopeGuard([saved] {
            std::fflush(stdout);
            ::dup2(saved, STDOUT_FILENO);
            ::close(saved);
        });
        SafetyRun run;
        prepare(run);
        run.listenToSos();
        ql::home::EscortlineCountdownReaction reaction(run.container());
        auto page = openJourneyPage(run);
        // A wrong code, a check-in and an exit take the secrets through the main paths of a
        // journey before the log is searched.
        page->submit(u"1111"_s);
        page->submit(kPin);
        run.seconds(30);
        page->clickExit();
        page->submit(kPin);
        QL_TRY_VERIFY(!journey(run)->isRunning());
        const QMetaObject* meta = page->metaObject();
        // Starting at propertyOffset() leaves out the properties inherited from the base classes
        // and reads those the page declares itself. A property added later is covered without a
        // change here.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QVariant value = meta->property(i).read(page.get());
            QVERIFY2(!value.toString().contains(kPin), meta->property(i).name());
            QVERIFY2(!value.toString().contains(kDuress), meta->property(i).name());
        }
        const QVariant handle = page->pin();
        // A value that cannot become a string gives an empty toString(), so the loop alone would
        // say little about the PIN. This states directly that the handle does not turn into text.
        QVERIFY(!handle.canConvert<QString>());
        QVERIFY(!anywhere(kPin));
        QVERIFY(!anywhere(kDuress));
        // The duress code raises its silent SOS on a second journey; the panic's lines go to standard output.
        auto second = openJourneyPage(run);
        // The duress path comes last because it ends the journey and sends the panic, whose lines
        // are then part of the captured output.
        second->submit(kDuress);
        QL_TRY_COMPARE(run.requestsTo("POST", ql::test::kPanicPath).size(), 1);
        SafetyRun::settle();
        // The output is given back by hand here because the file is to be read next. Without the
        // dismissal the guard would run as well and close the saved descriptor a second time.
        restore.dismiss();
        // The flush must come before the descriptor is switched back. Otherwise the last lines
        // would go to the terminal and escape the search.
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
        // The redirected output moved the file's shared position to its end, so reading has to
        // start again from the beginning.
        out.seek(0);
        const QByteArray printed = out.readAll();
        QVERIFY(!printed.contains(kPin.toUtf8()));
        QVERIFY(!printed.contains(kDuress.toUtf8()));
        // The log sink is searched once more, since the duress journey has added lines after the
        // first search.
        QVERIFY(!anywhere(kPin));
        QVERIFY(!anywhere(kDuress));
    }
};

#include "tst_escortline.moc"

} // namespace QL_FILE_SCOPE

// QTEST_MAIN defines main(), which has to be at global scope, so it stands outside the namespace
// and names the class in full.
QTEST_MAIN(QL_FILE_SCOPE::TestEscortline)
