#pragma once
// What the program's tests share: the helpers of temporary_directory.h, skipping a test that
// needs root, and the base fixture. The one QApplication of a test binary comes from
// qt_main.cpp, which such a binary links in place of gtest_main.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/temporary_directory.h"

namespace testsupport {

// The base fixture: a temporary directory of the test's own.
class Test : public ::testing::Test {
  protected:
    TemporaryDirectory temporary;
};

}  // namespace testsupport

// Ends the current test as skipped, saying why, unless it runs as root.
#define SB_SKIP_UNLESS_ROOT(why)                                       \
    do {                                                               \
        if (geteuid() != 0) GTEST_SKIP() << "needs root to " << (why); \
    } while (false)
