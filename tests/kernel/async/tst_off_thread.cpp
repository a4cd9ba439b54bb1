// Reading on a reply-reader thread: the work runs on another thread, its value comes back to the caller's
// thread, and its failure is rethrown there.

#include "kernel/async/off_thread.h"
#include "kernel/errors.h"
#include "kit/task_outcome.h"

#include <QThread>
#include <QtTest>

namespace QL_FILE_SCOPE {

namespace {

struct Ran {
    QThread* thread = nullptr;
    int value = 0;
};

QCoro::Task<QThread*> resumedOn(std::shared_ptr<Ran> ran)
{
    auto work = [ran] {
        ran->thread = QThread::currentThread();
        return 42;
    };
    ran->value = co_await ql::offThread<int>(std::move(work));
    co_return QThread::currentThread();
}

QCoro::Task<int> failing()
{
    auto work = []() -> int { throw ql::FormatException("unreadable"); };
    co_return co_await ql::offThread<int>(std::move(work));
}

} // namespace

class TestOffThread : public QObject {
    Q_OBJECT

private slots:
    void valueComesBackToTheCallersThread()
    {
        auto ran = std::make_shared<Ran>();
        QThread* const resumed = ql::test::run(resumedOn(ran));
        QCOMPARE(ran->value, 42);
        QVERIFY(ran->thread != nullptr);
        QVERIFY(ran->thread != QThread::currentThread());
        QCOMPARE(resumed, QThread::currentThread());
    }

    void failureIsRethrownToTheCaller() { QVERIFY_THROWS_EXCEPTION(ql::FormatException, ql::test::run(failing())); }
};

#include "tst_off_thread.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestOffThread)
