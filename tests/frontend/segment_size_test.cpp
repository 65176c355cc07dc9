#include "frontend/segment_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using frontend::dropDownSize;
using frontend::typedSize;

TEST(TypedSize, ReadsSizesAsPeopleTypeThem) {
  const struct {
    std::string text;
    std::optional<std::int32_t> kilobytes;
  } cases[] = {
      // Kilobytes, with or without the unit, in any case, blanks allowed.
      {"5000", 5000},
      {"5000 KB", 5000},
      {"5000kb", 5000},
      {" 5000\tKb ", 5000},
      {"0005000", 5000},
      {"1", 1},
      {"1000000000", 1'000'000'000},
      // Units of 1024.
      {"50 MB", 51200},
      {"50mb", 51200},
      {"4 GB", 4 * 1024 * 1024},
      {"4 gB", 4 * 1024 * 1024},
      {"953 GB", 953 * 1024 * 1024},
      // Fractions of MB and GB, rounded to the nearest kilobyte, a half up.
      {"1.5 GB", 1536 * 1024},
      {"1.4 MB", 1434},             // 1433.6
      {"0.3 MB", 307},              // 307.2
      {"4.7 GB", 4928307},          // 4928307.2
      {"1.00048828125 MB", 1025},   // 1024.5 exactly
      {"1.00048828124 MB", 1024},   // just below the half
      {"0.0005 MB", 1},             // 0.512
      {"953.67431640625 GB", 1'000'000'000},  // the largest size, exactly
      // Nothing, nothing in range, and what is not a size.
      {"", {}},
      {"   ", {}},
      {"0", {}},
      {"0 KB", {}},
      {"0.0004 MB", {}},  // 0.4096: no whole kilobyte
      {"1000000001", {}},
      {"1000000001 KB", {}},
      {"954 GB", {}},
      {"953.6743169 GB", {}},  // 1000000000.6 rounds above the largest
      {"99999999999999999999999 GB", {}},
      {"1.5", {}},      // kilobytes are whole
      {"5000.5 KB", {}},
      {"-5", {}},
      {"+5", {}},
      {".5 GB", {}},
      {"5. GB", {}},
      {"1,5 GB", {}},
      {"1.2.3 MB", {}},
      {"5 B", {}},
      {"5 TB", {}},
      {"5 M", {}},
      {"MB", {}},
      {"5 MB extra", {}},
      {"5 M B", {}},
      {"1e3", {}},
      {"5 mb - good email size", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(typedSize(c.text), c.kilobytes) << '"' << c.text << '"';
}

TEST(DropDownSize, IsTheEntrysSizeOrWhatIsTyped) {
  const struct {
    std::string text;
    std::optional<std::int32_t> kilobytes;
  } cases[] = {
      // The entries.
      {"1.4 MB - Floppy Disk", 1400},  // not the 1434 that "1.4 MB" reads as
      {"2.8 MB - Common Email Size", 2800},
      {"5 MB - Good Email Size", 5120},
      {"10 MB - Good For Large Files", 10240},
      {"700 MB - CD", 716800},
      {"4 GB - FAT32 Limit", 4194303},
      {"4.7 GB - DVD", 4587520},  // 4480 MB, not the 4.7 GB typed
      {"4.7 GB", 4928307},
      {"700", 700},
      {"4.7 gb - dvd", {}},  // an entry only in its own letter case
      {"700 MB - CD ", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(dropDownSize(c.text), c.kilobytes) << '"' << c.text << '"';
}

TEST(DropDownSize, TheFat32EntryIsTheLargestThatFat32Holds) {
  // FAT32 holds files of up to 4 GiB less one byte.
  constexpr std::int64_t kFat32Largest = (std::int64_t{4} << 30) - 1;
  const std::int64_t kilobytes = *dropDownSize("4 GB - FAT32 Limit");
  EXPECT_LE(kilobytes * 1024, kFat32Largest);
  EXPECT_GT((kilobytes + 1) * 1024, kFat32Largest);
}

}  // namespace
