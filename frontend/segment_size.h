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

// The predefined sizes, the drop-down's entries in their order, the first being the
// one the window starts with. The last three are what a file is split for today: a
// CD; the largest file FAT32 holds (its limit is 4 GiB less one byte, so the
// largest whole number of kilobytes below it); a single-layer DVD, 4480 MB of its
// 4.7 billion bytes being left for the files once the disc's own file system has
// its share.
struct PredefinedSize {
  const char* text;
  std::int32_t kilobytes;
};
inline constexpr std::array<PredefinedSize, 7> kPredefinedSizes{{
    {"1.4 MB - Floppy Disk", 1400},
    {"2.8 MB - Common Email Size", 2800},
    {"5 MB - Good Email Size", 5120},
    {"10 MB - Good For Large Files", 10240},
    {"700 MB - CD", 700 * 1024},
    {"4 GB - FAT32 Limit", 4 * 1024 * 1024 - 1},
    {"4.7 GB - DVD", 4480 * 1024},
}};

// What a window says when "Go !" or "OK" meets a custom size that is not one.
inline constexpr const char* kSegmentSizeRangeText =
    "The segment size must be a whole number of kilobytes from 1 to 1000000000.";

// What a window says when "Go !" meets drop-down text that names no size.
inline constexpr const char* kDropDownSizeText =
    "Choose a size from the list, type one such as 50 MB, or tick Custom Segment Size.";

// The size of the predefined entry whose text is exactly text (letter case and
// blanks count), or nothing.
std::optional<std::int32_t> predefinedSize(std::string_view text);

// A size as people type it, in kilobytes from kMinSegmentSizeKB to
// kMaxSegmentSizeKB, or nothing:
//   a number, then optionally a unit: none or "KB" for kilobytes, "MB" for 1024 of
//   them, "GB" for 1024 MB; the unit in any letter case, blanks before it and
//   around the whole allowed ("5000", "5000 KB", "50 mb", " 4GB ");
//   the number is decimal digits, for MB and GB also with "." and more digits
//   ("1.5 GB"); a sign, a "," or a point without digits on both sides is refused;
//   a number of MB or GB with a fraction is rounded to the nearest kilobyte, a
//   half up ("1.4 MB" is 1433.6 KB, so 1434).
std::optional<std::int32_t> typedSize(std::string_view text);

// The size the drop-down's text names: its entry's when it is one, else the size
// typedSize reads in it, or nothing.
std::optional<std::int32_t> dropDownSize(std::string_view text);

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
