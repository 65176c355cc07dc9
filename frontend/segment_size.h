#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// The segment size as the windows let the user choose it, in kilobytes of 1024
// bytes.
namespace frontend {

inline constexpr std::int32_t kStartSegmentSizeKB = 1400;
inline constexpr std::int32_t kMinSegmentSizeKB = 1;
inline constexpr std::int32_t kMaxSegmentSizeKB = 1'000'000'000;

// The predefined sizes, in the order the drop-down text is compared with them.
struct PredefinedSize {
  const char* text;
  std::int32_t kilobytes;
};
inline constexpr std::array<PredefinedSize, 4> kPredefinedSizes{{
    {"1.4 MB - Floppy Disk", 1400},
    {"2.8 MB - Common Email Size", 2800},
    {"5 MB - Good Email Size", 5120},
    {"10 MB - Good For Large Files", 10240},
}};

// What a window says when "Go !" or "OK" meets a custom size that is not one.
inline constexpr const char* kSegmentSizeRangeText =
    "The segment size must be a whole number of kilobytes from 1 to 1000000000.";

// The size of the predefined entry whose text is exactly text (letter case and
// blanks count), or nothing.
std::optional<std::int32_t> predefinedSize(std::string_view text);

// text as a whole decimal number in the signed 32-bit range, with an optional sign
// before the digits, or nothing: a number below the size range still reads as one,
// so that a window can refuse it.
std::optional<std::int32_t> wholeNumber(std::string_view text);

// text as a size from kMinSegmentSizeKB to kMaxSegmentSizeKB, or nothing.
std::optional<std::int32_t> segmentSizeFromText(std::string_view text);

// text as a size field reads it: the whole number, or kMinSegmentSizeKB when it is
// none or is below that.
std::int32_t segmentSizeOrMinimum(std::string_view text);

// value within kMinSegmentSizeKB to kMaxSegmentSizeKB.
std::int32_t clampSegmentSize(std::int64_t value);

}  // namespace frontend
