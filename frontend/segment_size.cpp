#include "frontend/segment_size.h"

#include <algorithm>
#include <limits>

#include "platform/ascii.h"
#include "splitset/int_conversion.h"

namespace frontend {

std::optional<std::int32_t> predefinedSize(std::string_view text) {
  for (const PredefinedSize& size : kPredefinedSizes) {
    if (text == size.text) return size.kilobytes;
  }
  return std::nullopt;
}

namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && platform::isSpaceOrTab(text.front())) text.remove_prefix(1);
  while (!text.empty() && platform::isSpaceOrTab(text.back())) text.remove_suffix(1);
  return text;
}

// The kilobytes in one of text's unit, which ends text: 1 with no unit.
std::optional<std::uint64_t> takeUnit(std::string_view& text) {
  constexpr struct {
    const char* name;
    std::uint64_t kilobytes;
  } kUnits[] = {{"KB", 1}, {"MB", 1024}, {"GB", 1024 * 1024}};
  if (text.size() < 2 || platform::asciiUpper(text.back()) != 'B') return 1;
  const char prefix = platform::asciiUpper(text[text.size() - 2]);
  for (const auto& unit : kUnits) {
    if (prefix == unit.name[0]) {
      text.remove_suffix(2);
      return unit.kilobytes;
    }
  }
  return std::nullopt;
}

// digits (decimal, any number of them) as a fraction below 1, times unit, rounded
// to the nearest whole number, a half up. Exact however many digits there are: the
// product is worked out digit by digit from the last, as on paper.
std::uint64_t roundedFraction(std::string_view digits, std::uint64_t unit) {
  std::uint64_t carry = 0;
  char firstDigit = 0;  // the product's first digit after the point
  for (std::size_t i = digits.size(); i-- > 0;) {
    const std::uint64_t product = static_cast<std::uint64_t>(digits[i] - '0') * unit + carry;
    firstDigit = static_cast<char>(product % 10);
    carry = product / 10;
  }
  return carry + (firstDigit >= 5 ? 1 : 0);
}

}  // namespace

std::optional<std::int32_t> typedSize(std::string_view text) {
  text = withoutBlanks(text);
  const std::optional<std::uint64_t> unit = takeUnit(text);
  if (!unit) return std::nullopt;
  text = withoutBlanks(text);
  std::string_view whole = text;
  std::string_view fraction;
  if (const std::size_t point = text.find('.'); point != std::string_view::npos) {
    // Kilobytes are whole: only a size in MB or GB may have a fraction.
    if (*unit == 1) return std::nullopt;
    whole = text.substr(0, point);
    fraction = text.substr(point + 1);
    if (fraction.empty() || !std::all_of(fraction.begin(), fraction.end(), platform::isDecimalDigit)) {
      return std::nullopt;
    }
  }
  constexpr auto kMax = static_cast<std::uint64_t>(kMaxSegmentSizeKB);
  const std::optional<std::uint64_t> count = splitset::decimalValue(whole, kMax / *unit);
  if (!count) return std::nullopt;
  const std::uint64_t kilobytes = *count * *unit + roundedFraction(fraction, *unit);
  if (kilobytes < static_cast<std::uint64_t>(kMinSegmentSizeKB) || kilobytes > kMax) return std::nullopt;
  return static_cast<std::int32_t>(kilobytes);
}

std::optional<std::int32_t> dropDownSize(std::string_view text) {
  if (const std::optional<std::int32_t> entry = predefinedSize(text)) return entry;
  return typedSize(text);
}

std::optional<std::int32_t> wholeNumber(std::string_view text) {
  std::string_view digits = text;
  const bool negative = digits.starts_with('-');
  if (negative || digits.starts_with('+')) digits.remove_prefix(1);
  constexpr auto kMaxMagnitude = std::uint64_t{std::numeric_limits<std::int32_t>::max()};
  const std::optional<std::uint64_t> magnitude =
      splitset::decimalValue(digits, negative ? kMaxMagnitude + 1 : kMaxMagnitude);
  if (!magnitude) return std::nullopt;
  const auto value = static_cast<std::int64_t>(*magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<std::int32_t> segmentSizeFromText(std::string_view text) {
  const std::optional<std::int32_t> v = wholeNumber(text);
  if (v && *v >= kMinSegmentSizeKB && *v <= kMaxSegmentSizeKB) return v;
  return std::nullopt;
}

std::int32_t segmentSizeOrMinimum(std::string_view text) {
  const std::optional<std::int32_t> v = wholeNumber(text);
  return v && *v >= kMinSegmentSizeKB ? *v : kMinSegmentSizeKB;
}

std::int32_t clampSegmentSize(std::int64_t value) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(value, kMinSegmentSizeKB, kMaxSegmentSizeKB));
}

}  // namespace frontend
