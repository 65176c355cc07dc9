/*
 * Checks the rule that moves a progress bar on: each table row gives a starting percent, a part
 * and its whole, and one loop compares the result of ui::advancedProgress with the expected
 * percent.
 */
#include "ui/operation_runner.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

struct Case {
  const char* name;
  int current;
  std::int64_t part;
  std::int64_t whole;
  int expected;
};

constexpr std::int64_t kGiB = 1LL << 30;

// 100 of 300 is 33 whole percent, plus one gives 34; from 68 that makes 102, clamped to 100.
const Case kCases[] = {
    {"a third", 0, 100, 300, 34},
    {"a third, after two", 68, 100, 300, 100},
    {"one byte of one", 0, 1, 1, 100},
    {"a hundredth", 10, 1, 100, 12},
    {"a sliver counts one", 0, 1, 1'000'000, 1},
    // 3 GiB × 100 overflows 32 bits; the share must still be exact.
    {"half of 6 GiB", 0, 3 * kGiB, 6 * kGiB, 51},
    {"a 2 GiB segment of a 2.5 GiB file", 0, 2 * kGiB + 1, 5 * kGiB / 2, 81},
    {"a file that grew: more than the whole", 0, 500, 100, 100},
    {"an empty whole fills the bar", 0, 5, 0, 100},
    {"an empty piece of an empty whole", 40, 0, 0, 100},
    {"near the largest sizes", 0, INT64_MAX / 2, INT64_MAX, 51},
};

TEST(SplitProgressRule, AdvancesByTheShareInWholePercentPlusOneAndClamps) {
  for (const Case& c : kCases) {
    EXPECT_EQ(ui::advancedProgress(c.current, c.part, c.whole), c.expected) << c.name;
  }
}

}  // namespace
