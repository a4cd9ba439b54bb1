/*
 * Checks what happens when the app's lifecycle state changes: the state is remembered and logged,
 * and a return to the foreground also runs the refresh steps. The handler gets these steps as
 * callables in a ResumeSteps, so most tests pass ones that count their calls in a shared Calls and
 * compare the totals. The last state is kept outside the handler and the sink is shared by the
 * tests, so init resets both before each row. The last test reads the default steps from the
 * session's container instead.
 */
#include "../rest_api/account_fixtures.h"
#include "../session/session_fixture.h"
#include "core/lifecycle/lifecycle_event_handler.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"

#include <QTest>

namespace QL_FILE_SCOPE {

using namespace Qt::StringLiterals;
using ql::AppLifecycleState;

namespace {

/// Counts what a return to the foreground asks of the home page, the tracker and the chat push handler.
struct Calls {
    bool signedIn = false;
    bool trackerFails = false;
    int homeRefreshes = 0;
    int trackerResumes = 0;
    int launchChecks = 0;
};

// The counter goes up before the throw, so a failing call counts as made. As this is a coroutine,
// the exception stays in the task and reaches the handler only when the task is awaited.
QCoro::Task<void> count(int* counter, bool fail)
{
    ++*counter;
    if (fail)
        throw ql::Exception("tracker unavailable");
    co_return;
}

// Each lambda holds the shared Calls, which keeps the counters alive for the pointers given to
// count. The flags are read at call time, so they may be changed after the steps are made.
ql::ResumeSteps countingSteps(std::shared_ptr<Calls> calls)
{
    ql::ResumeSteps steps;
    steps.isLoggedIn = [calls] { return calls->signedIn; };
    steps.updateHomeProperties = [calls] { return count(&calls->homeRefreshes, false); };
    steps.onAppResume = [calls] { return count(&calls->trackerResumes, calls->trackerFails); };
    steps.checkLocalNotificationAppLaunchDetails = [calls] { return count(&calls->launchChecks, false); };
    return steps;
}

} // namespace

class TestLifecycleEventHandler : public QObject {
    Q_OBJECT

    std::shared_ptr<ql::test::CaptureSink> m_sink = std::make_shared<ql::test::CaptureSink>();

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(u"Quillorane"_s);
        QCoreApplication::setApplicationName(u"Quillorane"_s);
        ql::QLLogger::initialize({m_sink});
    }

    void init()
    {
        m_sink->clear();
        ql::setLastLifecycleState(std::nullopt);
    }

    void qtStatesSetTheLastState_data()
    {
        QTest::addColumn<int>("qtState");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("line");
        QTest::newRow("active") << int(Qt::ApplicationActive) << int(AppLifecycleState::resumed)
                                << u"DEBUG [BGL]  appstate=AppLifecycleState.resumed"_s;
        QTest::newRow("inactive") << int(Qt::ApplicationInactive) << int(AppLifecycleState::inactive)
                                  << u"DEBUG [BGL]  appstate=AppLifecycleState.inactive"_s;
        QTest::newRow("hidden") << int(Qt::ApplicationHidden) << int(AppLifecycleState::hidden)
                                << u"DEBUG [BGL]  appstate=AppLifecycleState.hidden"_s;
        // The one state here whose name differs between Qt and the app: suspended becomes paused.
        QTest::newRow("suspended") << int(Qt::ApplicationSuspended) << int(AppLifecycleState::paused)
                                   << u"DEBUG [BGL]  appstate=AppLifecycleState.paused"_s;
    }

    void qtStatesSetTheLastState()
    {
        QFETCH(int, qtState);
        QFETCH(int, state);
        QFETCH(QString, line);
        auto calls = std::make_shared<Calls>();
        // signedIn stays false, so the active row runs neither the home refresh nor the tracker,
        // and the whole log is the one state line.
        ql::LifecycleEventHandler handler(countingSteps(calls));
        ql::test::run(handler.didChangeAppLifecycleState(ql::lifecycleStateFromQt(qtState)));
        QVERIFY(ql::lastLifecycleState() == std::optional(AppLifecycleState(state)));
        QCOMPARE(m_sink->lines(), QStringList({line}));
    }

    void resume_data()
    {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("trackerFails");
        QTest::addColumn<int>("homeRefreshes");
        QTest::addColumn<int>("trackerResumes");
        QTest::addColumn<int>("launchChecks");
        QTest::addColumn<bool>("refreshError");
        QTest::newRow("signed in") << true << false << 1 << 1 << 1 << false;
        // The launch check does not depend on being signed in; the other two steps do.
        QTest::newRow("signed out") << false << false << 0 << 0 << 1 << false;
        // The tracker's throw ends the steps: its call is still counted, but the launch check that
        // would follow stays at 0.
        QTest::newRow("tracker failing") << true << true << 1 << 1 << 0 << true;
    }

    void resume()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, trackerFails);
        QFETCH(int, homeRefreshes);
        QFETCH(int, trackerResumes);
        QFETCH(int, launchChecks);
        QFETCH(bool, refreshError);
        auto calls = std::make_shared<Calls>();
        calls->signedIn = signedIn;
        calls->trackerFails = trackerFails;
        ql::LifecycleEventHandler handler(countingSteps(calls));

        // runToEnd gives a failure back as part of the outcome. It must be empty even when the
        // tracker throws, because the handler logs the error as RefreshError and does not pass it
        // on.
        const auto outcome = ql::test::runToEnd(handler.didChangeAppLifecycleState(AppLifecycleState::resumed));
        QVERIFY(outcome->done);
        QVERIFY(!outcome->failure);
        QCOMPARE(calls->homeRefreshes, homeRefreshes);
        QCOMPARE(calls->trackerResumes, trackerResumes);
        QCOMPARE(calls->launchChecks, launchChecks);
        QCOMPARE(m_sink->contains(u"ERROR [RefreshError]  Error when trying to refresh app on resume:"_s), refreshError);
        QVERIFY(ql::lastLifecycleState() == std::optional(AppLifecycleState::resumed));
    }

    void otherStatesRefreshNothing_data()
    {
        QTest::addColumn<int>("state");
        QTest::newRow("paused") << int(AppLifecycleState::paused);
        QTest::newRow("inactive") << int(AppLifecycleState::inactive);
        QTest::newRow("hidden") << int(AppLifecycleState::hidden);
        QTest::newRow("detached") << int(AppLifecycleState::detached);
    }

    void otherStatesRefreshNothing()
    {
        QFETCH(int, state);
        auto calls = std::make_shared<Calls>();
        // With signedIn set, only the state itself can hold the steps back. The counters never go
        // down, so a sum of 0 means that each of them is 0.
        calls->signedIn = true;
        ql::LifecycleEventHandler handler(countingSteps(calls));
        ql::test::run(handler.didChangeAppLifecycleState(AppLifecycleState(state)));
        QCOMPARE(calls->homeRefreshes + calls->trackerResumes + calls->launchChecks, 0);
        QVERIFY(ql::lastLifecycleState() == std::optional(AppLifecycleState(state)));
    }

    void defaultStepsAskTheSession()
    {
        ql::test::SessionHome home;
        auto run = home.newRun();
        run->start();
        // Read once, before the sign-in, and asked twice: the answer turns from false to true, so
        // isLoggedIn must look at the session anew on each call.
        const ql::ResumeSteps steps = run->container->read(ql::resumeStepsProvider);
        QVERIFY(!steps.isLoggedIn());
        ql::test::run(run->cache()->saveAuthorization(ql::test::signIn(u"acc-1"_s, "7", u"a"_s), ql::rest::QLRegion::us));
        QVERIFY(steps.isLoggedIn());

        // Without a home page, tracker or chat push handler installed, a return only asks the session.
        const auto handler = run->container->read(ql::lifecycleEventHandlerProvider);
        ql::test::run(handler->didChangeAppLifecycleState(AppLifecycleState::resumed));
        // Only the error tag is looked for, as the sink may also hold lines that the session
        // wrote.
        QVERIFY(!m_sink->contains(u"RefreshError"_s));
    }
};

#include "tst_lifecycle_event_handler.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestLifecycleEventHandler)
