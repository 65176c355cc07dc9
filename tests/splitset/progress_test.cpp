#include "splitset/progress.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

constexpr std::int64_t kGiB = 1LL << 30;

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
