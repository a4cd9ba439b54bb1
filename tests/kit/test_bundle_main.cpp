// The main of a bundled test program: runs the test named by the program's file name (each test has a
// link of its own name to the program) or, where that names no test of the bundle, by QL_TEST_NAME
// (a test that starts its own program again by its real path). QL_BUNDLE_NAMES pairs each test with its
// source: "<test>:<source name>,…".

#include "kit/test_bundle.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace ql::test::bundle {
namespace {
std::map<std::string, Main>& registry()
{
    static std::map<std::string, Main> mains;
    return mains;
}

/// "…/tst_name.cpp" -> "tst_name"
std::string baseName(const std::string& path, bool dropExtension)
{
    std::string name = path.substr(path.find_last_of('/') + 1);
    if (dropExtension && name.find('.') != std::string::npos)
        name.erase(name.find('.'));
    return name;
}

/// The source name of the test `name`, or "" where the bundle has no such test.
std::string sourceOf(const std::string& name)
{
    const std::string pairs = QL_BUNDLE_NAMES;
    std::size_t start = 0;
    while (start < pairs.size()) {
        std::size_t end = pairs.find(',', start);
        if (end == std::string::npos)
            end = pairs.size();
        const std::string pair = pairs.substr(start, end - start);
        const std::size_t colon = pair.find(':');
        if (colon != std::string::npos && pair.compare(0, colon, name) == 0 && colon == name.size())
            return pair.substr(colon + 1);
        start = end + 1;
    }
    return {};
}
} // namespace

bool add(const char* file, Main main)
{
    registry()[baseName(file, true)] = main;
    return true;
}
} // namespace ql::test::bundle

int main(int argc, char* argv[])
{
    using namespace ql::test::bundle;
    std::string test = argc > 0 ? baseName(argv[0], false) : std::string();
    if (sourceOf(test).empty() && std::getenv("QL_TEST_NAME"))
        test = std::getenv("QL_TEST_NAME");
    const auto found = registry().find(sourceOf(test));
    if (found == registry().end()) {
        std::fprintf(stderr, "This program holds the tests: %s\n", QL_BUNDLE_NAMES);
        std::fprintf(stderr, "Start it through the link of a test's name, or name the test in QL_TEST_NAME.\n");
        return 2;
    }
    // The name a test of its own program had: what is named after the application (files, locks,
    // services) stays apart from the other tests of the bundle running beside it.
    QCoreApplication::setApplicationName(QString::fromStdString(test));
    return found->second(argc, argv);
}
