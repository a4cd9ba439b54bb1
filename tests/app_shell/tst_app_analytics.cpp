/*
 * Checks what reaches the analytics recorders and the crash report service at launch, on a change
 * of account and on a change of screen. The recorders sit behind QLAnalytics, whose state is
 * shared by the whole process, so init resets it before each test. A test then installs recorders,
 * mostly a RecordingRecorder whose texts are compared as whole lists. Calls made before that are
 * dropped, so the recorders must be in place before the sign-in or navigation under test. An
 * account travels from the session to the userId property, a screen from the router through its
 * observer to the recorder.
 */
#include "recording_recorder.h"

#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/analytics/analytics.h"
#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"
#include "ql_analytics/ql_analytics.h"
#include "ql_logging/local_crash_report_service.h"
#include "ql_logging/ql_logger.h"
#include "router/app_router.h"
#include "router/screen_analytics_observer.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::rest::QLAccount;

namespace {

// A missing id leaves the account without authorization, which is how the "unknown" rows are made;
// the organization is set in either case.
QLAccount account(std::optional<QString> id, std::optional<QString> deviceId)
{
    QLAccount account;
    if (id)
        account.authorization = ql::test::signIn(*id, "7", u"t"_s);
    account.organizationId = u"7"_s;
    account.deviceId = std::move(deviceId);
    return account;
}

ql::router::PageSpec page(const ql::router::RouteState& state)
{
    return {u"qrc:/page.qml"_s, {{u"location"_s, state.location}}};
}

} // namespace

class TestAppAnalytics : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();
    // Made anew in init, while m_sink stays one object: the logger is given that sink once, so it
    // is cleared and not replaced.
    std::shared_ptr<ql::test::RecordingRecorder> m_recorder;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
        ql::QLLogger::initialize({m_sink});
    }

    void init()
    {
        ql::QLAnalytics::resetForTesting();
        m_recorder = std::make_shared<ql::test::RecordingRecorder>();
        m_sink->clear();
    }

    void initializeSetsStandardPropertiesOnce()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        run->start();
        m_sink->clear(); // the session's own lines
        auto& container = *run->container;
        const auto analytics = container.read(ql::analyticsProvider);
        QVERIFY(!analytics->isInitialized());
        QVERIFY(analytics->flavor() == ql::AppFlavor::prod);

        // Calls made before initialisation (the start-up's launch event) are dropped.
        ql::test::run(ql::QLAnalytics::logEvent(u"first launch"_s));
        ql::test::run(analytics->initialize());
        QVERIFY(analytics->isInitialized());
        ql::test::run(analytics->initialize());

        // Through the desktop recorders: the analytics service's stand-in, then the debug-line recorder.
        const QString startTime = QString::number(ql::appStartTime(run->clock));
        // Three properties and one event, each passed to two recorders in turn, make eight lines.
        // The list is compared whole, so it also shows that "first launch" was dropped and that
        // the second initialize wrote nothing.
        QCOMPARE(m_sink->lines(),
                 QStringList({u"INFO [AnalyticsService]  user property RunMode = release"_s,
                              u"[Analytics_Recorder] Set user property: RunMode with value: release"_s,
                              u"INFO [AnalyticsService]  user property AppStartTime = "_s + startTime,
                              u"[Analytics_Recorder] Set user property: AppStartTime with value: "_s + startTime,
                              u"INFO [AnalyticsService]  user property Environment = Environment.prod"_s,
                              u"[Analytics_Recorder] Set user property: Environment with value: Environment.prod"_s,
                              u"INFO [AnalyticsService]  event app_launch {platform: macOS}"_s,
                              u"[Analytics_Recorder] Event app_launch, {platform: macOS}"_s}));
        const auto crashReports =
            std::dynamic_pointer_cast<ql::LocalCrashReportService>(container.read(ql::crashReportServiceProvider));
        QVERIFY(crashReports);
        // The crash report service gets the same three properties as custom keys; the app_launch
        // event leaves no key.
        QCOMPARE(crashReports->customKeys(),
                 (QMap<QString, QString> {
                     {u"RunMode"_s, u"release"_s}, {u"AppStartTime"_s, startTime}, {u"Environment"_s, u"Environment.prod"_s}}));
    }

    void startTimeIsFixedAtFirstRead()
    {
        const ql::test::FakeClock first(QDateTime(QDate(2030, 1, 1), QTime(8, 0), Qt::UTC));
        const ql::test::FakeClock later(QDateTime(QDate(2031, 6, 1), QTime(9, 0), Qt::UTC));
        // The two reads are compared with each other and not with 2030 or 2031, because the value
        // is kept for the whole process and an earlier test may have read it first. For the same
        // reason it does not matter which argument is evaluated first.
        QCOMPARE(ql::appStartTime(later), ql::appStartTime(first));
    }

    void accountProperties_data()
    {
        QTest::addColumn<QLAccount>("account");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QString>("crashUser");
        QTest::newRow("signed in with device")
            << account(u"acc-1"_s, u"dev-9"_s) << QStringList({u"property userId=acc-1"_s, u"property deviceId=dev-9"_s})
            << u"acc-1"_s;
        QTest::newRow("signed in, no device")
            << account(u"acc-1"_s, std::nullopt) << QStringList({u"property userId=acc-1"_s}) << u"acc-1"_s;
        // Without authorization the user is still set, to "unknown", in the analytics and the
        // crash report alike, while a missing device sets no property at all.
        QTest::newRow("no authorization, no device")
            << account(std::nullopt, std::nullopt) << QStringList({u"property userId=unknown"_s}) << u"unknown"_s;
        QTest::newRow("no authorization, device")
            << account(std::nullopt, u"dev-9"_s) << QStringList({u"property userId=unknown"_s, u"property deviceId=dev-9"_s})
            << u"unknown"_s;
    }

    void accountProperties()
    {
        QFETCH(QLAccount, account);
        QFETCH(QStringList, calls);
        QFETCH(QString, crashUser);
        const ql::test::FakeClock clock;
        auto crashReports = std::make_shared<ql::LocalCrashReportService>(nullptr, nullptr);
        ql::Analytics analytics(ql::AppFlavor::prod, crashReports, clock, [] { return u"Environment.qa1"_s; }, {m_recorder});
        ql::test::run(analytics.initialize());
        // initialize has already recorded the standard properties; they are removed so that only
        // the account's own calls are compared.
        m_recorder->calls.clear();

        ql::test::run(analytics.setAnalyticsUserProperties(account));
        QCOMPARE(m_recorder->calls, calls);
        QCOMPARE(crashReports->userIdentifier(), crashUser);
    }

    void followsTheCurrentAccount()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        auto session = run->start();
        ql::QLAnalytics::initialize({m_recorder});
        // The recorder is installed before this line, since a property set earlier would be
        // dropped. Being declared after run, the subscription is destroyed before run lets go of
        // the container.
        const ql::Subscription following = ql::followCurrentAccount(*run->container);

        // Saves the authorization, reads the account that the cache makes of it, and only then
        // makes that account active in the session. The returned copy lets the test activate the
        // same account again.
        const auto signInAs = [&](const QString& id) {
            ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(id, "7", id), ql::rest::QLRegion::us));
            const QLAccount signedIn = run->cache()->currentAccount();
            ql::test::run(session->setActiveAccount(signedIn));
            return signedIn;
        };
        const QLAccount first = signInAs(u"acc-1"_s);
        QCOMPARE(m_recorder->calls, QStringList({u"property userId=acc-1"_s}));

        // The same account again, and a notification that changes no account: nothing.
        ql::test::run(session->setActiveAccount(first));
        session->notifyListeners();
        QCOMPARE(m_recorder->calls.size(), 1);

        signInAs(u"acc-2"_s);
        QCOMPARE(m_recorder->calls.last(), u"property userId=acc-2"_s);
        // Exactly one more call: the switch sets the new id without clearing the old one first.
        QCOMPARE(m_recorder->calls.size(), 2);
    }

    // A step is a verb and a location, and each row lists the screens to be reported, in order. A
    // page without a name reports nothing, whether it is reached by go, push or pop; a pop to a
    // named page reports that page again.
    void screenViews_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("screens");
        QTest::newRow("go to a named route") << QStringList({u"go /chats/7"_s}) << QStringList({u"screen chatList"_s});
        QTest::newRow("go to a route without name") << QStringList({u"go /home"_s}) << QStringList();
        QTest::newRow("push named over unnamed")
            << QStringList({u"go /home"_s, u"push /7/chat/ctx"_s}) << QStringList({u"screen chat"_s});
        QTest::newRow("pop back to a named page") << QStringList({u"go /chats/7"_s, u"push /7/chat/ctx"_s, u"pop"_s})
                                                  << QStringList({u"screen chatList"_s, u"screen chat"_s, u"screen chatList"_s});
        QTest::newRow("pop back to a page without name")
            << QStringList({u"go /home"_s, u"push /7/chat/ctx"_s, u"pop"_s}) << QStringList({u"screen chat"_s});
        QTest::newRow("push without name") << QStringList({u"go /chats/7"_s, u"push /about"_s})
                                           << QStringList({u"screen chatList"_s});
        QTest::newRow("blanks become _") << QStringList({u"go /spaced"_s}) << QStringList({u"screen away_message"_s});
    }

    void screenViews()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, screens);
        using ql::router::Route;
        // The patterns decide the names: "/7/chat/ctx" matches the three-part pattern and is chat,
        // "/chats/7" the two-part one and is chatList.
        ql::router::AppRouter router({Route {u"/"_s, page}, Route {u"/home"_s, page}, Route {u"/about"_s, page},
                                      Route {u"/:organizationId/chat/:contextString"_s, page, u"chat"_s},
                                      Route {u"/chats/:organizationId"_s, page, u"chatList"_s},
                                      Route {u"/spaced"_s, page, u"away message"_s}});
        ql::ProviderContainer container;
        const auto observer = container.read(ql::router::qlScreenAnalyticsObserverProvider);
        router.addObserver(observer.get());
        ql::QLAnalytics::initialize({m_recorder});

        for (const QString& step : steps) {
            // Takes everything after the first blank: "push /7/chat/ctx" gives "/7/chat/ctx". A
            // plain "pop" gives an empty text, which its branch does not use.
            const QString location = step.section(u' ', 1);
            if (step.startsWith(u"go"_s))
                ql::test::run(router.go(location));
            else if (step.startsWith(u"push"_s))
                ql::test::run(router.push(location));
            else
                QVERIFY(ql::test::run(router.pop()));
        }
        QCOMPARE(m_recorder->calls, screens);
        // The router was given a bare pointer, and the observer and its container are declared
        // later, so they go before the router does; the pointer must be taken out first.
        router.removeObserver(observer.get());
    }
};

#include "tst_app_analytics.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAppAnalytics)
