#include "cli/options.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// --size-kb and --parts: digits only, from 1 to the maximum, and no more digits
// than the maximum has.
TEST(ParseWholeNumber, TakesOneToMaxWrittenInAtMostMaxsDigits) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* text;
    std::int64_t max;
    std::optional<std::int64_t> value;
  } cases[] = {
      {"1", 1000, 1},
      {"1000", 1000, 1000},
      {"1001", 1000, std::nullopt},
      {"0", 1000, std::nullopt},
      {"0007", 1000, 7},
      {"00007", 1000, std::nullopt},  // five digits where the maximum has four
      {"0007", 999, std::nullopt},
      {"9223372036854775807", kLargest, kLargest},
      {"9223372036854775808", kLargest, std::nullopt},
      {"9999999999999999999", kLargest, std::nullopt},
      {"", 1000, std::nullopt},
      {"+5", 1000, std::nullopt},
      {"-5", 1000, std::nullopt},
      {" 5", 1000, std::nullopt},
      {"5 ", 1000, std::nullopt},
      {"2.5", 1000, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::parseWholeNumber(c.text, c.max), c.value) << '"' << c.text << "\" up to " << c.max;
  }
}

}  // namespace
