// Texts in these checks are plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/capture_sink.h"
#include "kit/fake_clock.h"
#include "platform/secure_store/keychain_trouble.h"
#include "ql_logging/ql_logger.h"
#include "startup/app_startup.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::app::appStartupProvider;
using ql::app::StartupConfig;
using ql::app::startupConfigProvider;

namespace {

// Counts how often each test provider below was built, so that a test can tell a rebuilt provider
// from one that was kept.
struct Builds {
    int session = 0;
    int push = 0;
    int notifications = 0;
    int managed = 0;
    int logger = 0;
};

// The providers are constants at namespace scope and their lambdas capture nothing, so they reach
// the running test's counters through this pointer. init() sets it; building one of them before
// that would dereference null.
Builds* builds = nullptr;

// The pointer is copied into the coroutine, so the counter itself must outlive the task. The
// result is the count after this build: 1 for the first, 2 after one rebuild.
QCoro::Task<int> buildCounted(int* counter)
{
    co_return ++*counter;
}

const ql::FutureProvider<int> testSessionProvider("session", [](ql::Ref) { return buildCounted(&builds->session); });
const ql::FutureProvider<int> testPushProvider("push", [](ql::Ref) { return buildCounted(&builds->push); });
const ql::FutureProvider<int> testNotificationsProvider("notifications",
                                                        [](ql::Ref) { return buildCounted(&builds->notifications); });
// These two are plain providers, not futures, and container() leaves them out of its discard step,
// so their counts should stay at 1 across retries.
const ql::Provider<int> testManagedProvider("managed", [](ql::Ref&) { return ++builds->managed; });
const ql::Provider<int> testLoggerProvider("logger", [](ql::Ref&) { return ++builds->logger; });

// What the box storage throws when the keychain failed: its own failure with the keychain's nested.
[[noreturn]] void throwKeychainFailure(ql::KeychainTrouble trouble)
{
    // std::throw_with_nested nests the exception being handled, so the inner failure has to be
    // thrown and caught first; outside a handler nothing would be nested.
    try {
        throw ql::KeychainUnavailable(trouble, "OtherError", "the keychain's own words");
    } catch (...) {
        std::throw_with_nested(ql::Exception("Cannot read from secure storage, perhaps device is locked."));
    }
}

} // namespace

class TestAppStartup : public QObject {
    Q_OBJECT

    ql::test::FakeClock m_clock;
    // Draws at or near both ends and in the middle of 0 to 1, to spread the waits. init() does not
    // reset it, and the waits are checked against ranges, not exact values.
    ql::test::FixedRandomSource m_random {{0.0, 0.999, 0.5}};
    Builds m_builds;
    int m_attempts = 0;

    std::unique_ptr<ql::ProviderContainer> container(std::function<QCoro::Task<void>(ql::Ref)> attempt)
    {
        auto config = std::make_shared<StartupConfig>();
        config->attempt = std::move(attempt);
        config->clock = m_clock;
        config->random = m_random;
        auto c =
            std::make_unique<ql::ProviderContainer>(std::vector<ql::Override> {startupConfigProvider.overrideWithValue(config)});
        // Set after the container is made because it needs the container's address. The raw
        // pointer stays good when the unique_ptr is returned, since the object does not move.
        config->discard = [c = c.get()] {
            c->invalidate(testSessionProvider);
            c->invalidate(testPushProvider);
            c->invalidate(testNotificationsProvider);
        };
        return c;
    }

private slots:
    void init()
    {
        // retryRebuildsSessionPushAndNotificationsOnly turns this on, and the fixture is shared by
        // all tests, so it is turned off again before each one.
        m_clock.setAutoAdvance(false);
        m_clock.clearSleeps();
        m_builds = {};
        builds = &m_builds;
        m_attempts = 0;
    }

    void eightAttemptsWithGrowingWaits()
    {
        auto c = container([this](ql::Ref) -> QCoro::Task<void> {
            ++m_attempts;
            // The co_return after the throw is never reached, but it makes the lambda a coroutine:
            // the exception then ends up in the task instead of leaving the call itself.
            throw ql::Exception("no keyring");
            co_return;
        });
        // The first attempt has already failed here; the start-up is waiting on a clock that moves
        // only when told.
        QVERIFY(c->read(appStartupProvider).isLoading());
        for (int i = 0; i < 10; ++i)
            m_clock.advance(30s);
        const auto value = c->read(appStartupProvider);
        QVERIFY(value.hasError());
        QCOMPARE(QString::fromStdString(ql::describe(value.error())).contains("no keyring"), true);
        QCOMPARE(m_attempts, 8);
        const auto& sleeps = m_clock.sleeps();
        // Eight attempts have seven waits between them, and none follows the last.
        QCOMPARE(sleeps.size(), std::size_t(7));
        for (std::size_t i = 0; i < sleeps.size(); ++i) {
            // The wait doubles each time: 400 for the first, 800 for the second, 400 * 64 = 25600
            // for the seventh. A quarter either way lets the last lie between 19200 and 32000.
            const double nominal = 400.0 * (1 << i);
            QVERIFY2(sleeps[i].count() >= nominal * 0.75 && sleeps[i].count() <= nominal * 1.25,
                     qPrintable(QString::number(sleeps[i].count())));
        }
    }

    // Eight attempts that fail alike are said once (log and standard error), each new failure once more;
    // the cause a keychain failure names is kept for the start-up screen, and a success clears it.
    void keychainCauseSaidOnceAndNamed_data()
    {
        QTest::addColumn<QList<int>>("causes"); // per attempt: a KeychainTrouble, -1 a plain failure, -2 success
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("named"); // the trouble named at the end, -1 none
        const int noService = int(ql::KeychainTrouble::NoSecretService);
        const int noBus = int(ql::KeychainTrouble::NoSessionBus);
        const int locked = int(ql::KeychainTrouble::Locked);
        QTest::newRow("no Secret Service eight times") << QList<int>(8, noService) << 1 << noService;
        QTest::newRow("no bus, then no Secret Service") << (QList<int> {noBus} + QList<int>(7, noService)) << 2 << noService;
        QTest::newRow("locked, then unlocked") << QList<int> {locked, locked, -2} << 1 << -1;
        QTest::newRow("a failure without a keychain cause") << QList<int>(8, -1) << 1 << -1;
        // One line for the locked keychain and one for the first plain failure; the second plain
        // failure repeats it and adds none.
        QTest::newRow("a keychain cause, then another failure") << QList<int> {locked, -1, -1, -2} << 2 << -1;
    }

    void keychainCauseSaidOnceAndNamed()
    {
        QFETCH(QList<int>, causes);
        QFETCH(int, lines);
        QFETCH(int, named);
        auto sink = std::make_shared<ql::test::CaptureSink>();
        ql::QLLogger::initialize({sink});
        auto c = container([this, causes](ql::Ref) -> QCoro::Task<void> {
            // The index is the number of attempts made before this one. Past the end of the list
            // the attempt succeeds, so one attempt too many shows in the count compared below.
            const int cause = causes.value(m_attempts++, -2);
            if (cause == -1)
                throw ql::Exception("no network");
            if (cause >= 0)
                throwKeychainFailure(ql::KeychainTrouble(cause));
            co_return;
        });
        c->read(appStartupProvider);
        for (int i = 0; i < 10; ++i)
            m_clock.advance(30s);
        // A row ends either with a success or, when it lists eight failures, at the attempt limit.
        QCOMPARE(m_attempts, causes.size());
        QCOMPARE(sink->count(QStringLiteral("Start-up attempt failed: ")), lines);
        const QString expected = named < 0 ? QString() : ql::keychainTroubleText(ql::KeychainTrouble(named));
        QCOMPARE(c->read(ql::app::startupTroubleProvider), expected);
        if (named >= 0)
            QVERIFY(sink->contains(QStringLiteral("Cause: ") + expected));
        // The logger is shared by the whole process, so this test's sink must not stay in it for
        // the next row.
        ql::QLLogger::resetForTesting();
    }

    void programmingErrorStopsAtOnce()
    {
        auto c = container([this](ql::Ref) -> QCoro::Task<void> {
            ++m_attempts;
            throw ql::TypeError("null check");
            co_return;
        });
        const auto value = c->read(appStartupProvider);
        QVERIFY(value.hasError());
        QCOMPARE(m_attempts, 1);
        // The clock was never advanced, so the error has to be there on the first read, with no
        // wait asked for.
        QVERIFY(m_clock.sleeps().empty());
    }

    void retryRebuildsSessionPushAndNotificationsOnly()
    {
        // Waits now pass by themselves, so a single read runs through all the attempts.
        m_clock.setAutoAdvance(true);
        // Captured by reference and declared before the container, so it outlives the attempts
        // that read it.
        bool fail = true;
        auto c = container([this, &fail](ql::Ref ref) -> QCoro::Task<void> {
            ++m_attempts;
            co_await ref.future(testNotificationsProvider);
            co_await ref.future(testPushProvider);
            ref.read(testLoggerProvider);
            ref.read(testManagedProvider);
            co_await ref.future(testSessionProvider);
            if (fail)
                throw ql::Exception("session failed");
        });
        QVERIFY(c->read(appStartupProvider).hasError());
        QCOMPARE(m_attempts, 8);
        // Eight attempts share one session: a retry within the same start-up does not rebuild it.
        QCOMPARE(m_builds.session, 1);

        fail = false;
        c->invalidate(appStartupProvider);
        QVERIFY(c->read(appStartupProvider).hasValue());
        // The rebuilt start-up succeeds on its first attempt: 8 + 1.
        QCOMPARE(m_attempts, 9);
        QCOMPARE(m_builds.session, 2);
        QCOMPARE(m_builds.push, 2);
        QCOMPARE(m_builds.notifications, 2);
        QCOMPARE(m_builds.managed, 1);
        QCOMPARE(m_builds.logger, 1);
    }

    void discardedInstanceDoesNothing()
    {
        auto c = container([this](ql::Ref) -> QCoro::Task<void> {
            ++m_attempts;
            throw ql::Exception("not yet");
            co_return;
        });
        QVERIFY(c->read(appStartupProvider).isLoading());
        QCOMPARE(m_attempts, 1);
        QCOMPARE(m_clock.pendingSleepers(), std::size_t(1));
        // Drops the start-up while its wait is pending. Nothing reads it again, so a second
        // attempt after the clock moves could only come from the dropped instance.
        c->invalidate(appStartupProvider);
        m_clock.advance(30s);
        QCOMPARE(m_attempts, 1);
        QCOMPARE(m_clock.pendingSleepers(), std::size_t(0));
    }
};

#include "tst_app_startup.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestAppStartup)
