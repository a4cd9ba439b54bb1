#pragma once

#include <QtGlobal>
#include <QTest>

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

inline std::chrono::milliseconds patience() { return std::chrono::milliseconds(patienceMs()); }

} // namespace ql::test

/// QTRY_* with the kit's patience.
#define QL_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, ::ql::test::patienceMs())
#define QL_TRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, ::ql::test::patienceMs())
#define QL_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, ::ql::test::patienceMs())
