#include "frontend/segment_size.h"

#include <algorithm>
#include <limits>

#include "splitset/int_conversion.h"

namespace frontend {

std::optional<std::int32_t> predefinedSize(std::string_view text) {
  for (const PredefinedSize& size : kPredefinedSizes) {
    if (text == size.text) return size.kilobytes;
  }
  return std::nullopt;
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
