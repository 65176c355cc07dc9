#include "frontend/digit_grouping.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

namespace frontend {

DigitGrouping digitGroupingOf(const std::locale& locale) {
  const auto& punct = std::use_facet<std::numpunct<char>>(locale);
  const std::string sizes = punct.grouping();
  const char separator = punct.thousands_sep();
  if (sizes.empty() || static_cast<unsigned char>(separator) > 0x7F) return {};
  return {std::string(1, separator), sizes};
}

DigitGrouping digitGroupingFromSample(const std::string& sample, const std::string& separator) {
  if (separator.empty()) return {};
  // The runs of digits that follow each separator, from the left; the run before the
  // first is what is left over, and tells no size.
  std::vector<std::size_t> runs;
  std::size_t at = sample.find(separator);
  while (at != std::string::npos) {
    const std::size_t start = at + separator.size();
    at = sample.find(separator, start);
    const std::size_t end = at == std::string::npos ? sample.size() : at;
    // Characters, not bytes: a locale's own digits take more than one byte each.
    runs.push_back(static_cast<std::size_t>(
        std::count_if(sample.begin() + static_cast<std::ptrdiff_t>(start),
                      sample.begin() + static_cast<std::ptrdiff_t>(end),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })));
  }
  std::string sizes;
  for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
    if (*run == 0 || *run >= static_cast<std::size_t>(CHAR_MAX)) return {};
    sizes += static_cast<char>(*run);
  }
  if (sizes.empty()) return {};
  return {separator, sizes};
}

std::string groupedNumber(std::int64_t value, const DigitGrouping& grouping) {
  // The magnitude as unsigned, so that the lowest value has one too.
  const bool negative = value < 0;
  std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits;
  do {
    digits += static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  // digits runs from the last digit to the first; the groups are cut off it in
  // that order, and the text turned round at the end.
  std::string reversedSeparator(grouping.separator.rbegin(), grouping.separator.rend());
  std::string shown;
  std::size_t taken = 0;
  std::size_t sizeIndex = 0;
  while (true) {
    int size = 0;
    if (!grouping.separator.empty() && !grouping.sizes.empty()) {
      const char byte = grouping.sizes[std::min(sizeIndex, grouping.sizes.size() - 1)];
      size = byte == CHAR_MAX ? 0 : static_cast<int>(static_cast<signed char>(byte));
    }
    if (size <= 0 || digits.size() - taken <= static_cast<std::size_t>(size)) {
      shown.append(digits, taken, std::string::npos);
      break;
    }
    shown.append(digits, taken, static_cast<std::size_t>(size));
    shown += reversedSeparator;
    taken += static_cast<std::size_t>(size);
    ++sizeIndex;
  }
  if (negative) shown += '-';
  std::reverse(shown.begin(), shown.end());
  return shown;
}

}  // namespace frontend
