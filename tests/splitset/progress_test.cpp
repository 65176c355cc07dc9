#include "splitset/progress.h"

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

TEST(Progress, AdvancesByTheShareInWholePercentPlusOneAndClamps) {
  for (const Case& c : kCases) {
    EXPECT_EQ(splitset::advancedProgress(c.current, c.part, c.whole), c.expected) << c.name;
  }
}

TEST(Progress, BytePercentIsRoundedDownAndFullOnlyAtTheEnd) {
  const struct {
    const char* name;
    std::int64_t done;
    std::int64_t whole;
    int expected;
  } cases[] = {
      {"nothing yet", 0, 300, 0},
      {"a third", 100, 300, 33},
      {"one byte short", 299, 300, 99},
      {"all", 300, 300, 100},
      {"one byte short of 6 GiB", 6 * kGiB - 1, 6 * kGiB, 99},
      {"half of the largest", INT64_MAX / 2, INT64_MAX, 49},
      {"the largest, one short", INT64_MAX - 1, INT64_MAX, 99},
      // Past the point where done * 100 no longer fits 64 bits.
      {"just past 92 PB", INT64_MAX / 100 + 1, INT64_MAX, 1},
      {"exactly 57 % of a huge whole", 57 * (INT64_MAX / 100), 100 * (INT64_MAX / 100), 57},
      {"one byte short of 57 %", 57 * (INT64_MAX / 100) - 1, 100 * (INT64_MAX / 100), 56},
      {"more than the whole (a file that grew)", 500, 100, 100},
      {"an empty whole", 0, 0, 100},
      {"negative counts", -5, 100, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitset::bytePercent(c.done, c.whole), c.expected) << c.name;
  }
}

}  // namespace
