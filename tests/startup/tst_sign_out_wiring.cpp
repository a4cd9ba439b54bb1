// Sign-out through the program's own container wiring (the desktop overrides the app shell builds its
// container with), against the fake member API on 127.0.0.1 and the real Secret Service: a private
// session bus with a throwaway, unlocked gnome-keyring (see CMakeLists.txt). The session, the push client,
// the account database and the chat cache all keep their secrets in the keychain, as in the program.
//
// Checked: a session-ending code of the inbox's first load signs the member out (one logout request with
// that account's token, the organisation-code page) and a code that does not end the session leaves the
// member signed in; the account page's sign-out too; after the last account's sign-out only the kept
// keychain entries remain, no location report or check-in is sent while the position moves, and a
// later sign-in makes a new chat key pair and reports again. The inbox poller, kept to the sign-in as the
// app shell keeps it, stops at every sign-out (a refused token refresh too) and starts at the next sign-in.
// Every road that ends a session (a refused token refresh, a session-ending code, the account page) leaves
// the same state, and the next sign-in's home page loads whole; a refused session's requests are neither
// sent again nor told in a toast of their own.

#include "../location/location_fixture.h"

#include "core/error_handling/exception_handler.h"
#include "core/location/location_services.h"
#include "data/repositories/user_repository_impl.h"
#include "domain/repositories/message_repository.h"
#include "kernel/providers/screen_ref.h"
#include "kit/fake_api_server.h"
#include "kit/task_outcome.h"
#include "platform/geolocation/fake_geolocation.h"
#include "platform/secure_store/keychain_secure_store.h"
#include "ql_localization/l10n_generated.h"
#include "ql_ui_toolkit/toast.h"
#include "router/app_router.h"
#include "router/router_providers.h"
#include "startup/desktop_overrides.h"
#include "ui/mobile/alert/message_list.h"
#include "ui/mobile/alert/message_polling.h"
#include "ui/mobile/alert/service_providers.h"
#include "ui/mobile/home/home_tab_state.h"
#include "ui/mobile/settings/account_sign_out.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace ql;
using ql::test::FakeApiServer;
using ql::test::Reply;

namespace {

constexpr double kWiringLat = 51.5;
constexpr double kWiringLon = -0.1276;

const QByteArray kWiringContact =
    R"({"accountId":"acc-1","contactId":"c-1","firstName":"Ann","lastName":"Lee","status":"Active","registeredType":null})";
const QByteArray kWiringSettings =
    R"({"organizationId":7,"organizationName":"Harbour Trust","enableSecureChat":true,"enableIncidentChat":true,"enableDirectoryChat":true})";

/// One unread alert, as the inbox lists it.
const QByteArray kWiringAlerts = R"([{"id":"m1","createdAt":5000,"title":"Road closed","body":"Use the north entrance."}])";

/// Every program entry the keychain can hold, kept or not.
const QStringList kProgramEntries {u"QLX_BOX_ENCRYPT_KEY"_s,        u"BOX_ENCRYPT_KEY"_s,
                                   u"ql_shared_db_password_key"_s,  u"deviceToken"_s,
                                   u"pushConfiguration"_s,          u"ql_secure_messaging_asymmetric_key"_s,
                                   u"ql_push_installation_token"_s, u"dummyKey"_s};

/// One start of the program: the container made with the program's desktop overrides; only what has no
/// place on a test machine is replaced (clock, position, managed values, connectivity, country list).
struct WiringRun {
    WiringRun()
    {
        clock.setAutoAdvance(true);
        app::DesktopUrlSchemeRegistrar registrar;
        std::vector<Override> overrides = app::configureDesktopPlatformOverrides(AppFlavor::prod, registrar);
        auto managed = std::make_shared<test::FixedManagedValues>(nlohmann::ordered_json::object());
        geo->setPosition(kWiringLat, kWiringLon);
        overrides.push_back(session::qlLocalStorageProvider.overrideWithValue(&localStorage));
        overrides.push_back(clockProvider.overrideWithValue(&clock));
        overrides.push_back(flavorProvider.overrideWithValue(AppFlavor::prod));
        overrides.push_back(session::sessionCountryListProvider.overrideWithValue(countries));
        overrides.push_back(platform::connectivityProvider.overrideWithValue(connectivity));
        overrides.push_back(platform::geolocationPlatformProvider.overrideWithValue(geo));
        overrides.push_back(device_management::deviceManagementProvider.overrideWith(
            [managed](Ref& ref) { return std::make_shared<device_management::LiveDeviceManagement>(ref, managed); }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        test::run(container->read(device_management::deviceManagementProvider)->configureDeviceManagement());
        session = test::run(container->future(session::sessionManagerProvider));
        // From here on time moves only when the test moves it: the tracker's timer runs on this clock.
        clock.setAutoAdvance(false);
    }

    ~WiringRun()
    {
        if (container)
            test::run(container->read(location::locationTrackerProvider)->stopTracking());
        session.reset();
        container.reset();
        localStorage.boxStore().closeAll();
    }

    std::shared_ptr<location::DesktopLocationTracker> tracker() const
    {
        return std::dynamic_pointer_cast<location::DesktopLocationTracker>(container->read(location::locationTrackerProvider));
    }

    QLLocalStorage localStorage;
    test::FakeClock clock;
    std::shared_ptr<platform::FakeGeolocation> geo = std::make_shared<platform::FakeGeolocation>();
    std::shared_ptr<test::FixedCountryList> countries = std::make_shared<test::FixedCountryList>();
    std::shared_ptr<platform::FakeConnectivity> connectivity = std::make_shared<platform::FakeConnectivity>(true);
    std::unique_ptr<ProviderContainer> container;
    std::shared_ptr<session::SessionManager> session;
};

} // namespace

class TestSignOutWiring : public QObject {
    Q_OBJECT

    FakeApiServer m_server;
    std::shared_ptr<test::CaptureSink> m_log = std::make_shared<test::CaptureSink>();
    std::unique_ptr<test::TempHome> m_home;
    std::unique_ptr<test::ScopedHostsFile> m_hosts;
    std::unique_ptr<Preferences> m_preferences;
    std::unique_ptr<WiringRun> m_run;

    ProviderContainer& c() const { return *m_run->container; }

    QList<test::RecordedRequest> requestsSince(qsizetype from, const QByteArray& method, const QByteArray& path) const
    {
        QList<test::RecordedRequest> found;
        for (qsizetype i = from; i < m_server.requests().size(); ++i) {
            const test::RecordedRequest& request = m_server.requests().at(i);
            if (request.method == method && request.rawPath == path)
                found.append(request);
        }
        return found;
    }

    qsizetype inboxLoadsSince(qsizetype from) const
    {
        return requestsSince(from, "GET", "/api/v2/notifications/messages").size();
    }

    qsizetype reportsSince(qsizetype from) const
    {
        return requestsSince(from, "POST", "/locations/batch").size()
               + requestsSince(from, "POST", "/api/v2/contacts/checkins").size();
    }

    QByteArray tokenOf(const QString& account) const
    {
        for (const rest::QLAccount& stored : c().read(rest::qlInterceptorCacheProvider)->getAllAccountAuthorizations()) {
            if (stored.id() == account)
                return "token " + stored.authorization->accessToken.value.toUtf8();
        }
        return {};
    }

    /// Signs the account in through the user repository; yields the public key its chat device registered.
    QString signIn(const QString& account)
    {
        m_server.on("POST", "/api/v2/authorizations/oauth2/token", Reply::json(200, test::signInJson(account, "7", account)));
        const qsizetype from = m_server.requests().size();
        const auto outcome = test::runToEnd(c().read(data::userRepositoryProvider)->login(account, u"pw"_s, u"7"_s));
        if (!outcome->done || outcome->failure)
            qFatal("sign-in failed: %s", qPrintable(outcome->failureText()));
        const auto registered = requestsSince(from, "PUT", "/api/v2/secure-chats/devices/dev-1");
        if (registered.isEmpty())
            return {};
        return QJsonDocument::fromJson(registered.last().body).object().value(u"publicKey"_s).toString();
    }

    /// Incident zone on for device and organisation, and the tracker started as the home page starts it.
    void startReporting()
    {
        test::run(m_run->session->setOrgSettings(test::orgSettings(true, false, 7)));
        test::run(c().read(location::backgroundLocationManagerProvider)->configure());
    }

    /// The program's entries the keychain holds now, read one by one (not through the store's own list),
    /// once every deletion started before has run.
    QStringList keychainEntries() const
    {
        ql::KeychainSecureStore probe;
        test::run(probe.remove(u"ql-test-none"_s)); // queued behind every deletion started before
        QStringList present;
        for (const QString& key : kProgramEntries) {
            if (test::run(probe.read(key)))
                present.append(key);
        }
        return present;
    }

    /// Two report intervals while the position moves a kilometre each time.
    void moveForTwoIntervals()
    {
        for (int step = 1; step <= 2; ++step) {
            m_run->geo->setPosition(kWiringLat + 0.01 * step, kWiringLon);
            m_run->clock.advance(300s);
            test::run(m_run->tracker()->pollDone());
        }
    }

    /// The keyring lives on in the test's home: every entry an earlier run may have left goes, listed or not.
    static void forgetKeychain()
    {
        ql::KeychainSecureStore store;
        test::run(store.deleteAll());
        for (const QString& key : kProgramEntries)
            test::run(store.remove(key));
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariable("QL_TEST_PRIVATE_KEYRING") != u"1"_s)
            QFAIL("Run this test through CTest: it needs its private session bus and keyring.");
        test::initLocationTestCase(m_log);
        QVERIFY(m_server.start() != 0);
    }

    void init()
    {
        forgetKeychain();
        m_server.clear();
        m_server.on("GET", "/api/v2/contacts/me", Reply::json(200, kWiringContact));
        m_server.on("POST", "/api/v2/organizations/settings", Reply::json(200, kWiringSettings));
        m_server.on("POST", "/api/v2/contacts/devices", Reply::json(200, R"({"id":"dev-1"})"));
        m_server.on("PATCH", "/api/v2/contacts/devices/dev-1", Reply::json(200, R"({"id":"dev-1"})"));
        m_server.on("PUT", "/api/v2/secure-chats/devices/dev-1",
                    Reply::json(200, R"({"contactId":"c-1","authKey":"auth-key","deviceId":"dev-1","description":"d"})"));
        m_server.on("GET", "/api/v2/providers", Reply::json(200, "[]"));
        m_server.on("POST", "/locations/batch", Reply::json(200, "{}"));
        m_server.on("POST", "/api/v2/contacts/checkins", Reply::json(200, R"({"id":"ci-1"})"));
        m_server.on("DELETE", "/api/v2/authorizations/logout", Reply::json(200, R"({"individualAccountId":"acc-1"})"));
        m_home = std::make_unique<test::TempHome>();
        m_hosts = std::make_unique<test::ScopedHostsFile>(m_server.origin(), m_server.origin());
        m_preferences = std::make_unique<Preferences>();
        Preferences::setShared(m_preferences.get());
        m_run = std::make_unique<WiringRun>();
    }

    void cleanup()
    {
        m_run.reset();
        Preferences::setShared(nullptr);
        m_preferences.reset();
        m_hosts.reset();
        m_home.reset();
        forgetKeychain();
    }

    void signOutRoads_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("signsOut");
        QTest::newRow("inbox 99999") << u"inbox"_s << 99999 << true;
        QTest::newRow("inbox 11022") << u"inbox"_s << 11022 << true;
        QTest::newRow("inbox 11102") << u"inbox"_s << 11102 << true;
        QTest::newRow("inbox 99989") << u"inbox"_s << 99989 << true;
        QTest::newRow("inbox 1001 keeps the member") << u"inbox"_s << 1001 << false;
        QTest::newRow("account page") << u"account"_s << 0 << true;
    }

    void signOutRoads()
    {
        QFETCH(QString, road);
        QFETCH(int, code);
        QFETCH(bool, signsOut);
        alerts::InboxPollingWhileSignedIn polling(c());
        QVERIFY(!polling.poller()->isPolling());
        const QString firstKey = signIn(u"acc-1"_s);
        QVERIFY(!firstKey.isEmpty());
        QVERIFY(polling.poller()->isPolling());
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        QCOMPARE(router->location(), u"/home"_s);
        startReporting();
        QVERIFY(m_run->tracker()->isPolling());
        QCOMPARE(reportsSince(0), 1);
        const QByteArray token = tokenOf(u"acc-1"_s);
        QVERIFY(!token.isEmpty());

        const qsizetype from = m_server.requests().size();
        if (road == u"inbox"_s) {
            const QByteArray body = R"({"errorCode":)" + QByteArray::number(code) + R"(,"message":"m"})";
            m_server.on("GET", "/api/v2/notifications/messages", Reply::json(400, body));
            const auto loaded = test::runToEnd(c().notifier(alerts::messageListProvider)->refreshMessages());
            QVERIFY(loaded->done);
        } else {
            const auto signedOut =
                test::runToEnd(settings::signOutFromAccountPage(c().read(screenRefProvider), u"acc-1"_s, [](bool) {}));
            QVERIFY2(!signedOut->failure, qPrintable(signedOut->failureText()));
        }

        if (!signsOut) {
            QVERIFY(m_run->session->isLoggedIn());
            QCOMPARE(requestsSince(from, "DELETE", "/api/v2/authorizations/logout").size(), 0);
            QCOMPARE(router->location(), u"/home"_s);
            QVERIFY(m_run->tracker()->isPolling());
            QVERIFY(polling.poller()->isPolling());
            return;
        }
        QVERIFY(test::spinUntil([&] { return router->location() == u"/companyCode"_s; }));
        const auto logouts = requestsSince(from, "DELETE", "/api/v2/authorizations/logout");
        QCOMPARE(logouts.size(), 1);
        QCOMPARE(logouts.first().header("Authorization"), token);
        QVERIFY(!m_run->session->isLoggedIn());

        // No report and no inbox load goes out for the member who left, however far the device moves.
        QVERIFY(test::spinUntil([&] { return !m_run->tracker()->isPolling(); }));
        QVERIFY(!polling.poller()->isPolling());
        const qsizetype afterSignOut = m_server.requests().size();
        moveForTwoIntervals();
        QCOMPARE(reportsSince(afterSignOut), 0);
        QCOMPARE(inboxLoadsSince(afterSignOut), 0);

        // Only the kept entries remain in the keychain.
        QCOMPARE(keychainEntries(), (QStringList {u"QLX_BOX_ENCRYPT_KEY"_s, u"ql_shared_db_password_key"_s}));

        // The next member gets a chat key pair of their own, and reporting resumes as the switches say.
        const QString nextKey = signIn(u"acc-1"_s);
        QVERIFY(!nextKey.isEmpty());
        QVERIFY(nextKey != firstKey);
        QVERIFY(polling.poller()->isPolling());
        QVERIFY(keychainEntries().contains(u"ql_secure_messaging_asymmetric_key"_s));
        const qsizetype beforeResume = m_server.requests().size();
        startReporting();
        QVERIFY(m_run->tracker()->isPolling());
        QCOMPARE(requestsSince(beforeResume, "POST", "/locations/batch").size(), 1);
    }

    // Once a session-ending code started the sign-out, nothing but its logout goes out with the leaving
    // account's token: a call made while the logout waits for its answer fails unsent. After it, with
    // nobody signed in, a 401 is not answered with a token refresh (no "Authorization: token " alone).
    void nothingIsSentOnceSignOutBegins()
    {
        signIn(u"acc-1"_s);
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        const QByteArray token = tokenOf(u"acc-1"_s);
        m_server.on("DELETE", "/api/v2/authorizations/logout", test::Action::hold());
        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(400, R"({"errorCode":99999,"message":"m"})"));
        const qsizetype from = m_server.requests().size();
        const auto loaded = test::observe(c().notifier(alerts::messageListProvider)->refreshMessages());
        QVERIFY(test::spinUntil([&] { return !m_server.heldReplies().isEmpty(); }));
        const qsizetype whileLoggingOut = m_server.requests().size();

        // A call of the program while the logout is under way.
        const auto messages = c().read(data::messagesRepositoryProvider);
        const auto late = test::runToEnd(messages->getMessages(u"FIND_NEWER_BY_TIME"_s, 0));
        QVERIFY(late->done);
        QVERIFY(late->failure);
        QCOMPARE(m_server.requests().size(), whileLoggingOut);

        QVERIFY(m_server.heldReplies().first()->reply(200, R"({"individualAccountId":"acc-1"})"));
        QVERIFY(test::spinUntil([&] { return loaded->done; }));
        QVERIFY(test::spinUntil([&] { return router->location() == u"/companyCode"_s; }));
        QVERIFY(!m_run->session->isLoggedIn());
        const auto logouts = requestsSince(from, "DELETE", "/api/v2/authorizations/logout");
        QCOMPARE(logouts.size(), 1);
        QCOMPARE(logouts.first().header("Authorization"), token);

        // Signed out: a 401 ends the call, without a refresh.
        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(401, R"({"errorCode":401,"message":"m"})"));
        const qsizetype afterSignOut = m_server.requests().size();
        m_run->clock.setAutoAdvance(true); // a refresh would wait on the clock between its attempts
        QVERIFY(test::runToEnd(messages->getMessages(u"FIND_NEWER_BY_TIME"_s, 0))->failure);
        m_run->clock.setAutoAdvance(false);
        QCOMPARE(inboxLoadsSince(afterSignOut), 1);
        QCOMPARE(requestsSince(from, "GET", "/api/v2/authorizations/token/refresh").size(), 0);
        for (qsizetype i = from; i < m_server.requests().size(); ++i) {
            const QByteArray sent = m_server.requests().at(i).header("Authorization");
            QVERIFY2(sent.isEmpty() || sent == token, sent.constData());
        }
        QCOMPARE(requestsSince(afterSignOut, "GET", "/api/v2/notifications/messages").first().hasHeader("Authorization"), false);
    }

    // A refused refresh signs the member out: the poller stops, later session changes do not wake it, the next
    // sign-in does.
    void failedRefreshStopsPolling()
    {
        alerts::InboxPollingWhileSignedIn polling(c());
        signIn(u"acc-1"_s);
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        QVERIFY(polling.poller()->isPolling());

        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(401, R"({"errorCode":401,"message":"m"})"));
        m_server.on("GET", "/api/v2/authorizations/token/refresh", Reply::json(401, R"({"errorCode":401,"message":"m"})"));
        const qsizetype from = m_server.requests().size();
        m_run->clock.advance(10min);       // the poll is due
        m_run->clock.setAutoAdvance(true); // the refresh's retries wait on the clock
        QVERIFY(test::spinUntil([&] { return !polling.poller()->isPolling(); }));
        m_run->clock.setAutoAdvance(false);
        QCOMPARE(inboxLoadsSince(from), 1);
        QVERIFY(requestsSince(from, "GET", "/api/v2/authorizations/token/refresh").size() >= 1);
        QVERIFY(test::spinUntil([&] { return router->location() == u"/companyCode"_s; }));
        QVERIFY(test::spinUntil([&] { return !m_run->session->isLoggedIn(); }));

        // A session change while signed out (a safety switch written) does not start it again.
        test::run(m_run->session->setAutoCheckInEnabled(false));
        QVERIFY(!polling.poller()->isPolling());
        const qsizetype afterSignOut = m_server.requests().size();
        m_run->clock.advance(10min);
        m_run->clock.advance(10min);
        QCOMPARE(inboxLoadsSince(afterSignOut), 0);
        QCOMPARE(requestsSince(afterSignOut, "GET", "/api/v2/authorizations/token/refresh").size(), 0);

        signIn(u"acc-1"_s);
        QVERIFY(polling.poller()->isPolling());
        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(200, "[]"));
        const qsizetype afterSignIn = m_server.requests().size();
        m_run->clock.advance(10min);
        QVERIFY(test::spinUntil([&] { return inboxLoadsSince(afterSignIn) == 1; }));
        // That load came after anything the signed-out advances could have sent: there was none.
        QCOMPARE(inboxLoadsSince(afterSignOut), 1);
        QCOMPARE(requestsSince(afterSignOut, "GET", "/api/v2/authorizations/token/refresh").size(), 0);
    }

    // Each road that ends a session, begun before the home page had loaded (but the account page's, which
    // needs the page): afterwards the state is the same (nobody signed in, only the kept keychain entries, no
    // reports, an empty inbox, no organisation settings), and the next sign-in's home page loads whole.
    void everyRoadLeavesTheSameState_data()
    {
        QTest::addColumn<QString>("road");
        QTest::newRow("refused token refresh") << u"refused refresh"_s;
        QTest::newRow("session-ending code") << u"ending code"_s;
        QTest::newRow("account page") << u"account"_s;
    }

    void everyRoadLeavesTheSameState()
    {
        QFETCH(QString, road);
        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(200, kWiringAlerts));
        signIn(u"acc-1"_s);
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        startReporting();
        QVERIFY(m_run->tracker()->isPolling());

        const qsizetype from = m_server.requests().size();
        m_run->clock.setAutoAdvance(true); // a refresh waits on the clock between its attempts
        if (road == u"refused refresh"_s) {
            const Reply refused = Reply::json(401, R"({"errorCode":401,"message":"m"})");
            m_server.on("POST", "/api/v2/organizations/settings", refused);
            m_server.on("GET", "/api/v2/providers", refused);
            m_server.on("GET", "/api/v2/authorizations/token/refresh", refused);
            m_server.on("DELETE", "/api/v2/authorizations/logout", refused);
        } else if (road == u"ending code"_s) {
            m_server.on("POST", "/api/v2/organizations/settings", Reply::json(400, R"({"errorCode":99999,"message":"m"})"));
        }
        // The home page's state, which starts its first load. A page outlives the clean-up that follows the
        // sign-out: the window lets it go only once the next page has come in.
        auto page = std::make_unique<home::HomeTabState>(c());
        if (road == u"account"_s) {
            QVERIFY(test::spinUntil([&] { return page->hasProperties(); }));
            const auto signedOut =
                test::runToEnd(settings::signOutFromAccountPage(c().read(screenRefProvider), u"acc-1"_s, [](bool) {}));
            QVERIFY2(!signedOut->failure, qPrintable(signedOut->failureText()));
        }

        QVERIFY(test::spinUntil([&] { return router->location() == u"/companyCode"_s && !m_run->session->isLoggedIn(); }));
        QVERIFY(test::spinUntil([&] { return !m_run->tracker()->isPolling(); }));
        QVERIFY(test::spinUntil([&] { return c().notifier(alerts::messageListProvider)->state().messages().isEmpty(); }));
        m_run->clock.setAutoAdvance(false);
        page.reset();
        const auto logouts = requestsSince(from, "DELETE", "/api/v2/authorizations/logout");
        QCOMPARE(logouts.size(), 1);
        // Nothing is asked of the member API for the member who left once the logout went out.
        const auto logout = std::find_if(m_server.requests().cbegin() + from, m_server.requests().cend(),
                                         [](const test::RecordedRequest& request) { return request.method == "DELETE"; });
        QCOMPARE(std::count_if(logout + 1, m_server.requests().cend(),
                               [](const test::RecordedRequest& request) { return request.rawPath.startsWith("/api/v2/"); }),
                 0);
        QVERIFY(!m_run->session->getOrgSettings());
        QVERIFY(!m_run->session->currentAccount());
        QCOMPARE(keychainEntries(), (QStringList {u"QLX_BOX_ENCRYPT_KEY"_s, u"ql_shared_db_password_key"_s}));

        // The next sign-in: the organisation, the tiles and the alerts.
        m_server.on("POST", "/api/v2/organizations/settings", Reply::json(200, kWiringSettings));
        m_server.on("GET", "/api/v2/providers", Reply::json(200, "[]"));
        signIn(u"acc-1"_s);
        test::run(router->go(u"/home"_s));
        page = std::make_unique<home::HomeTabState>(c());
        QVERIFY(test::spinUntil([&] { return page->hasProperties(); }));
        QCOMPARE(page->organizationName(), u"Harbour Trust"_s);
        QVERIFY(!page->tileList().isEmpty());
        QVERIFY(test::runToEnd(c().notifier(alerts::messageListProvider)->refreshMessages())->done);
        QCOMPARE(c().notifier(alerts::messageListProvider)->state().messages().size(), 1);
        QCOMPARE(router->location(), u"/home"_s);
    }

    // The server refuses the token refresh while the device update and the report categories are asked for:
    // each request goes out once, no toast of their own follows the sign-out's, and nothing more is sent with
    // the refused token but the logout.
    void aRefusedSessionIsNotRepeatedNorTold()
    {
        signIn(u"acc-1"_s);
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        const QByteArray refusedToken = tokenOf(u"acc-1"_s);
        QStringList toasts;
        const QMetaObject::Connection toastsSeen =
            connect(&ui::Toast::instance(), &ui::Toast::showRequested, this,
                    [&toasts](const QString& text, const QColor&) { toasts.append(text); });
        const auto stopSeeing = qScopeGuard([&] { disconnect(toastsSeen); });
        const Reply refused = Reply::json(401, R"({"errorCode":401,"message":"m"})");
        m_server.on("PATCH", "/api/v2/contacts/devices/dev-1", refused);
        m_server.on("GET", "/api/v2/providers", refused);
        m_server.on("GET", "/api/v2/authorizations/token/refresh", refused);
        m_server.on("DELETE", "/api/v2/authorizations/logout", refused);

        const qsizetype from = m_server.requests().size();
        m_run->clock.setAutoAdvance(true); // every wait between attempts passes at once
        const auto update = test::observe(c().read(data::userRepositoryProvider)->updateDevice(u"push-2"_s, u"fcm"_s));
        const auto providers = test::observe(c().read(alerts::serviceProvidersProvider)->getServiceProviders());
        QVERIFY(test::spinUntil([&] { return update->done && providers->done; }));
        QVERIFY(update->failure);
        QCOMPARE(requestsSince(from, "PATCH", "/api/v2/contacts/devices/dev-1").size(), 1);
        const L10nEn english;
        const QString categoriesFailed = english.genericAPIExceptionMessage(english.serviceProviderRequestFailed());
        QVERIFY2(!toasts.contains(categoriesFailed), qPrintable(toasts.join(u" | "_s)));
        QVERIFY(test::spinUntil([&] { return router->location() == u"/companyCode"_s && !m_run->session->isLoggedIn(); }));
        m_run->clock.advance(2min);
        m_run->clock.setAutoAdvance(false);

        QCOMPARE(requestsSince(from, "PATCH", "/api/v2/contacts/devices/dev-1").size(), 1);
        QCOMPARE(requestsSince(from, "GET", "/api/v2/providers").size(), 1);
        QCOMPARE(requestsSince(from, "DELETE", "/api/v2/authorizations/logout").size(), 1);
        QStringList sentWithRefusedToken;
        for (qsizetype i = from; i < m_server.requests().size(); ++i) {
            const test::RecordedRequest& request = m_server.requests().at(i);
            if (request.header("Authorization") == refusedToken)
                sentWithRefusedToken.append(QString::fromLatin1(request.method + ' ' + request.rawPath));
        }
        sentWithRefusedToken.sort();
        // Nothing at all after the logout: no load for a member who left.
        const auto logout = std::find_if(m_server.requests().cbegin() + from, m_server.requests().cend(),
                                         [](const test::RecordedRequest& request) { return request.method == "DELETE"; });
        QCOMPARE(std::distance(logout, m_server.requests().cend()), 1);
        QCOMPARE(sentWithRefusedToken, (QStringList {u"DELETE /api/v2/authorizations/logout"_s, u"GET /api/v2/providers"_s,
                                                     u"PATCH /api/v2/contacts/devices/dev-1"_s}));
        QVERIFY(!toasts.contains(categoriesFailed));
    }

    // Another account stays signed in: the one who left is no longer reported for, the one who stays is.
    void signOutWithAnotherAccountLeft()
    {
        signIn(u"acc-2"_s);
        signIn(u"acc-1"_s);
        const auto router = c().read(router::appRouterProvider);
        test::run(router->go(u"/home"_s));
        startReporting();
        QVERIFY(m_run->tracker()->isPolling());

        const qsizetype from = m_server.requests().size();
        m_server.on("GET", "/api/v2/notifications/messages", Reply::json(400, R"({"errorCode":99999,"message":"m"})"));
        QVERIFY(test::runToEnd(c().notifier(alerts::messageListProvider)->refreshMessages())->done);
        QVERIFY(test::spinUntil([&] { return requestsSince(from, "DELETE", "/api/v2/authorizations/logout").size() == 1; }));
        QVERIFY(m_run->session->isLoggedIn());
        QCOMPARE(m_run->session->currentAccount()->id(), u"acc-2"_s);

        // Reports go on for the account still signed in, and only for it.
        const qsizetype afterSignOut = m_server.requests().size();
        moveForTwoIntervals();
        const auto reports = requestsSince(afterSignOut, "POST", "/locations/batch");
        QCOMPARE(reports.size(), 2);
        for (const test::RecordedRequest& report : reports) {
            const json::Json records = json::parse(report.body);
            QCOMPARE(QString::fromStdString(records.at(0).at("deviceId").get<std::string>()), u"acc-2"_s);
        }
        // The chat keys stay: a member is still signed in on this device.
        QVERIFY(keychainEntries().contains(u"ql_secure_messaging_asymmetric_key"_s));
    }
};

#include "tst_sign_out_wiring.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSignOutWiring)
