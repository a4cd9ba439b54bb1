// The restartable one-shot on a fake clock: only the last action of a burst runs, after the whole delay
// counted from the last call; cancel and destruction drop the pending action.
#include "kernel/async/debouncer.h"
#include "kit/fake_clock.h"

#include <QtTest>

#include <memory>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::test::FakeClock;

class TestDebouncer : public QObject {
    Q_OBJECT

private slots:
    // Calls at the given times (ms); the clock then moves to `checkAt`: what ran by then.
    void burst_data()
    {
        QTest::addColumn<QList<int>>("callsAt");
        QTest::addColumn<int>("checkAt");
        QTest::addColumn<QList<int>>("ran");
        QTest::addColumn<bool>("pending");
        QTest::newRow("single call, before the delay") << QList<int> {0} << 749 << QList<int> {} << true;
        QTest::newRow("single call, at the delay") << QList<int> {0} << 750 << QList<int> {0} << false;
        QTest::newRow("burst: only the last, 750 ms after it") << QList<int> {0, 300, 600} << 1349 << QList<int> {} << true;
        QTest::newRow("burst settles") << QList<int> {0, 300, 600} << 1350 << QList<int> {600} << false;
        QTest::newRow("two settled calls both run") << QList<int> {0, 800} << 1550 << QList<int> {0, 800} << false;
    }

    void burst()
    {
        QFETCH(QList<int>, callsAt);
        QFETCH(int, checkAt);
        QFETCH(QList<int>, ran);
        QFETCH(bool, pending);

        FakeClock clock;
        ql::Debouncer debouncer(clock, 750ms);
        QList<int> seen;
        int now = 0;
        for (int at : callsAt) {
            clock.advance(std::chrono::milliseconds(at - now));
            now = at;
            debouncer.run([&seen, at] { seen.append(at); });
        }
        clock.advance(std::chrono::milliseconds(checkAt - now));
        QCOMPARE(seen, ran);
        QCOMPARE(debouncer.isPending(), pending);
    }

    void cancelAndDestructionDropTheAction()
    {
        FakeClock clock;
        int runs = 0;
        {
            ql::Debouncer debouncer(clock, 750ms);
            debouncer.run([&runs] { ++runs; });
            QVERIFY(debouncer.isPending());
            debouncer.cancel();
            QVERIFY(!debouncer.isPending());
            clock.advance(1s);
            QCOMPARE(runs, 0);
            debouncer.run([&runs] { ++runs; });
        }
        clock.advance(1s); // the debouncer is gone: its wait ends without touching it
        QCOMPARE(runs, 0);
    }

    // An action may arm the debouncer again (a later request from the settled one).
    void actionMayRunAgain()
    {
        FakeClock clock;
        ql::Debouncer debouncer(clock, 750ms);
        int runs = 0;
        std::function<void()> action = [&] {
            if (++runs < 2)
                debouncer.run(action);
        };
        debouncer.run(action);
        clock.advance(750ms);
        QCOMPARE(runs, 1);
        QVERIFY(debouncer.isPending());
        clock.advance(750ms);
        QCOMPARE(runs, 2);
        QVERIFY(!debouncer.isPending());
    }
};

#include "tst_debouncer.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestDebouncer)
