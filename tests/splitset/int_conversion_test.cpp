/*
 * Checks the conversion of text to numbers under two sets of rules: signed 32-bit values in
 * decimal or hexadecimal, and unsigned decimals up to a maximum the caller gives. Tables pair each
 * text with its value or with nullopt for a refusal, and one loop per table compares them. Further
 * tests cover very long texts and a converter fed piece by piece, whose state carries over from
 * one add to the next.
 */
#include "splitset/int_conversion.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace {

using splitset::convertInt32;

struct Case {
  std::string text;
  std::optional<std::int32_t> value;
};

// Decimal texts must fit the signed range, while hexadecimal ones are read as 32-bit patterns:
// $FFFFFFFF is -1, and a minus sign before it negates that to 1. The smallest value is written as
// -2147483647 - 1 because 2147483648 does not fit an int.
const Case kCases[] = {
    // decimal
    {"0", 0},
    {"3", 3},
    {"+5", 5},
    {"-5", -5},
    {"  7", 7},
    {"007", 7},
    {"-0", 0},
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647 - 1},
    {"0000000000002147483647", 2147483647},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"18446744073709551617", std::nullopt},  // 2^64 + 1: must not wrap around to 1
    // hexadecimal, every prefix, either case
    {"$A", 10},
    {"$a", 10},
    {"xff", 255},
    {"XFF", 255},
    {"0x10", 16},
    {"0X1f", 31},
    {"-$A", -10},
    {"+0x10", 16},
    {"  $7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"$FFFFFFFF", -1},
    {"-$FFFFFFFF", 1},
    {"$000000001", 1},          // nine digits, one significant
    {"$00000000FFFFFFFF", -1},  // leading zeros are not significant
    {"$123456789", std::nullopt},
    {"0x100000000", std::nullopt},
    // failures
    {"", std::nullopt},
    {" ", std::nullopt},
    {"7 ", std::nullopt},
    {"7x", std::nullopt},
    {"x", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-", std::nullopt},
    {"+", std::nullopt},
    {"+-5", std::nullopt},
    {"- 5", std::nullopt},
    {"\t7", std::nullopt},
    {"$G", std::nullopt},
    {"$+5", std::nullopt},
    {"00x5", std::nullopt},
    {"0$5", std::nullopt},
    {"1e3", std::nullopt},
    {"1,000", std::nullopt},
    {"\xEF\xBC\x91", std::nullopt},  // a full-width digit is not a digit
};

TEST(Int32Conversion, FollowsTheSegmentCountRules) {
  for (const Case& c : kCases) {
    EXPECT_EQ(convertInt32(c.text), c.value) << '"' << c.text << '"';
  }
}

TEST(Int32Conversion, LongTextsNeedNoMoreThanTheirMeaning) {
  EXPECT_EQ(convertInt32(std::string(1'000'000, ' ') + "7"), 7);
  EXPECT_EQ(convertInt32(std::string(1'000'000, '0') + "12"), 12);
  // The pattern fffffffe is 2^32 - 2, which as a signed 32-bit value is -2.
  EXPECT_EQ(convertInt32("$" + std::string(1'000'000, '0') + "fffffffe"), -2);
  EXPECT_EQ(convertInt32(std::string(1'000'000, ' ')), std::nullopt);
}

// The number the user writes: digits only, up to a maximum, never wrapping around.
TEST(DecimalValue, TakesDigitsOnlyUpToTheMaximum) {
  // With this maximum, comparing after the arithmetic is not enough: 1844674407370955161 * 10 + 6
  // wraps to 0, which would pass as within range.
  constexpr std::uint64_t kHuge = std::numeric_limits<std::uint64_t>::max();
  const struct {
    std::string text;
    // Inclusive: "10" up to 10 is a value, "11" is not.
    std::uint64_t max;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 10, 0},
      {"7", 10, 7},
      {"10", 10, 10},
      {"11", 10, std::nullopt},
      {"0", 0, 0},
      {"1", 0, std::nullopt},
      {"007", 10, 7},
      {std::string(1'000, '0') + "12", 12, 12},
      {"18446744073709551615", kHuge, kHuge},
      {"18446744073709551616", kHuge, std::nullopt},  // 2^64: must not wrap around to 0
      {"184467440737095516150", kHuge, std::nullopt},
      {"", 10, std::nullopt},
      {"+5", 10, std::nullopt},
      {"-5", 10, std::nullopt},
      {" 5", 10, std::nullopt},
      {"5 ", 10, std::nullopt},
      {"1.5", 10, std::nullopt},
      {"0x5", 10, std::nullopt},
      {"\xEF\xBC\x91", 10, std::nullopt},  // a full-width digit is not a digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitset::decimalValue(c.text, c.max), c.value) << '"' << c.text << "\" up to " << c.max;
  }
}

TEST(Int32Conversion, FailureIsFinal) {
  splitset::Int32Converter converter;
  converter.add("12");
  EXPECT_FALSE(converter.failed());
  // Spaces may only lead, so one after digits fails at once, before the result is asked for.
  converter.add(" ");
  EXPECT_TRUE(converter.failed());
  converter.add("3");
  // Neither 123 nor 3: digits after the failure do not start a new number.
  EXPECT_EQ(converter.result(), std::nullopt);
}

}  // namespace
