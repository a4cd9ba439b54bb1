/*
 * Starts tasks with ql::spawn that nobody awaits, and checks where their results and failures end
 * up. Failures go to a process-wide handler, which CapturedErrors replaces for the length of a
 * test, while two tests install their own. The form with a context object passes the value to a
 * continuation as long as that object lives. Delays run on a FakeClock, so a test can act between
 * the start of a task and its end.
 */
#include "kernel/async/spawn.h"
#include "kernel/errors.h"
#include "kit/fake_clock.h"

#include <QtTest>

#include <memory>

namespace QL_FILE_SCOPE {

using namespace std::chrono_literals;
using ql::test::FakeClock;

namespace {

QCoro::Task<int> valueLater(FakeClock* clock, int value)
{
    co_await clock->sleep(100ms);
    co_return value;
}

// A delay of 0 ms makes the task fail inside the spawn() call, without any advance of the clock.
QCoro::Task<void> failLater(FakeClock* clock, bool programmingError, std::chrono::milliseconds delay)
{
    co_await clock->sleep(delay);
    if (programmingError)
        throw ql::StateError("bad state");
    throw ql::Exception("boom");
}

/// Collects what reaches the unhandled-error handler while it lives.
struct CapturedErrors {
    // Must stay declared before previous, whose initialiser installs a handler that writes to this
    // list. That handler holds a pointer to this object, so the object must not be moved or
    // copied.
    QStringList texts;
    ql::UnhandledErrorHandler previous = ql::setUnhandledErrorHandler(
        [this](std::exception_ptr failure) { texts.append(QString::fromStdString(ql::describe(failure))); });
    ~CapturedErrors() { ql::setUnhandledErrorHandler(std::move(previous)); }
};

} // namespace

class TestSpawn : public QObject {
    Q_OBJECT

private slots:
    void escapingFailureReachesTheHandler_data()
    {
        QTest::addColumn<bool>("programmingError");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("expected");

        QTest::newRow("recoverable, after a wait") << false << 100 << u"boom"_qs;
        QTest::newRow("recoverable, at once") << false << 0 << u"boom"_qs;
        QTest::newRow("programming error") << true << 100 << u"bad state"_qs;
    }

    void escapingFailureReachesTheHandler()
    {
        QFETCH(bool, programmingError);
        QFETCH(int, delayMs);
        QFETCH(QString, expected);

        CapturedErrors errors;
        FakeClock clock;
        ql::spawn(failLater(&clock, programmingError, std::chrono::milliseconds(delayMs)));
        if (delayMs > 0) {
            // Nothing may be reported while the task is still waiting.
            QVERIFY(errors.texts.isEmpty());
            clock.advance(std::chrono::milliseconds(delayMs));
        }
        QCOMPARE(errors.texts, QStringList {expected});
    }

    void successReachesNoHandler()
    {
        CapturedErrors errors;
        FakeClock clock;
        ql::spawn(valueLater(&clock, 1));
        clock.advance(100ms);
        QVERIFY(errors.texts.isEmpty());
        QCOMPARE(clock.pendingSleepers(), std::size_t(0));
    }

    void defaultHandlerWritesAWarning()
    {
        // An empty handler selects the default one, which writes a warning. The old handler is
        // kept so that it can be put back at the end.
        const auto previous = ql::setUnhandledErrorHandler({});
        FakeClock clock;
        // Has to come before spawn(), because the warning is written during that call. Qt fails
        // the test if the announced message does not appear.
        QTest::ignoreMessage(QtWarningMsg, "UnderlyingPlatformError: boom");
        ql::spawn(failLater(&clock, false, 0ms));
        ql::setUnhandledErrorHandler(previous);
    }

    void aThrowingHandlerDoesNotEndTheProcess()
    {
        const auto previous = ql::setUnhandledErrorHandler([](std::exception_ptr) { throw std::runtime_error("handler broke"); });
        FakeClock clock;
        // Two warnings are expected: one for the task's own failure, which the handler did not
        // deal with, and one for what the handler threw.
        QTest::ignoreMessage(QtWarningMsg, "UnderlyingPlatformError: boom");
        QTest::ignoreMessage(QtWarningMsg, "UnderlyingPlatformError: handler broke");
        ql::spawn(failLater(&clock, false, 0ms));
        ql::setUnhandledErrorHandler(previous);
    }

    void continuationRunsOnlyWhileTheContextLives_data()
    {
        QTest::addColumn<bool>("destroyContext");
        QTest::newRow("context alive") << false;
        QTest::newRow("context destroyed before resumption") << true;
    }

    void continuationRunsOnlyWhileTheContextLives()
    {
        QFETCH(bool, destroyContext);

        CapturedErrors errors;
        FakeClock clock;
        auto context = std::make_unique<QObject>();
        int received = 0;
        ql::spawn(context.get(), valueLater(&clock, 5), [&received](int value) { received = value; });

        // The context goes away while the task is asleep. The task still finishes on advance(),
        // but its value is dropped, so received stays 0.
        if (destroyContext)
            context.reset();
        clock.advance(100ms);

        QCOMPARE(received, destroyContext ? 0 : 5);
        // Dropping the continuation is not an error and must not be reported as one.
        QVERIFY(errors.texts.isEmpty());
    }

    void failureWithAContextStillReachesTheHandler()
    {
        CapturedErrors errors;
        FakeClock clock;
        auto context = std::make_unique<QObject>();
        bool continued = false;
        // The context guards only the continuation. The failure arrives after the context is gone
        // and must still reach the handler.
        ql::spawn(context.get(), failLater(&clock, false, 100ms), [&continued] { continued = true; });
        context.reset();
        clock.advance(100ms);

        QVERIFY(!continued);
        QCOMPARE(errors.texts, QStringList {u"boom"_qs});
    }
};

#include "tst_spawn.moc"

} // namespace QL_FILE_SCOPE

QTEST_GUILESS_MAIN(QL_FILE_SCOPE::TestSpawn)
