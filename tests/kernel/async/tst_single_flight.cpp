/*
 * Checks that ql::SingleFlight lets calls made during a run share that run's result, and that a
 * call made after it starts the work again. The start lambdas count how often the work really
 * begins, while observe() records what each caller receives. Most of the work sleeps on a
 * FakeClock, so callers pile up until the test advances it. Tracked values add a check on
 * lifetimes when one result is handed to several callers.
 */
#include "kernel/async/single_flight.h"
#include "kernel/errors.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::test::FakeClock;
using ql::test::observe;

namespace {

/// Work that takes 100 ms of the fake clock, then returns its run number or fails.
QCoro::Task<int> slowWork(FakeClock* clock, int run, bool fail)
{
    // The task suspends here holding only a pointer, so the clock has to outlive it.
    co_await clock->sleep(100ms);
    if (fail)
        throw ql::Exception("run " + std::to_string(run) + " failed");
    co_return run;
}

/// A value that counts its live copies and notices being destroyed twice.
struct Tracked {
    static inline int live = 0;
    static inline int doubleDestroyed = 0;
    static constexpr unsigned kAlive = 0xA11FE;
    unsigned state = kAlive;
    int value = 0;

    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    // A moved-from object is still destroyed later, so a move counts as one more live object, just
    // like a copy. Assignment creates no object and leaves the count alone.
    Tracked(Tracked&& other) noexcept : value(other.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked()
    {
        if (state != kAlive)
            ++doubleDestroyed;
        state = 0;
        --live;
    }
};

QCoro::Task<Tracked> slowTracked(FakeClock* clock, int run)
{
    co_await clock->sleep(100ms);
    co_return Tracked(run);
}

} // namespace

class TestSingleFlight : public QObject {
    Q_OBJECT

private slots:
    void concurrentCallersShareOneRun_data()
    {
        QTest::addColumn<bool>("fail");
        QTest::newRow("value") << false;
        QTest::newRow("failure") << true;
    }

    void concurrentCallersShareOneRun()
    {
        QFETCH(bool, fail);

        FakeClock clock;
        ql::SingleFlight<int> flight;
        int runs = 0;
        // run is increased when the work starts, not when it ends, so a second start would show at
        // once.
        auto start = [&clock, &runs, fail] { return slowWork(&clock, ++runs, fail); };

        auto first = observe(flight.run(start));
        auto second = observe(flight.run(start));
        auto third = observe(flight.run(start));
        QCOMPARE(runs, 1);
        QVERIFY(flight.isRunning());
        QVERIFY(!first->done && !second->done && !third->done);

        clock.advance(100ms);
        QVERIFY(!flight.isRunning());
        // All three callers must get the outcome of run 1, whether it is a value or a failure. The
        // number in the text or value rules out a separate run per caller.
        for (const auto& outcome : {first, second, third}) {
            QVERIFY(outcome->done);
            if (fail) {
                QVERIFY_THROWS_EXCEPTION(ql::Exception, std::rethrow_exception(outcome->failure));
                QCOMPARE(outcome->failureText(), u"run 1 failed");
            } else {
                QVERIFY(!outcome->failure);
                QCOMPARE(*outcome->value, 1);
            }
        }
        QCOMPARE(runs, 1);
    }

    void aCallAfterCompletionStartsAFreshRun()
    {
        FakeClock clock;
        ql::SingleFlight<int> flight;
        int runs = 0;
        auto start = [&clock, &runs] {
            const int run = ++runs;
            // Only the first run fails. The second call must return 2, which shows that a failure
            // is not kept for later callers.
            return slowWork(&clock, run, run == 1);
        };

        auto failed = observe(flight.run(start));
        clock.advance(100ms);
        QVERIFY(failed->failure);

        auto next = observe(flight.run(start));
        QCOMPARE(runs, 2);
        clock.advance(100ms);
        QCOMPARE(*next->value, 2);
    }

    void anAwaiterThatCallsAgainOnWakingStartsAFreshRun()
    {
        FakeClock clock;
        ql::SingleFlight<int> flight;
        int runs = 0;
        auto start = [&clock, &runs] { return slowWork(&clock, ++runs, false); };

        std::shared_ptr<ql::test::Outcome<int>> again;
        // The continuation runs while advance() is waking the callers of run 1. By then the flight
        // must already count as finished, or this call would join the old run instead of starting
        // run 2.
        auto first = observe(flight.run(start).then([&](int value) {
            again = observe(flight.run(start));
            return value;
        }));
        auto second = observe(flight.run(start));
        clock.advance(100ms);

        QCOMPARE(*first->value, 1);
        // The new run started in between must not change what the second caller of the old run
        // receives.
        QCOMPARE(*second->value, 1);
        QVERIFY(again);
        QCOMPARE(runs, 2);
        // Run 2 began at 100 ms on the clock and needs a further 100 ms of its own.
        QVERIFY(!again->done);
        clock.advance(100ms);
        QCOMPARE(*again->value, 2);
    }

    void workThatCompletesAtOnce()
    {
        ql::SingleFlight<QString> flight;
        int runs = 0;
        // This coroutine never suspends, so the run is over before run() returns. The flight must
        // not stay marked as running, or the second call would wait for a run that has already
        // ended.
        auto start = [&runs]() -> QCoro::Task<QString> {
            ++runs;
            co_return u"ready"_qs;
        };

        auto first = observe(flight.run(start));
        QVERIFY(first->done);
        QCOMPARE(*first->value, u"ready");
        QVERIFY(!flight.isRunning());
        auto second = observe(flight.run(start));
        QCOMPARE(*second->value, u"ready");
        QCOMPARE(runs, 2);
    }

    // Each value is destroyed exactly once, whether the run completes at once or later.
    void valuesAreDestroyedOnce_data()
    {
        QTest::addColumn<bool>("atOnce");
        QTest::newRow("later") << false;
        QTest::newRow("at once") << true;
    }
    void valuesAreDestroyedOnce()
    {
        QFETCH(bool, atOnce);
        // The counters are static and shared by both rows, so each row starts them from zero.
        Tracked::live = 0;
        Tracked::doubleDestroyed = 0;
        {
            // The inner scope destroys the outcomes, the flight and the clock before the counters
            // are checked. In the "later" row both callers share one run; in the "at once" row
            // each call makes its own.
            FakeClock clock;
            ql::SingleFlight<Tracked> flight;
            auto start = [&clock, atOnce]() -> QCoro::Task<Tracked> {
                if (atOnce)
                    co_return Tracked(7);
                co_return co_await slowTracked(&clock, 7);
            };
            auto first = observe(flight.run(start));
            auto second = observe(flight.run(start));
            clock.advance(100ms);
            QVERIFY(first->done && second->done);
            QCOMPARE(first->value->value, 7);
            QCOMPARE(second->value->value, 7);
        }
        QCOMPARE(Tracked::doubleDestroyed, 0);
        // Zero means that every constructed copy was also destroyed; a positive count would be a
        // leaked value.
        QCOMPARE(Tracked::live, 0);
    }

    void voidWork()
    {
        FakeClock clock;
        ql::SingleFlight<void> flight;
        int runs = 0;
        // Not a coroutine itself: it counts the run and hands on the clock's own task.
        auto start = [&clock, &runs]() -> QCoro::Task<void> {
            ++runs;
            return clock.sleep(50ms);
        };

        auto first = observe(flight.run(start));
        auto second = observe(flight.run(start));
        clock.advance(50ms);

        QVERIFY(first->done && !first->failure);
        QVERIFY(second->done && !second->failure);
        QCOMPARE(runs, 1);
    }
};

#include "tst_single_flight.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSingleFlight)
