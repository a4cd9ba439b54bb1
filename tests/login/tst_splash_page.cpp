// The splash page's start-up decision: foreground or background, signed in or out, the managed code and
// the start link, and the decision made again when the app returns to the foreground.
#undef QT_NO_CAST_FROM_ASCII

#include "kernel/errors.h"
#include "kit/capture_sink.h"
#include "kit/task_outcome.h"
#include "ql_logging/ql_logger.h"
#include "ui/mobile/splash_page/splash_page_state.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace ql;
using ql::splash::SplashPageState;
using ql::splash::SplashSteps;

namespace {

// What the initialLink step does in a row: None gives no link, Failing throws, and the other three
// hand over the text from linkText() after parsing.
enum class StartLink { None, Failing, Registration, CompanyCode, Other };

/// Steps that record what the decision does, as "go /home", "push /device_registration <link>" and so on.
struct Recorder {
    // The answer to the first isLoggedIn question, and to the later ones too unless loggedInLater
    // holds a value.
    bool loggedIn = false;
    /// The answer of the second question (step 6), when it differs from the first.
    std::optional<bool> loggedInLater;
    QString managedCode;
    StartLink link = StartLink::None;
    // Starts on the splash page's own route. The go and push steps overwrite it, which is how
    // SplashPageState sees that another page is on top.
    QString location = "/";
    QStringList calls;
    // Counts the isLoggedIn questions over the recorder's whole life, not per decision.
    int asked = 0;

    // Static, so that decision_data() can build its expected calls from the same text that the
    // link step parses.
    static QString linkText(StartLink link)
    {
        switch (link) {
        case StartLink::Registration:
            return "qlmobile://r?orgId=7&contactId=9&time=123&key=s3cr3t";
        case StartLink::CompanyCode:
            return "qlmobile://x?companycode=DE+MO";
        case StartLink::Other:
            return "qlmobile://x?ssoCredential=abc";
        default:
            return {};
        }
    }

    // The lambdas capture this, so the recorder must outlive the steps and whatever holds them;
    // the tests declare it before the page for that reason. None of the coroutine bodies awaits
    // anything, so the page tests can compare calls right after a state change.
    SplashSteps steps()
    {
        SplashSteps steps;
        // With loggedIn false and loggedInLater true, the first call makes asked 1 and answers
        // false, the second makes it 2 and answers true. The condition tests whether loggedInLater
        // holds a value, so a held false would count as well.
        steps.isLoggedIn = [this] {
            ++asked;
            return asked > 1 && loggedInLater ? *loggedInLater : loggedIn;
        };
        steps.restartBackgroundLocation = [this]() -> QCoro::Task<void> {
            calls << "restart tracking";
            co_return;
        };
        // The co_return statements make this a coroutine, so the exception is kept in the task and
        // comes out where the task is awaited, not at the call.
        steps.initialLink = [this]() -> QCoro::Task<std::optional<platform::AppLink>> {
            if (link == StartLink::Failing)
                throw Exception("no link source");
            if (link == StartLink::None)
                co_return std::nullopt;
            co_return platform::AppLink::parse(linkText(link));
        };
        steps.managedOrgCode = [this] { return managedCode; };
        steps.logEvent = [this](QString name) { calls << "event " + name; };
        // An invalid extra adds nothing, as in "go /home". A valid one is appended after a blank,
        // and trimmed() drops that blank when the extra's text is empty.
        steps.go = [this](QString where, QVariant extra) -> QCoro::Task<void> {
            calls << ("go " + where + (extra.isValid() ? " " + extra.toString() : QString())).trimmed();
            location = where;
            co_return;
        };
        steps.push = [this](QString where, QVariant extra) -> QCoro::Task<void> {
            calls << "push " + where + " " + extra.toUrl().toString();
            location = where;
            co_return;
        };
        steps.location = [this] { return location; };
        steps.afterInitialUrlSet = [this] { calls << "window rule"; };
        return steps;
    }
};

} // namespace

// The first tests call decideStart() and isInForeground() directly; the last two drive a
// SplashPageState through setLastLifecycleState(). The last lifecycle state and the logger are
// shared by the whole process, so the set-up slots put both into a known state.
class TestSplashPage : public QObject {
    Q_OBJECT

    std::shared_ptr<test::CaptureSink> m_logs = std::make_shared<test::CaptureSink>();

private slots:
    void initTestCase()
    {
        QLLogger::resetForTesting();
        QLLogger::initialize({m_logs});
    }
    // QtTest runs this before every data row too. Without the clearing, the checks that a message
    // is absent would find lines of earlier rows. No reported state counts as foreground.
    void init()
    {
        m_logs->clear();
        setLastLifecycleState(std::nullopt);
    }

    // The calls column is the complete sequence in order, so an extra, missing or swapped step
    // fails the row.
    void decision_data()
    {
        QTest::addColumn<bool>("foreground");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<std::optional<bool>>("loggedInLater");
        QTest::addColumn<QString>("managedCode");
        QTest::addColumn<StartLink>("link");
        QTest::addColumn<QStringList>("calls");

        // A data row needs exactly the column's type, which a bare std::nullopt does not have.
        const auto none = std::optional<bool>();
        const QString registration = Recorder::linkText(StartLink::Registration);
        QTest::newRow("background, signed in")
            << false << true << none << "" << StartLink::None << QStringList {"restart tracking", "go /home"};
        QTest::newRow("background, signed out: stays") << false << false << none << "" << StartLink::None << QStringList {};
        // The window rule shows a restored session's window when there is no tray to return to.
        QTest::newRow("signed in: home, whatever the link, then the window rule")
            << true << true << none << "CODE" << StartLink::Registration << QStringList {"go /home", "window rule"};
        QTest::newRow("signed out, nothing: code entry, then the window rule")
            << true << false << none << "" << StartLink::None << QStringList {"go /companyCode", "window rule"};
        // The blanks around the code go first, then its plus sign becomes %2B, since a bare plus
        // in a query can be read as a blank.
        QTest::newRow("managed code trimmed, the registration link unused")
            << true << false << none << "  DE+MO  " << StartLink::Registration
            << QStringList {"event OrgCodeSplashScreen", "go /companyCode ?companycode=DE%2BMO", "window rule"};
        QTest::newRow("blank managed code counts as none")
            << true << false << none << "   " << StartLink::None << QStringList {"go /companyCode", "window rule"};
        QTest::newRow("registration link pushed") << true << false << none << "" << StartLink::Registration
                                                  << QStringList {"push /device_registration " + registration, "window rule"};
        // The link is passed on as it came: its DE+MO keeps the plus, unlike the managed code
        // above.
        QTest::newRow("code link handed to code entry")
            << true << false << none << "" << StartLink::CompanyCode
            << QStringList {"go /companyCode " + Recorder::linkText(StartLink::CompanyCode), "window rule"};
        QTest::newRow("other link handed on too")
            << true << false << none << "" << StartLink::Other
            << QStringList {"go /companyCode " + Recorder::linkText(StartLink::Other), "window rule"};
        QTest::newRow("failing link read: as without a link")
            << true << false << none << "" << StartLink::Failing << QStringList {"go /companyCode", "window rule"};
        // The first question is answered with false, so the link is read; the second gives true,
        // and home replaces code entry.
        QTest::newRow("signed in while the link was read")
            << true << false << std::optional<bool>(true) << "" << StartLink::None << QStringList {"go /home", "window rule"};
    }
    void decision()
    {
        QFETCH(bool, foreground);
        QFETCH(bool, loggedIn);
        QFETCH(std::optional<bool>, loggedInLater);
        QFETCH(QString, managedCode);
        QFETCH(StartLink, link);
        QFETCH(QStringList, calls);
        Recorder recorder;
        recorder.loggedIn = loggedIn;
        recorder.loggedInLater = loggedInLater;
        recorder.managedCode = managedCode;
        recorder.link = link;
        test::run(splash::decideStart(recorder.steps(), foreground));
        QCOMPARE(recorder.calls, calls);
        // Comparing with the condition checks both directions: the message must appear in that one
        // case and be absent in all others.
        QCOMPARE(m_logs->contains("*** Should not happen to be logged out in background splash page"), !foreground && !loggedIn);
        // The logged value is the first answer, so the row that becomes signed in later still
        // expects "false".
        if (foreground)
            QVERIFY(m_logs->contains(QString("sessionManger.isLoggedin() = ") + (loggedIn ? "true" : "false")));
        QCOMPARE(m_logs->contains("error with getInitialUri()"), link == StartLink::Failing);
        // The start link is logged with its key masked.
        QVERIFY(!m_logs->contains("s3cr3t"));
    }

    // Only resumed, or no report at all, counts as foreground; inactive already counts as
    // background.
    void foregroundIsTheLastReportedState_data()
    {
        QTest::addColumn<std::optional<AppLifecycleState>>("state");
        QTest::addColumn<bool>("foreground");
        QTest::newRow("none reported") << std::optional<AppLifecycleState>() << true;
        QTest::newRow("resumed") << std::optional(AppLifecycleState::resumed) << true;
        QTest::newRow("inactive") << std::optional(AppLifecycleState::inactive) << false;
        QTest::newRow("hidden") << std::optional(AppLifecycleState::hidden) << false;
        QTest::newRow("paused") << std::optional(AppLifecycleState::paused) << false;
    }
    void foregroundIsTheLastReportedState()
    {
        QFETCH(std::optional<AppLifecycleState>, state);
        QFETCH(bool, foreground);
        QCOMPARE(splash::isInForeground(state), foreground);
    }

    // Started in the background while signed out: nothing, then the decision again on the return to
    // the foreground; later changes while another page is on top decide nothing.
    void returningToTheForegroundDecidesAgain()
    {
        setLastLifecycleState(AppLifecycleState::inactive);
        Recorder recorder;
        SplashPageState page(recorder.steps());
        page.built();
        // The decision is counted although it did nothing.
        QCOMPARE(page.decisions(), 1);
        QCOMPARE(recorder.calls, QStringList {});

        setLastLifecycleState(AppLifecycleState::hidden); // still in the background
        QCOMPARE(page.decisions(), 1);
        setLastLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(page.decisions(), 2);
        QCOMPARE(recorder.calls, (QStringList {"go /companyCode", "window rule"}));

        // The splash page is no longer on top: no more decisions.
        setLastLifecycleState(AppLifecycleState::inactive);
        // The answer changed twice here, but the second decision left the location at
        // /companyCode, so the count stays at 2.
        setLastLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(page.decisions(), 2);
    }

    // Built in the foreground: one decision; a change to the background and back while it is still on
    // top (a signed-in member's start in the tray) decides with each new answer.
    void decisionOnlyWhenTheAnswerChanges()
    {
        Recorder recorder;
        recorder.loggedIn = true;
        recorder.location = "/";
        SplashPageState page(recorder.steps());
        setLastLifecycleState(AppLifecycleState::resumed); // before the build: no decision yet
        QCOMPARE(page.decisions(), 0);
        page.built();
        // Building again does not decide again.
        page.built();
        QCOMPARE(page.decisions(), 1);
        // The first decision moved the location to /home; left there, the pause below would decide
        // nothing.
        recorder.location = "/"; // say the route was refused
        setLastLifecycleState(AppLifecycleState::resumed);
        QCOMPARE(page.decisions(), 1);
        setLastLifecycleState(AppLifecycleState::paused);
        QCOMPARE(page.decisions(), 2);
        // The first pair comes from the foreground decision, the second from the pause, which
        // restarts tracking and applies no window rule.
        QCOMPARE(recorder.calls, (QStringList {"go /home", "window rule", "restart tracking", "go /home"}));
    }
};

#include "tst_splash_page.moc"

} // namespace QL_FILE_SCOPE

// This defines main(), which has to be at global scope, so it stands after the namespace is
// closed.
QTEST_MAIN(QL_FILE_SCOPE::TestSplashPage)
