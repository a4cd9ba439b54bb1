#pragma once

// Read first in every batch of a bundled test program (ql_add_test in a folder that bundles its tests):
// the QtTest main macros then register each test's main under its file name instead of defining main(),
// and the bundle's own main (test_bundle_main.cpp) runs the one test the program was started as.

#include <QTest>

namespace ql::test::bundle {
using Main = int (*)(int argc, char* argv[]);
/// Registers the main of the test whose source is `file`; returns true.
bool add(const char* file, Main main);
} // namespace ql::test::bundle

/// Defined where test files are compiled in a bundle.
#define QL_TEST_BUNDLED 1

#define QL_BUNDLE_JOIN2(a, b) a##b
#define QL_BUNDLE_JOIN(a, b) QL_BUNDLE_JOIN2(a, b)

// The body is QtTest's own main, unchanged.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                                      \
    static const bool QL_BUNDLE_JOIN(qlBundledMain, __COUNTER__) =                                                               \
        ql::test::bundle::add(__FILE__, [](int argc, char* argv[]) -> int {                                                      \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                                   \
            __VA_ARGS__                                                                                                          \
            TestObject tc;                                                                                                       \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                           \
            return QTest::qExec(&tc, argc, argv);                                                                                \
        });
