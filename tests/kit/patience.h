#pragma once

#include <QDeadlineTimer>
#include <QTest>
#include <QtGlobal>

#include <chrono>

namespace ql::test {

/// How long any wait in the tests allows the state it waits for to come about. A wait that holds returns
/// at once, so only a failing test takes this long; it is long because a busy machine can be slow by seconds.
/// `QL_TEST_PATIENCE_MS` raises it (or lowers it, to make a failing test fail sooner). A wait that checks a
/// time the program promises uses that time instead, and says so beside it.
inline int patienceMs()
{
    static const int ms = [] {
        bool ok = false;
        const int fromEnvironment = qEnvironmentVariableIntValue("QL_TEST_PATIENCE_MS", &ok);
        return ok && fromEnvironment > 0 ? fromEnvironment : 60'000;
    }();
    return ms;
}

inline std::chrono::milliseconds patience()
{
    return std::chrono::milliseconds(patienceMs());
}

} // namespace ql::test

/// QTRY_* with the kit's patience. Not QTRY_*_WITH_TIMEOUT: when its wait fails, that waits twice as long
/// again to say how long would have done, which would take a failing check past the test's own time limit.
#define QL_TRY_LOOP(expr)                                                                                                        \
    for (const QDeadlineTimer ql_try_deadline(::ql::test::patience());                                                           \
         !(expr) && !ql_try_deadline.hasExpired() && !(QTest::runningTest() && QTest::currentTestFailed());)                     \
    QTest::qWait(10)
#define QL_TRY_VERIFY(expr)                                                                                                      \
    do {                                                                                                                         \
        QL_TRY_LOOP(expr);                                                                                                       \
        QVERIFY(expr);                                                                                                           \
    } while (false)
#define QL_TRY_VERIFY2(expr, messageExpression)                                                                                  \
    do {                                                                                                                         \
        QL_TRY_LOOP(expr);                                                                                                       \
        QVERIFY2(expr, messageExpression);                                                                                       \
    } while (false)
#define QL_TRY_COMPARE(expr, expected)                                                                                           \
    do {                                                                                                                         \
        QL_TRY_LOOP((expr) == (expected));                                                                                       \
        QCOMPARE(expr, expected);                                                                                                \
    } while (false)
