// Texts in these checks are plain literals.
#undef QT_NO_CAST_FROM_ASCII

#include "kernel/errors.h"
#include "kernel/providers/provider_container.h"
#include "kit/fake_clock.h"
#include "startup/app_startup.h"

#include <QtTest>

using namespace std::chrono_literals;
using ql::app::appStartupProvider;
using ql::app::StartupConfig;
using ql::app::startupConfigProvider;

namespace {

struct Builds {
    int session = 0;
    int push = 0;
    int notifications = 0;
    int managed = 0;
    int logger = 0;
};

Builds* builds = nullptr;

QCoro::Task<int> buildCounted(int* counter)
{
    co_return ++*counter;
}

const ql::FutureProvider<int> testSessionProvider("session", [](ql::Ref) { return buildCounted(&builds->session); });
const ql::FutureProvider<int> testPushProvider("push", [](ql::Ref) { return buildCounted(&builds->push); });
const ql::FutureProvider<int> testNotificationsProvider("notifications",
                                                        [](ql::Ref) { return buildCounted(&builds->notifications); });
const ql::Provider<int> testManagedProvider("managed", [](ql::Ref&) { return ++builds->managed; });
const ql::Provider<int> testLoggerProvider("logger", [](ql::Ref&) { return ++builds->logger; });

} // namespace

class TestAppStartup : public QObject {
    Q_OBJECT

    ql::test::FakeClock m_clock;
    ql::test::FixedRandomSource m_random{{0.0, 0.999, 0.5}};
    Builds m_builds;
    int m_attempts = 0;

    std::unique_ptr<ql::ProviderContainer> container(std::function<QCoro::Task<void>(ql::Ref)> attempt)
    {
        auto config = std::make_shared<StartupConfig>();
        config->attempt = std::move(attempt);
        config->clock = m_clock;
        config->random = m_random;
        auto c = std::make_unique<ql::ProviderContainer>(
            std::vector<ql::Override>{startupConfigProvider.overrideWithValue(config)});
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
            throw ql::Exception("no keyring");
            co_return;
        });
        QVERIFY(c->read(appStartupProvider).isLoading());
        for (int i = 0; i < 10; ++i)
            m_clock.advance(30s);
        const auto value = c->read(appStartupProvider);
        QVERIFY(value.hasError());
        QCOMPARE(QString::fromStdString(ql::describe(value.error())).contains("no keyring"), true);
        QCOMPARE(m_attempts, 8);
        const auto& sleeps = m_clock.sleeps();
        QCOMPARE(sleeps.size(), std::size_t(7));
        for (std::size_t i = 0; i < sleeps.size(); ++i) {
            const double nominal = 400.0 * (1 << i);
            QVERIFY2(sleeps[i].count() >= nominal * 0.75 && sleeps[i].count() <= nominal * 1.25,
                     qPrintable(QString::number(sleeps[i].count())));
        }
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
        QVERIFY(m_clock.sleeps().empty());
    }

    void retryRebuildsSessionPushAndNotificationsOnly()
    {
        m_clock.setAutoAdvance(true);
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
        QCOMPARE(m_builds.session, 1);

        fail = false;
        c->invalidate(appStartupProvider);
        QVERIFY(c->read(appStartupProvider).hasValue());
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
        c->invalidate(appStartupProvider);
        m_clock.advance(30s);
        QCOMPARE(m_attempts, 1);
        QCOMPARE(m_clock.pendingSleepers(), std::size_t(0));
    }
};

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
