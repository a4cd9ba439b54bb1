// The start-up screen in a real QML engine, its 5-second timer on a fake clock.
#undef QT_NO_CAST_FROM_ASCII

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kernel/qml_setup.h"
#include "kit/fake_clock.h"
#include "kit/gate.h"
#include "kit/qml_test_theme.h"
#include "platform/secure_store/keychain_trouble.h"
#include "ql_local_storage/box_error.h"
#include "startup/app_startup.h"
#include "startup/startup_screen_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtTest>

// Declared before QL_FILE_SCOPE opens because these functions live in the global namespace. Inside
// it, the same lines would declare other functions that nothing defines.
void qml_register_types_Quillorane_UiToolkit();
void qml_register_types_Quillorane_Localization();
void qml_register_types_Quillorane_Startup();

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::app::StartupConfig;
using ql::app::StartupScreenState;

namespace {

/// How each attempt of the test's start-up task ends.
enum class Outcome { Hold, Succeed, FailOnce, TypeFailure, NoKeyring, FolderFull };

const QString kDataFolder = QStringLiteral("/home/member/.local/share/Quillorane");

// Takes pointers into the test object, so a test can change the outcome between attempts and the
// next attempt reads the new value. A held attempt has already chosen its case and is not
// affected. The count rises before anything can wait or throw, so held and failed attempts are
// counted too.
QCoro::Task<void> attempt(Outcome* outcome, ql::test::Gate* gate, int* attempts)
{
    ++*attempts;
    switch (*outcome) {
    case Outcome::Hold:
        co_await gate->wait();
        co_return;
    case Outcome::Succeed:
        co_return;
    case Outcome::FailOnce:
        throw ql::Exception("no keyring");
    case Outcome::TypeFailure:
        throw ql::TypeError("not a session");
    case Outcome::NoKeyring:
        try {
            // The inner exception carries the cause and the outer one only a general text, so the
            // expected detail can be found only by unwrapping the nesting. std::throw_with_nested
            // does not return, hence no break before the next case.
            throw ql::KeychainUnavailable(ql::KeychainTrouble::NoSecretService, "OtherError", "no service");
        } catch (...) {
            std::throw_with_nested(ql::Exception("Cannot read from secure storage, perhaps device is locked."));
        }
    case Outcome::FolderFull:
        try {
            throw ql::BoxStorageFull(QStringLiteral("Cannot write quillorane_box.boxdb: No space left on device"), kDataFolder);
        } catch (...) {
            std::throw_with_nested(ql::Exception("exception in configureSessionStorage"));
        }
    }
}

} // namespace

class TestStartupScreen : public QObject {
    Q_OBJECT

    ql::test::FakeClock m_clock;
    // Made once in initTestCase and kept for all tests, while the four objects at the end of the
    // members are built anew by each start().
    std::unique_ptr<ql::test::QmlTestTheme> m_texts;

    Outcome m_outcome = Outcome::Hold;
    ql::test::Gate m_gate;
    int m_attempts = 0;
    // Statuses handed to the exit function that start() installs; recording them keeps the exit
    // button from ending the test process.
    QList<int> m_exits;

    // Declared in order of dependence: the state refers to the container, and the screen needs
    // both the engine and the state. Destruction in reverse order, here and in cleanup(), keeps
    // each one alive as long as its users.
    std::unique_ptr<ql::ProviderContainer> m_container;
    std::unique_ptr<StartupScreenState> m_state;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickItem> m_screen;

    // Set m_outcome before calling this, since the first attempt may run to its end before it
    // returns. A failed QVERIFY in here leaves only this helper, not the test that called it.
    void start()
    {
        auto config = std::make_shared<StartupConfig>();
        config->attempt = [this](ql::Ref) { return attempt(&m_outcome, &m_gate, &m_attempts); };
        // The start-up task and the screen state work from the same fake clock, so one advance()
        // moves the waits of both.
        config->clock = m_clock;
        m_container = std::make_unique<ql::ProviderContainer>(
            std::vector<ql::Override> {ql::app::startupConfigProvider.overrideWithValue(config)});
        m_state = std::make_unique<StartupScreenState>(*m_container, m_clock);
        m_state->setExitFunction([this](int status) { m_exits << status; });

        m_engine = std::make_unique<QQmlEngine>();
        ql::configureQmlEngine(*m_engine);
        QQmlComponent component(m_engine.get(), QUrl("qrc:/qt/qml/Quillorane/Startup/StartupScreen.qml"));
        // Passed as an initial property so that the screen's bindings find the state when they are
        // first evaluated; setting it after creation would be too late for them.
        QObject* made = component.createWithInitialProperties({{"startup", QVariant::fromValue<QObject*>(m_state.get())}});
        QVERIFY2(made, qPrintable(component.errorString()));
        m_screen.reset(qobject_cast<QQuickItem*>(made));
        QVERIFY(m_screen);
        m_screen->setSize({440, 850});
    }

    // A name that is not found counts as not shown, so a negative check means something only for a
    // name that is also seen as shown elsewhere. isVisible() is false as well when a parent item
    // is hidden.
    bool shown(const char* name)
    {
        auto* item = m_screen->findChild<QQuickItem*>(name);
        return item && item->isVisible();
    }

    void click(const char* name)
    {
        auto* button = m_screen->findChild<QQuickItem*>(name);
        QVERIFY(button);
        // Emits the signal directly instead of sending mouse events, so neither the button's
        // position nor its visibility matters; tests check visibility themselves.
        QVERIFY(QMetaObject::invokeMethod(button, "clicked"));
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Quillorane_UiToolkit();
        qml_register_types_Quillorane_Localization();
        qml_register_types_Quillorane_Startup();
        m_texts = std::make_unique<ql::test::QmlTestTheme>(true);
    }

    void init()
    {
        // Time stands still unless a test calls advance(), which makes the boundary at five
        // seconds exact.
        m_clock.setAutoAdvance(false);
        // The clock is shared by all tests; without this, the count of sleeps would include those
        // of earlier ones.
        m_clock.clearSleeps();
        m_outcome = Outcome::Hold;
        // A fresh gate, because a test that opened the old one would let the next held attempt
        // pass at once.
        m_gate = {};
        m_attempts = 0;
        m_exits.clear();
    }

    void cleanup()
    {
        m_screen.reset();
        m_engine.reset();
        m_state.reset();
        m_container.reset();
    }

    void exitAfterFiveSecondsWhileRunning()
    {
        start();
        QVERIFY(shown("startupProgress"));
        QVERIFY(!shown("exitButton"));
        QVERIFY(!shown("startingDelayText"));
        // 4999 ms is the last moment without the actions; the next millisecond completes the 5000.
        m_clock.advance(4999ms);
        QVERIFY(!shown("exitButton"));
        m_clock.advance(1ms);
        QVERIFY(shown("exitButton"));
        QVERIFY(shown("startingDelayText"));
        QVERIFY(shown("startupProgress"));
        // Still running: no retry.
        QVERIFY(!shown("retryButton"));
        click("exitButton");
        QCOMPARE(m_exits, QList<int> {0});
        // One timer only.
        QCOMPARE(m_clock.sleeps().size(), std::size_t(1));
    }

    void retryOnlyAfterFailureAndAfterFiveSeconds()
    {
        // This kind of failure is not repeated by itself: one attempt is made and the state has
        // failed without the clock moving.
        m_outcome = Outcome::TypeFailure;
        start();
        QVERIFY(m_state->failed());
        QCOMPARE(m_attempts, 1);
        QVERIFY(!shown("startupProgress"));
        QVERIFY(!shown("retryButton"));
        m_clock.advance(5s);
        QVERIFY(shown("retryButton"));
        QVERIFY(shown("exitButton"));

        // Retry: a new task; the actions stay, the retry goes while it runs.
        m_outcome = Outcome::Hold;
        click("retryButton");
        QCOMPARE(m_attempts, 2);
        QVERIFY(!m_state->failed());
        QVERIFY(shown("exitButton"));
        QVERIFY(!shown("retryButton"));
        QVERIFY(shown("startupProgress"));

        // Lets the second attempt, held at the gate, finish; success is visible at once, without
        // an event loop turn.
        m_gate.open();
        QVERIFY(m_state->succeeded());
    }

    // The cause a failed attempt names shows under the trouble text once the actions show; a failure that
    // names none shows nothing there.
    void causeShownUnderTheTroubleText_data()
    {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("detail");
        QTest::newRow("no Secret Service") << int(Outcome::NoKeyring)
                                           << ql::keychainTroubleText(ql::KeychainTrouble::NoSecretService);
        QTest::newRow("a full data folder") << int(Outcome::FolderFull) << ql::storageFullText(kDataFolder);
        QTest::newRow("another failure") << int(Outcome::FailOnce) << QString();
    }

    void causeShownUnderTheTroubleText()
    {
        QFETCH(int, outcome);
        QFETCH(QString, detail);
        m_outcome = Outcome(outcome);
        start();
        QCoreApplication::processEvents();
        QCOMPARE(m_state->troubleDetail(), detail);
        // The detail is already known here, but stays hidden until the five seconds are over.
        QVERIFY(!shown("startupTroubleDetail"));
        m_clock.advance(5s);
        QVERIFY(shown("startingDelayText"));
        QCOMPARE(shown("startupTroubleDetail"), !detail.isEmpty());
        // The item exists even when hidden, so its text can be compared in the row with an empty
        // detail too.
        auto* text = m_screen->findChild<QQuickItem*>("startupTroubleDetail");
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), detail);

        // A retry that succeeds clears it.
        m_outcome = Outcome::Succeed;
        // Nothing is clicked here: the start-up's own repeated attempts must pick up the new
        // outcome. Each step moves 30 s, at most 300 s in all, and the loop ends early on success.
        for (int i = 0; i < 10 && !m_state->succeeded(); ++i)
            m_clock.advance(30s);
        QCoreApplication::processEvents();
        QVERIFY(m_state->succeeded());
        QCOMPARE(m_state->troubleDetail(), QString());
    }

    void successIsReportedOnce()
    {
        // Held so that the spy can be attached before success; an attempt that succeeds at once
        // could send the signal before anyone listens.
        m_outcome = Outcome::Hold;
        start();
        QSignalSpy succeeded(m_state.get(), &StartupScreenState::startupSucceeded);
        m_gate.open();
        QCOMPARE(succeeded.size(), 1);
        QVERIFY(!m_state->failed());
    }
};

#include "tst_startup_screen.moc"

} // namespace QL_FILE_SCOPE

QTEST_MAIN(QL_FILE_SCOPE::TestStartupScreen)
