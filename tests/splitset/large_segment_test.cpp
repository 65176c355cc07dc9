#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kSourceSize = 5LL << 29;     // 2.5 GiB
constexpr std::int32_t kSegmentSizeKB = 2'200'000;  // S = 2,252,800,000 bytes, over 2 GiB
constexpr std::int64_t kSegmentSize = std::int64_t{kSegmentSizeKB} * 1024;

// Offsets in the source that get a marker byte; the rest stays a hole.
const std::vector<std::int64_t> kMarks = {
    0, 1, (1LL << 31) - 1, 1LL << 31, (1LL << 31) + 1, (1LL << 32) - 1 - (1LL << 31),
    kSegmentSize - 1, kSegmentSize, kSegmentSize + 1, kSourceSize - 1};

char markAt(std::int64_t offset) { return static_cast<char>('A' + offset % 23); }

void writeByte(const std::string& path, std::int64_t offset, char byte) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.put(byte);
  ASSERT_TRUE(file.flush()) << path << " at " << offset;
}

char readByte(const std::string& path, std::int64_t offset) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(offset);
  return static_cast<char>(file.get());
}

class LargeSegmentTest : public splitset_test::TempDirTest {};

TEST_F(LargeSegmentTest, SegmentOver2GiBFromASparseSource) {
  const std::string source = path("big.bin");
  { std::ofstream create(source, std::ios::binary); }
  fs::resize_file(source, static_cast<std::uintmax_t>(kSourceSize));
  for (const std::int64_t offset : kMarks) writeByte(source, offset, markAt(offset));

  splitset_test::RecordingHost split;
  splitset::SplitFile(source, kSegmentSizeKB, split);
  ASSERT_EQ(split.infos, std::vector<std::string>{"Done!!"});
  EXPECT_EQ(fs::file_size(path("big.bin.1.fss")), static_cast<std::uintmax_t>(kSegmentSize));
  EXPECT_EQ(fs::file_size(path("big.bin.2.fss")),
            static_cast<std::uintmax_t>(kSourceSize - kSegmentSize));
  EXPECT_FALSE(fs::exists(path("big.bin.3.fss")));
  // 2,252,800,000 × 100 / 2,684,354,560 = 83, plus one; then 16 + 1 clamps at 100.
  EXPECT_EQ(split.progressSteps, (std::vector<int>{0, 84, 100, 0}));
  for (const std::int64_t offset : kMarks) {
    const bool first = offset < kSegmentSize;
    const std::string segment = path(first ? "big.bin.1.fss" : "big.bin.2.fss");
    EXPECT_EQ(readByte(segment, first ? offset : offset - kSegmentSize), markAt(offset)) << offset;
    if (offset + 2 < kSourceSize) {
      // a byte of the hole beside each mark, unless it is a mark itself
      const std::int64_t next = offset + 2;
      if (std::find(kMarks.begin(), kMarks.end(), next) == kMarks.end()) {
        const bool nextFirst = next < kSegmentSize;
        EXPECT_EQ(readByte(path(nextFirst ? "big.bin.1.fss" : "big.bin.2.fss"),
                           nextFirst ? next : next - kSegmentSize),
                  '\0')
            << next;
      }
    }
  }

  fs::remove(source);
  splitset_test::RecordingHost join;
  splitset::JoinFile(path("big.bin.fsm"), join);
  ASSERT_EQ(join.infos, std::vector<std::string>{"Complete!"});
  EXPECT_EQ(fs::file_size(source), static_cast<std::uintmax_t>(kSourceSize));
  for (const std::int64_t offset : kMarks) EXPECT_EQ(readByte(source, offset), markAt(offset)) << offset;
  // The share of bytes appended, rounded down: full only with the last byte.
  EXPECT_EQ(join.progressSteps, (std::vector<int>{0, 83, 100, 0}));
}

}  // namespace
