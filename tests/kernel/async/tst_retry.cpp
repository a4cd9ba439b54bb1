/*
 * Drives ql::retry with attempts that fail on demand, and checks how many attempts run, how long
 * the waits between them are and which failure comes out. Attempts builds the task factory and
 * counts its calls; a FakeClock records the waits, and a FixedRandomSource supplies the draws
 * where exact waits matter. observe() starts the task and keeps its result in a shared outcome
 * that the checks read afterwards. With auto-advance on, a whole retry run finishes inside
 * observe(); without it, the test has to advance the clock itself.
 */
#include "kernel/async/retry.h"
#include "kernel/errors.h"
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::test::FakeClock;
using ql::test::FixedRandomSource;
using ql::test::observe;

namespace {

// The largest double below 1.0, so the upper bounds are reached without a draw of 1.0 itself.
const double almostOne = std::nextafter(1.0, 0.0);

// Being a coroutine, it stores what body throws in the task, so the failure surfaces when the task
// is awaited and not while the factory is being called. Taking body by value gives the coroutine
// frame its own copy.
QCoro::Task<int> runAttempt(std::function<int(int)> body, int number)
{
    co_return body(number);
}

/// Counts attempts and makes the factory that retry() calls.
struct Attempts {
    int count = 0;
    // The returned lambda holds a pointer to this object, so the Attempts must stay in place until
    // the retry run has ended. count goes up before body runs, which makes the first attempt
    // number 1.
    std::function<QCoro::Task<int>()> factory(std::function<int(int)> body)
    {
        return [this, body] { return runAttempt(body, ++count); };
    }
};

// Returns int only to fit std::function<int(int)>. The number in the text tells which attempt's
// failure came out of retry().
int alwaysFormatFailure(int number)
{
    throw ql::FormatException("attempt " + std::to_string(number));
}

QList<qint64> toList(const std::vector<std::chrono::milliseconds>& waits)
{
    QList<qint64> list;
    for (auto wait : waits)
        list.append(wait.count());
    return list;
}

// A kind that matches no name falls through to the int at the end, which is how the "int" rows get
// their failure. A misspelt kind would throw an int too, and isKind() would then answer false for
// it.
[[noreturn]] void throwKind(const QString& kind, int number)
{
    const std::string text = "failure " + std::to_string(number);
    if (kind == u"TypeError")
        throw ql::TypeError(text);
    if (kind == u"NullError")
        throw ql::NullError(text);
    if (kind == u"RangeError")
        throw ql::RangeError(text);
    if (kind == u"StateError")
        throw ql::StateError(text);
    if (kind == u"logic_error")
        throw std::logic_error(text);
    if (kind == u"runtime_error")
        throw std::runtime_error(text);
    if (kind == u"Exception")
        throw ql::Exception(text);
    throw number; // not a std::exception at all
}

// Rethrows the failure to learn its type. Handlers are tried from top to bottom, so the ql types
// have to stay ahead of the standard ones: a ql error that derives from a standard class would
// otherwise be taken for that class.
bool isKind(const std::exception_ptr& failure, const QString& kind)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ql::TypeError&) {
        return kind == u"TypeError";
    } catch (const ql::NullError&) {
        return kind == u"NullError";
    } catch (const ql::RangeError&) {
        return kind == u"RangeError";
    } catch (const ql::StateError&) {
        return kind == u"StateError";
    } catch (const ql::Exception&) {
        return kind == u"Exception";
    } catch (const std::logic_error&) {
        return kind == u"logic_error";
    } catch (const std::runtime_error&) {
        return kind == u"runtime_error";
    } catch (int) {
        return kind == u"int";
    } catch (...) {
        return false;
    }
}

} // namespace

class TestRetry : public QObject {
    Q_OBJECT

private slots:
    // The expected waits follow nominal * (0.75 + u / 2), where u is the draw and nominal starts
    // at 400 ms and doubles each time. With u = 0.1 the first wait is 400 * 0.8 = 320; with u =
    // 0.99 the sixth is 12800 * 1.245 = 15936.
    void backoffWaits_data()
    {
        QTest::addColumn<QList<double>>("draws");
        QTest::addColumn<QList<qint64>>("expectedWaits");

        // A list with one draw serves all seven waits, so the source repeats it.
        QTest::newRow("u=0 gives the lower bounds")
            << QList<double> {0.0} << QList<qint64> {300, 600, 1200, 2400, 4800, 9600, 19200};
        QTest::newRow("u=0.5 gives the nominal waits")
            << QList<double> {0.5} << QList<qint64> {400, 800, 1600, 3200, 6400, 12800, 25600};
        // The last nominal wait, 25600, is below the cap, but 25600 * 1.25 = 32000 is not: the cap
        // applies after the random factor.
        QTest::newRow("u->1 gives the upper bounds, the last capped at 30 s")
            << QList<double> {almostOne} << QList<qint64> {500, 1000, 2000, 4000, 8000, 16000, 30000};
        QTest::newRow("a fresh draw for every wait")
            << QList<double> {0.1, 0.9, 0.3, 0.7, 0.0, 0.99, 0.5} << QList<qint64> {320, 960, 1440, 3520, 4800, 15936, 25600};
    }

    void backoffWaits()
    {
        QFETCH(QList<double>, draws);
        QFETCH(QList<qint64>, expectedWaits);

        FakeClock clock;
        // The nominal waits add up to 50.8 s, which auto-advance skips.
        clock.setAutoAdvance(true);
        FixedRandomSource random({draws.begin(), draws.end()});
        Attempts attempts;
        auto outcome = observe(ql::retry<int>(attempts.factory(alwaysFormatFailure), {.clock = clock, .random = random}));

        QVERIFY(outcome->done);
        // No maxAttempts is given, so 8 is the default budget. The last failure is followed by no
        // wait, which leaves seven waits and one draw for each.
        QCOMPARE(attempts.count, 8);
        QCOMPARE(toList(clock.sleeps()), expectedWaits);
        QCOMPARE(random.draws(), std::size_t(7));
        // The last failure comes out unchanged.
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, std::rethrow_exception(outcome->failure));
        QCOMPARE(outcome->failureText(), u"attempt 8");
    }

    // No random source is passed, so the waits come from the default one and only their range can
    // be checked. Repeating the run 50 times samples that range more widely.
    void waitsStayWithinAQuarterOfNominal()
    {
        const qint64 nominal[] = {400, 800, 1600, 3200, 6400, 12800, 25600};
        for (int run = 0; run < 50; ++run) {
            FakeClock clock;
            clock.setAutoAdvance(true);
            Attempts attempts;
            auto outcome = observe(ql::retry<int>(attempts.factory(alwaysFormatFailure), {.clock = clock}));
            QVERIFY(outcome->done);
            QCOMPARE(clock.sleeps().size(), std::size_t(7));
            for (std::size_t i = 0; i < 7; ++i) {
                const qint64 wait = clock.sleeps()[i].count();
                // For the first wait the range is 300 to 500 ms. For the last it is 19200 to
                // 30000, because the cap cuts off the 32000 that 5/4 of nominal would allow.
                QVERIFY2(wait >= nominal[i] * 3 / 4 && wait <= std::min<qint64>(nominal[i] * 5 / 4, 30000),
                         qPrintable(QStringLiteral("wait %1 was %2 ms").arg(i).arg(wait)));
            }
        }
    }

    void waitsOnTheClockBeforeTheNextAttempt()
    {
        // Auto-advance stays off, so the retry run is left suspended in its first wait and can be
        // examined between steps.
        FakeClock clock;
        FixedRandomSource random({0.5});
        Attempts attempts;
        auto outcome =
            observe(ql::retry<int>(attempts.factory(alwaysFormatFailure), {.maxAttempts = 3, .clock = clock, .random = random}));

        QCOMPARE(attempts.count, 1);
        QCOMPARE(clock.pendingSleepers(), std::size_t(1));
        // A draw of 0.5 makes the waits exactly 400 and 800 ms. At 399 ms nothing may happen yet;
        // the next millisecond wakes the run, and attempt 2 has been made by the time advance()
        // returns.
        clock.advance(399ms);
        QCOMPARE(attempts.count, 1);
        clock.advance(1ms);
        QCOMPARE(attempts.count, 2);
        QVERIFY(!outcome->done);
        clock.advance(800ms);
        QCOMPARE(attempts.count, 3);
        QVERIFY(outcome->done);
        QCOMPARE(outcome->failureText(), u"attempt 3");
        // The third attempt used up the budget, so its failure must end the run without another
        // sleep.
        QCOMPARE(clock.pendingSleepers(), std::size_t(0));
    }

    // Pairs each kind of failure with a predicate. Eight attempts mean the failure was retried
    // until the default budget ran out; one means it was passed on at once.
    void whichFailuresAreRetried_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("predicate"); // 0 default, 1 always retry, 2 never retry
        QTest::addColumn<int>("expectedAttempts");

        QTest::newRow("recoverable exception") << u"Exception"_qs << 0 << 8;
        QTest::newRow("std::runtime_error counts as recoverable") << u"runtime_error"_qs << 0 << 8;
        QTest::newRow("type error") << u"TypeError"_qs << 0 << 1;
        // In this row and the four after it, a predicate that always says yes must not bring about
        // a retry of a programming error.
        QTest::newRow("type error, predicate says retry") << u"TypeError"_qs << 1 << 1;
        QTest::newRow("null error, predicate says retry") << u"NullError"_qs << 1 << 1;
        QTest::newRow("range error, predicate says retry") << u"RangeError"_qs << 1 << 1;
        QTest::newRow("state error, predicate says retry") << u"StateError"_qs << 1 << 1;
        QTest::newRow("std::logic_error, predicate says retry") << u"logic_error"_qs << 1 << 1;
        QTest::newRow("recoverable, predicate says no") << u"Exception"_qs << 2 << 1;
        // An int is not retried by default, but unlike the programming errors it is left to the
        // predicate, as the next row shows.
        QTest::newRow("foreign failure") << u"int"_qs << 0 << 1;
        QTest::newRow("foreign failure, predicate says retry") << u"int"_qs << 1 << 8;
    }

    void whichFailuresAreRetried()
    {
        QFETCH(QString, kind);
        QFETCH(int, predicate);
        QFETCH(int, expectedAttempts);

        FakeClock clock;
        clock.setAutoAdvance(true);
        ql::RetryOptions options {.clock = clock};
        // With predicate 0 retryIf is left unset, so the default rule decides.
        if (predicate == 1)
            options.retryIf = [](const std::exception_ptr&) { return true; };
        else if (predicate == 2)
            options.retryIf = [](const std::exception_ptr&) { return false; };
        Attempts attempts;
        auto outcome = observe(ql::retry<int>(attempts.factory([kind](int number) -> int { throwKind(kind, number); }), options));

        QVERIFY(outcome->done);
        QCOMPARE(attempts.count, expectedAttempts);
        // Waits lie only between attempts: 8 attempts give 7 waits, and a single attempt gives
        // none.
        QCOMPARE(clock.sleeps().size(), std::size_t(expectedAttempts - 1));
        QVERIFY(isKind(outcome->failure, kind));
    }

    void succeedsOnALaterAttempt()
    {
        FakeClock clock;
        clock.setAutoAdvance(true);
        FixedRandomSource random({0.0});
        Attempts attempts;
        // Attempts 1 and 2 fail and attempt 3 returns 3 * 10 = 30, so the value also proves which
        // attempt produced it.
        auto outcome = observe(ql::retry<int>(attempts.factory([](int number) {
            if (number < 3)
                throw ql::Exception("not yet");
            return number * 10;
        }),
                                              {.clock = clock, .random = random}));

        QVERIFY(outcome->done);
        QVERIFY(!outcome->failure);
        QCOMPARE(*outcome->value, 30);
        QCOMPARE(attempts.count, 3);
        QCOMPARE(toList(clock.sleeps()), (QList<qint64> {300, 600}));
    }

    void voidAttemptsAreRetriedToo()
    {
        FakeClock clock;
        clock.setAutoAdvance(true);
        int calls = 0;
        // The void form needs a Task<void>, so then() drops the int that runAttempt() returns. The
        // first attempt's exception still has to pass through then() for the retry to happen.
        auto outcome = observe(ql::retry<void>(
            [&calls]() -> QCoro::Task<void> {
                return runAttempt(
                           [](int number) {
                               if (number < 2)
                                   throw ql::Exception("not yet");
                               return 0;
                           },
                           ++calls)
                    .then([](int) {});
            },
            {.clock = clock}));

        QVERIFY(outcome->done);
        QVERIFY(!outcome->failure);
        QCOMPARE(calls, 2);
        QCOMPARE(clock.sleeps().size(), std::size_t(1));
    }

    // Runs long enough to go past the point where doubling has to stop. Each list holds one wait
    // fewer than maxAttempts.
    void longRunsStayBounded_data()
    {
        QTest::addColumn<int>("maxAttempts");
        QTest::addColumn<qint64>("delayFactorMs");
        QTest::addColumn<qint64>("maxDelayMs");
        QTest::addColumn<double>("draw");
        QTest::addColumn<QList<qint64>>("expectedWaits");

        QList<qint64> capped;
        // Upper bounds are 250 * 2^n: 500 for n = 1 and 16000 for n = 6. n = 7 would give 32000,
        // so the cap holds from there on.
        for (int n = 1; n < 60; ++n)
            capped.append(n < 7 ? qint64(250) << n : qint64(30000));
        QTest::newRow("never above 30 s") << 60 << qint64(200) << qint64(30000) << almostOne << capped;

        QList<qint64> doubling;
        // With a factor of 1 ms, a draw of 0.5 and practically no cap, wait n is 2^n ms. From n =
        // 31 on it stays at 2147483648 ms.
        for (int n = 1; n < 40; ++n)
            doubling.append(qint64(1) << std::min(n, 31));
        QTest::newRow("exponent stops at 31") << 40 << qint64(1) << std::numeric_limits<qint64>::max() << 0.5 << doubling;
    }

    void longRunsStayBounded()
    {
        QFETCH(int, maxAttempts);
        QFETCH(qint64, delayFactorMs);
        QFETCH(qint64, maxDelayMs);
        QFETCH(double, draw);
        QFETCH(QList<qint64>, expectedWaits);

        FakeClock clock;
        clock.setAutoAdvance(true);
        FixedRandomSource random({draw});
        Attempts attempts;
        auto outcome = observe(
            ql::retry<int>(attempts.factory(alwaysFormatFailure), {.maxAttempts = maxAttempts,
                                                                   .delayFactor = std::chrono::milliseconds(delayFactorMs),
                                                                   .maxDelay = std::chrono::milliseconds(maxDelayMs),
                                                                   .clock = clock,
                                                                   .random = random}));

        QVERIFY(outcome->done);
        QCOMPARE(attempts.count, maxAttempts);
        QCOMPARE(toList(clock.sleeps()), expectedWaits);
    }

    void attemptBudget_data()
    {
        QTest::addColumn<int>("maxAttempts");
        QTest::addColumn<int>("expectedAttempts");

        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        // A budget of zero is treated like one: the work runs once and its failure comes out
        // without a wait.
        QTest::newRow("zero still tries once") << 0 << 1;
    }

    void attemptBudget()
    {
        QFETCH(int, maxAttempts);
        QFETCH(int, expectedAttempts);

        FakeClock clock;
        clock.setAutoAdvance(true);
        Attempts attempts;
        auto outcome =
            observe(ql::retry<int>(attempts.factory(alwaysFormatFailure), {.maxAttempts = maxAttempts, .clock = clock}));

        QVERIFY(outcome->done);
        QCOMPARE(attempts.count, expectedAttempts);
        QCOMPARE(clock.sleeps().size(), std::size_t(expectedAttempts - 1));
        QVERIFY_THROWS_EXCEPTION(ql::FormatException, std::rethrow_exception(outcome->failure));
    }

    // Four attempts give three calls, since the last failure is not followed by a retry.
    void onRetrySeesEachFailureBeforeItsWait()
    {
        FakeClock clock;
        clock.setAutoAdvance(true);
        QStringList seen;
        QList<int> waitsBefore;
        Attempts attempts;
        auto outcome = observe(ql::retry<int>(attempts.factory(alwaysFormatFailure),
                                              {.maxAttempts = 4,
                                               .onRetry =
                                                   [&](const std::exception_ptr& failure) {
                                                       seen.append(QString::fromStdString(ql::describe(failure)));
                                                       // The number of sleeps recorded so far fixes the
                                                       // order: 0 at the first call means the callback ran
                                                       // before the first wait began.
                                                       waitsBefore.append(int(clock.sleeps().size()));
                                                   },
                                               .clock = clock}));

        QVERIFY(outcome->done);
        QCOMPARE(seen, (QStringList {u"attempt 1"_qs, u"attempt 2"_qs, u"attempt 3"_qs}));
        QCOMPARE(waitsBefore, (QList<int> {0, 1, 2}));
    }
};

#include "tst_retry.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestRetry)
