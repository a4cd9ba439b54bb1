/*
 * Checks that a clock moved by hand wakes sleeping coroutines in the right order and at the right
 * time. Each test starts sleeper() tasks, which run up to their first sleep as soon as they are
 * called, and then moves the clock. The sleepers append to a shared list of wakes, which
 * describe() turns into "name@milliseconds" texts for comparison.
 */
#include "kit/fake_clock.h"
#include "kit/task_outcome.h"

#include <QtTest>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::test::FakeClock;

namespace {

struct Wake {
    QString name;
    qint64 atMs;
};

/// Sleeps `times` times for `step`, noting the clock's time (ms since `origin`) at each wake.
QCoro::Task<void> sleeper(FakeClock* clock, QDateTime origin, QString name, std::chrono::milliseconds step, int times,
                          QList<Wake>* wakes)
{
    // The task holds plain pointers to the clock and the list, so each test lets its sleepers
    // finish before those two go out of scope.
    for (int i = 0; i < times; ++i) {
        co_await clock->sleep(step);
        wakes->append({name, origin.msecsTo(clock->now())});
    }
}

QStringList describe(const QList<Wake>& wakes)
{
    QStringList out;
    for (const auto& wake : wakes)
        out.append(QStringLiteral("%1@%2").arg(wake.name).arg(wake.atMs));
    return out;
}

} // namespace

class TestFakeClock : public QObject {
    Q_OBJECT

private slots:
    void advanceWakesSleepersInDueOrder()
    {
        const QDateTime origin(QDate(2024, 1, 10), QTime(8, 0));
        FakeClock clock(origin);
        QList<Wake> wakes;
        sleeper(&clock, origin, u"c"_qs, 300ms, 1, &wakes);
        sleeper(&clock, origin, u"a1"_qs, 100ms, 1, &wakes);
        sleeper(&clock, origin, u"b"_qs, 200ms, 1, &wakes);
        sleeper(&clock, origin, u"a2"_qs, 100ms, 1, &wakes);
        QCOMPARE(clock.pendingSleepers(), std::size_t(4));

        clock.advance(250ms);
        // Sleepers due at the same moment wake in the order they started, a1 before a2. Each sees
        // its own due time, 100 or 200, and not the 250 the clock ends on.
        QCOMPARE(describe(wakes), (QStringList {u"a1@100"_qs, u"a2@100"_qs, u"b@200"_qs}));
        QCOMPARE(clock.pendingSleepers(), std::size_t(1));
        QCOMPARE(clock.now(), origin.addMSecs(250));

        clock.advance(49ms);
        QCOMPARE(wakes.size(), 3);
        // 250 + 49 = 299 wakes nobody; the next millisecond reaches 300, and a sleeper due exactly
        // then wakes.
        clock.advance(1ms);
        QCOMPARE(describe(wakes).last(), u"c@300");
        QCOMPARE(clock.pendingSleepers(), std::size_t(0));
    }

    void aSleeperThatSleepsAgainWithinOneAdvance()
    {
        const QDateTime origin(QDate(2024, 1, 10), QTime(8, 0));
        FakeClock clock(origin);
        QList<Wake> wakes;
        sleeper(&clock, origin, u"loop"_qs, 100ms, 4, &wakes);
        sleeper(&clock, origin, u"other"_qs, 150ms, 1, &wakes);

        clock.advance(250ms);
        // The second sleep of "loop" starts at 100, inside the running advance, and is due at 200,
        // so the same call must pick it up. Its third, due at 300, stays pending.
        QCOMPARE(describe(wakes), (QStringList {u"loop@100"_qs, u"other@150"_qs, u"loop@200"_qs}));
        QCOMPARE(clock.pendingSleepers(), std::size_t(1));
        clock.advance(1000ms);
        QCOMPARE(describe(wakes).mid(3), (QStringList {u"loop@300"_qs, u"loop@400"_qs}));
        QCOMPARE(clock.now(), origin.addMSecs(1250));
    }

    void autoAdvanceCompletesAtOnce()
    {
        const QDateTime origin(QDate(2024, 1, 10), QTime(8, 0));
        FakeClock clock(origin);
        QList<Wake> wakes;
        sleeper(&clock, origin, u"manual"_qs, 300ms, 1, &wakes);

        // Switched on only now, so that "manual" is left pending for the 500 ms sleep to pass
        // over.
        clock.setAutoAdvance(true);
        auto done = ql::test::observe(clock.sleep(500ms));
        QVERIFY(done->done);
        QCOMPARE(clock.now(), origin.addMSecs(500));
        // The sleeper that fell due on the way woke at its own time.
        QCOMPARE(describe(wakes), QStringList {u"manual@300"_qs});
        QCOMPARE(clock.sleeps(), (std::vector<std::chrono::milliseconds> {300ms, 500ms}));
    }

    void setNowMovesWallTimeOnly()
    {
        const QDateTime origin(QDate(2024, 1, 10), QTime(8, 0));
        FakeClock clock(origin);
        QList<Wake> wakes;
        sleeper(&clock, origin, u"s"_qs, 100ms, 1, &wakes);

        const QDateTime later(QDate(2024, 6, 1), QTime(23, 59));
        // A jump of months wakes nobody: the sleeper still needs its full 100 ms of advance(),
        // which then counts on from the new time.
        clock.setNow(later);
        QCOMPARE(clock.now(), later);
        QVERIFY(wakes.isEmpty());
        clock.advance(100ms);
        QCOMPARE(wakes.size(), 1);
        QCOMPARE(clock.now(), later.addMSecs(100));
    }
};

#include "tst_fake_clock.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestFakeClock)
