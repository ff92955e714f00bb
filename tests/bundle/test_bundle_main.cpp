// The main() of a program that holds several tests (test_bundle.h): it runs the one test named by
// its first argument and hands the rest of the command line to QtTest.

#include "test_bundle.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace tovalia::test {
namespace {

std::map<std::string, TestEntry> &registry()
{
    static std::map<std::string, TestEntry> tests;
    return tests;
}

} // namespace

bool registerTest(const char *name, TestEntry entry)
{
    const bool added = registry().emplace(name, entry).second;
    if (!added)
        std::fprintf(stderr, "test %s is registered twice\n", name);
    return added;
}

} // namespace tovalia::test

int main(int argc, char **argv)
{
    const auto &tests = tovalia::test::registry();
    if (argc >= 2) {
        const auto found = tests.find(argv[1]);
        if (found != tests.end()) {
            // The test sees the program's name followed by its own options.
            argv[1] = argv[0];
            return found->second(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s TEST [QtTest options]\nThe tests of this program:\n",
                 argc > 0 ? argv[0] : "test");
    for (const auto &entry : tests)
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}
