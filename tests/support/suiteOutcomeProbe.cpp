// A test program for the shared main's account of a run: one test passes,
// one skips, one fails. tests/support/suiteOutcome_check.sh runs it with
// filters and reads what ctest would read.
#include <gtest/gtest.h>

TEST(probe, passes) { SUCCEED(); }
TEST(probe, skips) { GTEST_SKIP() << "skipped on purpose"; }
TEST(probe, fails) { ADD_FAILURE() << "failed on purpose"; }
