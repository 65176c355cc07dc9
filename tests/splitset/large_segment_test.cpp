/*
 * Splits one sparse file of 2.5 GiB into two segments, the first over 2 GiB, and joins them back,
 * checking that sizes and offsets past 2^31 survive. A few marker bytes stand for the content:
 * they are written into the source, looked up in the segments and then in the joined file. The
 * steps depend on one another, since the source is removed before the join and has to come back
 * from the segments alone.
 */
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
// Widened to 64 bits before the multiplication, as 2,252,800,000 does not fit a 32-bit int.
constexpr std::int64_t kSegmentSize = std::int64_t{kSegmentSizeKB} * 1024;

// Offsets in the source that get a marker byte; the rest stays a hole.
const std::vector<std::int64_t> kMarks = {
    0, 1, (1LL << 31) - 1, 1LL << 31, (1LL << 31) + 1, (1LL << 32) - 1 - (1LL << 31),
    kSegmentSize - 1, kSegmentSize, kSegmentSize + 1, kSourceSize - 1};

// Gives 'A' to 'W', so a mark is never the NUL of a hole, and neighbouring offsets get different
// letters: 0 gives 'A', 1 gives 'B'. A byte read one place off is noticed.
char markAt(std::int64_t offset) { return static_cast<char>('A' + offset % 23); }

// Opening for input and output keeps the content and needs the file to exist; output alone would
// empty it. A failed open, seek or put leaves the stream failed, so the check after the flush
// covers them too.
void writeByte(const std::string& path, std::int64_t offset, char byte) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.put(byte);
  ASSERT_TRUE(file.flush()) << path << " at " << offset;
}

// In a missing file or past the end get() gives EOF, which matches neither a mark nor a hole once
// cast.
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
  const splitset::SplitResult made = splitset::SplitFile(source, kSegmentSizeKB, split);
  ASSERT_EQ(made.segmentCount, 2);
  EXPECT_EQ(made.bytes, kSourceSize);
  EXPECT_EQ(fs::file_size(path("big.bin.1.fss")), static_cast<std::uintmax_t>(kSegmentSize));
  EXPECT_EQ(fs::file_size(path("big.bin.2.fss")),
            static_cast<std::uintmax_t>(kSourceSize - kSegmentSize));
  EXPECT_FALSE(fs::exists(path("big.bin.3.fss")));
  // Sizes and byte counts past 2^31 are told whole; the bytes done, counted in steps
  // through each segment, never go back and end at the whole.
  const std::vector<std::string> told = {"segment 1: 2252800000 bytes, 2252800000 of 2684354560",
                                         "segment 2: 431554560 bytes, 2684354560 of 2684354560"};
  EXPECT_EQ(split.segments, told);
  ASSERT_FALSE(split.bytes.empty());
  EXPECT_TRUE(std::is_sorted(split.bytes.begin(), split.bytes.end()));
  EXPECT_EQ(split.bytes.back(), kSourceSize);
  for (const std::int64_t offset : kMarks) {
    const bool first = offset < kSegmentSize;
    const std::string segment = path(first ? "big.bin.1.fss" : "big.bin.2.fss");
    // In segment 2 offsets start again from 0: the last mark, 2,684,354,559, is at 431,554,559
    // there.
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
  const splitset::JoinResult joined = splitset::JoinFile(path("big.bin.fsm"), join);
  ASSERT_EQ(joined.segmentCount, 2);
  EXPECT_EQ(joined.bytes, kSourceSize);
  EXPECT_EQ(fs::file_size(source), static_cast<std::uintmax_t>(kSourceSize));
  for (const std::int64_t offset : kMarks) EXPECT_EQ(readByte(source, offset), markAt(offset)) << offset;
  EXPECT_EQ(join.segments, told);
  ASSERT_FALSE(join.bytes.empty());
  EXPECT_TRUE(std::is_sorted(join.bytes.begin(), join.bytes.end()));
  EXPECT_EQ(join.bytes.back(), kSourceSize);
}

}  // namespace
