/*
 * Checks how separators are put into 64-bit numbers and where the rule for placing them comes
 * from. A DigitGrouping holds a UTF-8 separator and a string whose bytes are group sizes; it is
 * written out by hand, taken from a C++ locale or read off a formatted sample. Whatever the
 * source, the tests judge it by what groupedNumber makes of it, not by its fields.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

#include "frontend/digit_grouping.h"

namespace {

using frontend::DigitGrouping;
using frontend::groupedNumber;

// Sizes count from the right and the last one repeats: with "\3\2", 3000000 splits into 000, then
// 00, then 30, giving 30,00,000.
TEST(DigitGroupingTest, GroupsTheDigitsAsTheLocaleSays) {
  const DigitGrouping none{};
  const DigitGrouping thousands{",", "\3"};
  const DigitGrouping dots{".", "\3"};
  const DigitGrouping indian{",", "\3\2"};
  const DigitGrouping narrowSpace{"\xE2\x80\xAF", "\3"};  // U+202F, as French writes them
  // CHAR_MAX as a size ends the grouping: three digits are split off and the rest stays together,
  // hence 3000'000.
  const DigitGrouping onlyOnce{"'", std::string("\3") + static_cast<char>(CHAR_MAX)};
  const DigitGrouping separatorWithoutSizes{",", ""};
  // Literals are split after \xAF because a hex escape would otherwise take the digits that follow
  // as part of itself.
  const struct {
    std::int64_t value;
    DigitGrouping grouping;
    const char* shown;
  } cases[] = {
      {0, thousands, "0"},
      {999, thousands, "999"},
      {1000, thousands, "1,000"},
      {-1000, thousands, "-1,000"},
      {-999, thousands, "-999"},
      {100000, thousands, "100,000"},
      {3000000, thousands, "3,000,000"},
      {3000000, dots, "3.000.000"},
      {3000000, indian, "30,00,000"},
      {1234567890123, indian, "12,34,56,78,90,123"},
      {3000000, narrowSpace, "3\xE2\x80\xAF" "000\xE2\x80\xAF" "000"},
      {3000000, onlyOnce, "3000'000"},
      {3000000, none, "3000000"},
      {3000000, separatorWithoutSizes, "3000000"},
      {std::numeric_limits<std::int64_t>::max(), thousands, "9,223,372,036,854,775,807"},
      {std::numeric_limits<std::int64_t>::min(), thousands, "-9,223,372,036,854,775,808"},
      {std::numeric_limits<std::int64_t>::min(), none, "-9223372036854775808"},
  };
  // The sign is no digit, so -999 gets no separator. The smallest value has no positive
  // counterpart in 64 bits, so it cannot simply be negated before its digits are taken.
  for (const auto& c : cases) EXPECT_EQ(groupedNumber(c.value, c.grouping), c.shown) << c.value;
}

// A locale of the test's own, so that no installed locale is needed.
class Punctuation : public std::numpunct<char> {
 public:
  Punctuation(char separator, std::string sizes) : m_separator(separator), m_sizes(std::move(sizes)) {}

 protected:
  // The facet returns a single char, so a separator of several UTF-8 bytes cannot come from here.
  char do_thousands_sep() const override { return m_separator; }
  std::string do_grouping() const override { return m_sizes; }

 private:
  char m_separator;
  std::string m_sizes;
};

TEST(DigitGroupingTest, TakesTheGroupingOfACppLocale) {
  // The locale takes ownership of the facet and deletes it with its last user, so the bare new
  // needs no delete.
  const std::locale german(std::locale::classic(), new Punctuation('.', "\3"));
  EXPECT_EQ(groupedNumber(3000000, frontend::digitGroupingOf(german)), "3.000.000");
  const std::locale indian(std::locale::classic(), new Punctuation(',', "\3\2"));
  EXPECT_EQ(groupedNumber(3000000, frontend::digitGroupingOf(indian)), "30,00,000");
  // The "C" locale groups nothing; a separator byte of an 8-bit code page is no
  // UTF-8, and is left out rather than shown broken.
  EXPECT_EQ(groupedNumber(3000000, frontend::digitGroupingOf(std::locale::classic())), "3000000");
  // In UTF-8, 0xA0 is a continuation byte, which cannot stand alone.
  const std::locale latin1(std::locale::classic(), new Punctuation('\xA0', "\3"));
  EXPECT_EQ(groupedNumber(3000000, frontend::digitGroupingOf(latin1)), "3000000");
}

// A toolkit's formatting of a number, read back: 1234567890123 grouped with what
// was read.
TEST(DigitGroupingTest, ReadsTheGroupingOffAToolkitsSample) {
  // The Arabic-Indic sample has seven digits, 1, 234 and 567. Counting bytes would read groups of
  // six, not three. Its digits are not carried over: the regrouped number has ASCII digits with
  // the sample's separator.
  const struct {
    const char* sample;
    const char* separator;
    const char* regrouped;  // 1234567890123 with the grouping read
  } cases[] = {
      {"1,234,567,890,123", ",", "1,234,567,890,123"},
      {"1.234.567.890.123", ".", "1.234.567.890.123"},
      {"12,34,56,78,90,123", ",", "12,34,56,78,90,123"},
      {"1\xE2\x80\xAF" "234\xE2\x80\xAF" "567\xE2\x80\xAF" "890\xE2\x80\xAF" "123", "\xE2\x80\xAF",
       "1\xE2\x80\xAF" "234\xE2\x80\xAF" "567\xE2\x80\xAF" "890\xE2\x80\xAF" "123"},
      // Arabic-Indic digits, two bytes each: the sizes count characters.
      {"\xD9\xA1\xD9\xAC\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xAC\xD9\xA5\xD9\xA6\xD9\xA7", "\xD9\xAC",
       "1\xD9\xAC" "234\xD9\xAC" "567\xD9\xAC" "890\xD9\xAC" "123"},
      {"1234567890123", ",", "1234567890123"},
      {"1234567890123", "", "1234567890123"},
  };
  for (const auto& c : cases) {
    // A separator that does not occur in the sample leaves the number ungrouped, even though one
    // was named.
    const DigitGrouping read = frontend::digitGroupingFromSample(c.sample, c.separator);
    EXPECT_EQ(groupedNumber(1234567890123, read), c.regrouped) << c.sample;
  }
}

}  // namespace
