#pragma once

// Several test programs built as one program, from one compile unit (tests/CMakeLists.txt): the
// programs of a folder share their headers' parsing and their template code, which is most of
// what a test costs to build. Each test's source sits in a namespace named after it, and its
// QTEST_MAIN registers the test under that name instead of defining main(). The program runs the
// test named first on its command line, so a test process still runs one test class with its own
// application object, exactly as a program of its own would.
//
// Inside the namespace a test cannot specialise templates of other namespaces (Q_DECLARE_METATYPE
// among them); Qt 6 gives every type its meta-type on first use, so tests need none.

#include <QtTest>

namespace tovalia::test {

using TestEntry = int (*)(int argc, char **argv);

// Records a test under the name CTest runs it by; the name must be unique in its program.
bool registerTest(const char *name, TestEntry entry);

} // namespace tovalia::test

// QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN all expand through this macro; its body is
// QtTest's own main() as a function of the test's namespace.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                            \
    static int runTest(int argc, char *argv[])                                                         \
    {                                                                                                  \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                                        \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                             \
        __VA_ARGS__                                                                                    \
        TestObject tc;                                                                                 \
        QTEST_SET_MAIN_SOURCE_PATH                                                                     \
        return QTest::qExec(&tc, argc, argv);                                                          \
    }                                                                                                  \
    [[maybe_unused]] static const bool testRegistered =                                                \
        ::tovalia::test::registerTest(TOVALIA_TEST_NAME, &runTest);
