// The home tab's properties against the fake member API: the first load stores the organisation
// settings in the session, refreshes never do, the three fetches run together, and a failed refresh
// brings the previous tiles back.

#include "home_fixture.h"
#include "kernel/async/spawn.h"
#include "kernel/async/unhandled_error.h"
#include "kit/patience.h"
#include "ql_localization/l10n_generated.h"
#include "ui/mobile/home/home_notifier.h"
#include "ui/mobile/home/home_state.h"
#include "ui/mobile/home/home_tiles.h"
#include "ui/mobile/travel/travel_gate.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace ql;
using namespace ql::home;
using ql::test::HomeFixture;
using ql::test::Reply;
using ql::test::Action;

namespace {

// Kept as QString because requestsTo() and the recorded requests use it; the routes take bytes and
// convert it.
const QString kSettingsPath = u"/api/v2/organizations/settings"_s;
const QString kProvidersPath = u"/api/v2/providers"_s;

// The name goes into the JSON unescaped, so it must hold no quote or backslash. Both places are
// filled by one arg() call, so a percent sign in the name is not replaced again.
QByteArray settingsBody(const QString& name, bool scheduling = false)
{
    return u"{\"organizationId\": 1, \"organizationName\": \"%1\", \"enableScheduling\": %2}"_s
        .arg(name, scheduling ? u"true"_s : u"false"_s)
        .toUtf8();
}

const QByteArray kOneProvider = R"([{"id": "p-1", "name": "Facilities"}])";

} // namespace

// Most tests set the server's answers, let loaded() bring in the first properties, and then
// refresh through updateProperties(). Failures nobody catches are collected in m_failures by a
// handler set for each test.
class TestHomeNotifier : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<HomeFixture>();
        QVERIFY(m_fx->server.port() != 0);
        m_failures.clear();
        // The handler is shared by the whole process, so the previous one is kept and put back in
        // cleanup(). It replaces the usual reaction and lets a test count the failures.
        m_previousHandler = setUnhandledErrorHandler([this](std::exception_ptr failure) { m_failures.append(failure); });
    }

    void cleanup()
    {
        // Put back before the fixture goes, so a failure during its teardown reaches the previous
        // handler.
        setUnhandledErrorHandler(m_previousHandler);
        m_fx.reset();
    }

    void firstLoadStoresTheSettingsAndRefreshesDoNot()
    {
        // The answers are used in turn: the first load gets First, the two refreshes Second and
        // Third. The name then tells which answer a value came from.
        m_fx->server.on("POST", kSettingsPath.toUtf8(),
                        QList<Action> {Reply::json(200, settingsBody(u"First"_s)), Reply::json(200, settingsBody(u"Second"_s)),
                                       Reply::json(200, settingsBody(u"Third"_s))});
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, kOneProvider));
        // A screen that watches the session's settings, as the tiles do.
        QList<QString> seen;
        auto watching = m_fx->container().listen(sessionOrgSettingsProvider, [&seen](const auto&, const auto& next) {
            seen.append(next ? next->organizationName : u"none"_s);
        });
        QVERIFY(!m_fx->container().read(sessionOrgSettingsProvider));

        const HomeIconProperties first = loaded();
        QCOMPARE(first.orgSettings.organizationName, u"First"_s);
        QVERIFY(first.reportsEnabled);
        QVERIFY(!first.travelEnabled);
        QVERIFY(!first.refreshing);
        QCOMPARE(m_fx->requestsTo("POST", kSettingsPath).size(), 1);
        // The session and the provider over it are checked separately: the provider could still
        // hold an older value after the session has changed.
        QCOMPARE(m_fx->session()->getOrgSettings()->organizationName, u"First"_s);
        QCOMPARE(m_fx->container().read(sessionOrgSettingsProvider)->organizationName, u"First"_s);
        // Asks only that First was heard, not how often, so an additional notice does not fail the
        // test.
        QVERIFY(seen.contains(u"First"_s));

        // Every resume: one request each, new properties, the session untouched.
        for (const QString& expected : {u"Second"_s, u"Third"_s}) {
            // The refresh is run to its end, so `refreshing` must be false again afterwards.
            test::run(notifier()->updateProperties());
            QCOMPARE(properties()->orgSettings.organizationName, expected);
            QVERIFY(!properties()->refreshing);
        }
        // One request from the first load and one from each of the two refreshes.
        QCOMPARE(m_fx->requestsTo("POST", kSettingsPath).size(), 3);
        QCOMPARE(m_fx->session()->getOrgSettings()->organizationName, u"First"_s);
        QCOMPARE(m_fx->container().read(sessionOrgSettingsProvider)->organizationName, u"First"_s);

        // The stored copy too: the next start reads the first settings.
        m_fx->restart();
        // A refresh that wrote only to the store would pass the checks above, since they read the
        // running session. The restart brings it to light.
        QCOMPARE(m_fx->session()->getOrgSettings()->organizationName, u"First"_s);
    }

    void theThreeFetchesRunTogether()
    {
        // A held route records the request but does not answer. Were the fetches made one after
        // the other, the second would wait for the first and the wait for two requests would fail.
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Action::hold());
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Action::hold());
        m_fx->watch(homeNotifierProvider);

        // Both requests are out while neither is answered.
        QVERIFY(m_fx->server.waitForRequests(2));
        QCOMPARE(m_fx->server.heldReplies().size(), 2);
        QVERIFY(m_fx->container().read(homeNotifierProvider).isLoading());
        // The requests may arrive in either order, so each answer is chosen by path.
        for (const auto& held : m_fx->server.heldReplies()) {
            held->reply(held->request().path == kSettingsPath ? Reply::json(200, settingsBody(u"Demo"_s))
                                                              : Reply::json(200, "[]"));
        }
        const HomeIconProperties properties = loaded();
        QCOMPARE(properties.orgSettings.organizationName, u"Demo"_s);
        QVERIFY(!properties.reportsEnabled);
    }

    void reportFlag_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("toast");
        QTest::newRow("one provider") << 200 << kOneProvider << true << false;
        QTest::newRow("no providers") << 200 << QByteArray("[]") << false << false;
        // A failed providers request does not fail the load: the properties still come, with
        // reports off, and the member is told by a toast.
        QTest::newRow("failed request") << 500 << QByteArray("{}") << false << true;
        // The session ended meanwhile: its sign-out tells the member, the categories tell nothing more.
        QTest::newRow("token refresh refused") << 401 << QByteArray(R"({"errorCode": 401})") << false << false;
    }

    void reportFlag()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, enabled);
        QFETCH(bool, toast);
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Reply::json(200, settingsBody(u"Demo"_s)));
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(status, body));
        // Used by the 401 row: the refused providers request leads to a token refresh, and this
        // refuses that as well.
        m_fx->server.on("GET", "/api/v2/authorizations/token/refresh", Reply::json(401, R"({"errorCode": 401})"));

        QCOMPARE(loaded().reportsEnabled, enabled);
        const L10nEn english;
        // The expected text is built from the generated English strings, so a change of wording
        // does not break the test. The name of the failed service is placed inside the general
        // message.
        const QStringList expected =
            toast ? QStringList {english.genericAPIExceptionMessage(english.serviceProviderRequestFailed())} : QStringList {};
        QCOMPARE(m_fx->toasts, expected);
    }

    void aFailedFirstLoadGivesNoneAndLeavesTheSession()
    {
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Reply::json(400, R"({"error": {"code": 1001}})"));
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, kOneProvider));
        // loaded() cannot be used here, because it aborts the run when the first load ends without
        // properties.
        m_fx->watch(homeNotifierProvider);
        QL_TRY_VERIFY(!m_fx->container().read(homeNotifierProvider).isLoading());

        QVERIFY(!properties());
        QVERIFY(!m_fx->session()->getOrgSettings());
        QCOMPARE(m_fx->toasts, QStringList {L10nEn().messageExpired()}); // the exception handler's
        // The first load deals with its own failure. A failed refresh, by contrast, lets it
        // through to the uncaught-error handler.
        QVERIFY(m_failures.isEmpty());

        // The next resume loads them (without writing the session).
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Reply::json(200, settingsBody(u"Later"_s)));
        // A first load that failed does not hand its right to store the settings on to the next
        // refresh: the properties arrive, the session stays empty.
        test::run(notifier()->updateProperties());
        QCOMPARE(properties()->orgSettings.organizationName, u"Later"_s);
        QVERIFY(!m_fx->session()->getOrgSettings());
    }

    void aFailedRefreshBringsTheTilesBack()
    {
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Reply::json(200, settingsBody(u"Demo"_s, true)));
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, kOneProvider));
        // A copy, so it keeps the old values while the notifier moves on, and serves for the
        // comparison after the failure.
        const HomeIconProperties before = loaded();
        const auto sessionSettings = m_fx->container().read(sessionOrgSettingsProvider);
        const QList<HomeTile> tilesBefore = homeTiles(before, sessionSettings, false);
        QCOMPARE(tilesBefore.size(), 3); // Comms, Scheduling, Report

        // While the refresh runs the previous values are held, refreshing, and no tile shows.
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Action::hold());
        // Clears the record of the first load, so that what is held afterwards belongs to the
        // refresh.
        m_fx->server.clear();
        // Started without waiting: run() would block here, as the answer is only sent further
        // down.
        spawn(notifier()->updateProperties()); // as the lifecycle handler starts it
        // The settings come with other requests started together: wait for the settings' own.
        QL_TRY_VERIFY(!m_fx->server.heldReplies().isEmpty());
        // The old values stay available with the flag raised. The flag alone empties the tile
        // list: the settings are unchanged, yet no tile is given.
        QVERIFY(properties()->refreshing);
        QCOMPARE(properties()->orgSettings, before.orgSettings);
        QVERIFY(homeTiles(*properties(), sessionSettings, false).isEmpty());

        // Only the settings route is held, so the first held reply is the one to fail.
        m_fx->server.heldReplies().first()->reply(Reply::json(503, R"({"error": {"code": 503}})"));
        QL_TRY_COMPARE(m_failures.size(), 1); // the failure still reaches the uncaught-error handler
        // Compares everything, the refreshing flag included. Had it stayed up after the failure,
        // the tiles would be gone until a later refresh succeeded.
        QCOMPARE(*properties(), before);
        QCOMPARE(homeTiles(*properties(), sessionSettings, false), tilesBefore);
    }

    void logoutLoadsAnewAtTheNextUse()
    {
        m_fx->server.on("POST", kSettingsPath.toUtf8(),
                        QList<Action> {Reply::json(200, settingsBody(u"One"_s)), Reply::json(200, settingsBody(u"Two"_s))});
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, "[]"));
        QCOMPARE(loaded().orgSettings.organizationName, u"One"_s);
        // After logout the old subscriptions are dropped as well, so the next loaded() watches the
        // notifier as a new screen would.
        notifier()->logout();
        m_fx->subscriptions.clear();
        QCOMPARE(loaded().orgSettings.organizationName, u"Two"_s);
        // The load after a logout counts as a first load again, so it does write the session: Two
        // replaces One.
        QCOMPARE(m_fx->session()->getOrgSettings()->organizationName, u"Two"_s);
    }

    // The travel flag is the travel gate's: the organisation's switch and the member's itinerary count.
    void travelFlagFollowsTheGate_data()
    {
        QTest::addColumn<bool>("switchOn");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("countRequests");
        // The count of 4 is never asked for, because the switch is looked at first. With the
        // switch on, one itinerary is enough and zero is not.
        QTest::newRow("switch off") << false << 4 << false << 0;
        QTest::newRow("no itineraries") << true << 0 << false << 1;
        QTest::newRow("one itinerary") << true << 1 << true << 1;
    }
    void travelFlagFollowsTheGate()
    {
        QFETCH(bool, switchOn);
        QFETCH(int, count);
        QFETCH(bool, expected);
        QFETCH(int, countRequests);
        // The stored and the fetched settings carry the same switch, so the gate gives the same
        // answer whether it sees those from before the load or from after it.
        rest::QLOrganizationSettingsDto stored;
        stored.organizationId = 1;
        stored.organizationName = u"Demo"_s;
        stored.enableWayfenda = switchOn;
        test::run(m_fx->session()->setOrgSettings(stored));
        const QString body = u"{\"organizationId\": 1, \"organizationName\": \"Demo\", \"enableWayfenda\": %1}"_s.arg(
            switchOn ? u"true"_s : u"false"_s);
        m_fx->server.on("POST", kSettingsPath.toUtf8(), Reply::json(200, body.toUtf8()));
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, "[]"));
        m_fx->server.on(
            "GET", "/api/v2/travel/itineraries/count",
            Reply::json(200, u"{\"status\":200,\"message\":\"OK\",\"code\":0,\"data\":{\"count\":%1}}"_s.arg(count).toUtf8()));
        QCOMPARE(loaded().travelEnabled, expected);
        const auto sent = m_fx->requestsTo("GET", u"/api/v2/travel/itineraries/count"_s);
        // Checked even when the flag is false: "no itineraries" must have asked once, "switch off"
        // not at all.
        QCOMPARE(sent.size(), countRequests);
        for (const auto& request : sent) {
            QCOMPARE(request.header("X-QL-Source-System-Id"), "QLX"_ba);
            // This fixture's session holds no current account: the header is there, empty.
            QVERIFY(request.hasHeader("IndividualAccountId"));
        }
    }

    // The tile area keeps the travel gate alive while the first load stores the fetched settings and
    // invalidates the session's settings: the count is asked for once. Settings stored again with the
    // same switch ask for nothing; the switch turned off answers false without a request, turned on
    // again asks once more; a failing count still gives false.
    void travelCountAskedOnceAroundTheFirstLoad()
    {
        // Stores settings that differ only in name and switch, so each step below changes just
        // what it names.
        const auto stored = [this](const QString& name, bool switchOn) {
            rest::QLOrganizationSettingsDto settings;
            settings.organizationId = 1;
            settings.organizationName = name;
            settings.enableWayfenda = switchOn;
            test::run(m_fx->session()->setOrgSettings(settings));
        };
        const QString countPath = u"/api/v2/travel/itineraries/count"_s;
        const auto counts = [&] { return m_fx->requestsTo("GET", countPath).size(); };
        // Waits for the gate's present answer, including a count that is still under way.
        const auto gate = [this] { return test::run(m_fx->container().future(travel::organizationEnabledWayfendaProvider)); };
        stored(u"Demo"_s, true);
        m_fx->server.on("POST", kSettingsPath.toUtf8(),
                        Reply::json(200, "{\"organizationId\": 1, \"organizationName\": \"Demo\", \"enableWayfenda\": true}"));
        m_fx->server.on("GET", kProvidersPath.toUtf8(), Reply::json(200, "[]"));
        // The first count is 2, the second request fails. An unwanted second request in the early
        // steps would therefore show in the gate's answer as well as in the number of requests.
        m_fx->server.on("GET", countPath.toUtf8(),
                        QList<Action> {Reply::json(200, R"({"status":200,"message":"OK","code":0,"data":{"count":2}})"),
                                       Reply::json(500, R"({"error":{"code":500,"message":"down"}})")});
        // Watched before the first load, so the gate is already in use when the load stores its
        // settings.
        m_fx->watch(travel::organizationEnabledWayfendaProvider);

        QVERIFY(loaded().travelEnabled);
        QVERIFY(gate());
        QL_TRY_COMPARE(counts(), 1);
        QCOMPARE(m_fx->container().read(sessionOrgSettingsProvider)->organizationName, u"Demo"_s);

        // Only the name changes. The gate must depend on the switch and not on the settings as a
        // whole, or every store would cost a request.
        stored(u"Demo again"_s, true);
        QVERIFY(gate());
        QCOMPARE(counts(), 1);

        stored(u"Demo"_s, false);
        QVERIFY(!gate());
        QCOMPARE(counts(), 1);

        // Off and on again asks anew instead of reusing the earlier count of 2. This request gets
        // the 500, so the gate says false although the switch is on.
        stored(u"Demo"_s, true);
        QVERIFY(!gate());
        QCOMPARE(counts(), 2);
        // The failure is swallowed by the gate, and one log line is all that remains of it.
        QCOMPARE(m_fx->sm->log->lines().filter(u"Error while fetching travel itineraries count: "_s).size(), 1);
    }

private:
    std::shared_ptr<HomeNotifier> notifier() { return m_fx->container().notifier(homeNotifierProvider); }

    // Gives null both while loading and after a load without properties. The pointer leads into
    // m_held, which the next call overwrites, so a value needed for longer has to be copied.
    const HomeIconProperties* properties()
    {
        const HomeState state = m_fx->container().read(homeNotifierProvider);
        m_held = state.valueOrNull() ? *state.valueOrNull() : std::nullopt;
        return m_held ? &*m_held : nullptr;
    }

    /// Watches the notifier, as the home tab does, until its first load ends.
    HomeIconProperties loaded()
    {
        m_fx->watch(homeNotifierProvider);
        // On a timeout the macro leaves its function with a plain return, which one that returns a
        // value does not allow; the lambda takes that return. The check for null below then
        // catches the case.
        [&] { QL_TRY_VERIFY(!m_fx->container().read(homeNotifierProvider).isLoading()); }();
        const HomeIconProperties* held = properties();
        if (!held) {
            // Without properties there is nothing to return, so the run is aborted. The log and
            // the requests are printed first, as they show which answer was missing.
            for (const QString& line : m_fx->sm->log->lines())
                qWarning() << line;
            for (const auto& request : m_fx->server.requests())
                qWarning() << request.method << request.path;
            qFatal("The first load gave no properties");
        }
        return *held;
    }

    std::unique_ptr<HomeFixture> m_fx;
    // Holds the value properties() points into; the state it is taken from is a local there and
    // gone on return.
    std::optional<HomeIconProperties> m_held;
    QList<std::exception_ptr> m_failures;
    UnhandledErrorHandler m_previousHandler;
};

#include "tst_home_notifier.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestHomeNotifier)
