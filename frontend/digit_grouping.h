#pragma once

#include <cstdint>
#include <locale>
#include <string>

// Whole numbers in the window's messages, written with the digits grouped as the
// user's locale groups them: "3,000,000", "3.000.000", "30,00,000".
namespace frontend {

// How a locale groups the digits of a whole number.
struct DigitGrouping {
  // What stands between two groups, as UTF-8 ("," "." "\u202F"); "" groups nothing.
  std::string separator;
  // The sizes of the groups from the right, one byte each, as
  // std::numpunct::grouping gives them: the last size repeats, and a size of 0 or
  // below, or CHAR_MAX, ends the grouping there. "\3" groups by thousands, "\3\2"
  // as in India, "" not at all.
  std::string sizes;

  friend bool operator==(const DigitGrouping&, const DigitGrouping&) = default;
};

// Thousands, with ",": the grouping of the program's own texts in the tests.
inline const DigitGrouping kThousandsWithCommas{",", "\3"};

// How locale groups digits (its std::numpunct<char>). The "C" locale groups none.
// A separator above 0x7F is a byte of the locale's own code page, not UTF-8: no
// grouping is given for it.
DigitGrouping digitGroupingOf(const std::locale& locale);

// The grouping that a toolkit's own formatting shows in sample, its text for some
// number of at least five digits (UTF-8), whose groups separator parts: a toolkit
// (Qt) that tells the separator but not the group sizes formats a number and the
// sizes are read off it, counted in characters. A sample without separator groups
// nothing.
DigitGrouping digitGroupingFromSample(const std::string& sample, const std::string& separator);

// value in decimal, grouped as grouping says: 3000000 with kThousandsWithCommas
// reads "3,000,000", -1234 "-1,234".
std::string groupedNumber(std::int64_t value, const DigitGrouping& grouping);

}  // namespace frontend
