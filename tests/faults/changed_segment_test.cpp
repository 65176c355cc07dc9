// A segment is read as it was when it was opened, under a shared lock: its size
// then, no more. One that has other bytes by the end of its read (a program that
// ignores locks wrote to it, a file system whose sizes are wrong) changed while it
// was read; a join stops and a verify lists it, whatever its size, 0 included.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "injected_calls.h"
#include "platform/error.h"
#include "splitset/checksum_list.h"
#include "splitset/main_file.h"
#include "splitset/sha256.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

using fault_injection::ArmedFaults;
using fault_injection::openFileName;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using testing_support::errorOf;

class ChangedSegmentTest : public splitset_test::TempDirTest {
 protected:
  // A set "f" of three segments, the second of secondSize bytes, with its list, and
  // an earlier file "f" that a join would replace.
  void makeSet(std::size_t secondSize) const {
    const std::vector<std::pair<std::string, std::string>> segments = {
        {"f.1.fss", "first "}, {"f.2.fss", patternBytes(secondSize)}, {"f.3.fss", "last"}};
    std::string list;
    for (const auto& [name, bytes] : segments) {
      writeFile(name, bytes);
      list += splitset::checksumLine(splitset::sha256Of(bytes.data(), bytes.size()), name);
    }
    writeFile("f.sha256sums", list);
    writeFile("f.fsm", splitset::mainFileText("f", 3));
    writeFile("f", "the earlier file");
  }
};

TEST_F(ChangedSegmentTest, ASegmentThatChangesAfterItsOpenIsReported) {
  enum class Change { None, Grows, Shrinks };
  const struct {
    const char* name;
    std::size_t size;  // of segment 2 when it is opened
    Change change;     // made to it right after its open (once its lock is held)
  } cases[] = {
      {"an empty segment stays empty", 0, Change::None},
      {"an empty segment gets a byte", 0, Change::Grows},
      {"a small segment gets a byte more", 1000, Change::Grows},
      {"a small segment loses half", 1000, Change::Shrinks},
      // Over 64 KiB: copied inside the kernel, and read back for a verified join.
      {"a large segment gets a byte more", 100 * 1024, Change::Grows},
      {"a large segment loses half", 100 * 1024, Change::Shrinks},
  };
  enum class Run { VerifiedJoin, UnverifiedJoin, Verify };
  for (const auto& c : cases) {
    for (const Run run : {Run::VerifiedJoin, Run::UnverifiedJoin, Run::Verify}) {
      SCOPED_TRACE(std::string(c.name) + ", run " + std::to_string(static_cast<int>(run)));
      makeSet(c.size);
      const auto size = static_cast<std::int64_t>(c.size);
      const std::int64_t found =
          c.change == Change::Grows ? size + 1 : c.change == Change::Shrinks ? size / 2 : size;
      const std::string segment = path("f.2.fss");
      ArmedFaults faults;
      faults->afterFlock = [&](int fd) {
        if (!openFileName(fd).ends_with("/f.2.fss")) return;
        const int writer = ::open(segment.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        if (c.change == Change::Grows) {
          ASSERT_EQ(::write(writer, "x", 1), 1);
        }
        if (c.change == Change::Shrinks) {
          ASSERT_EQ(::ftruncate(writer, found), 0);
        }
        ::close(writer);
      };
      const std::string changed = splitset::changedSegmentText(segment, size, found);
      RecordingHost host;
      if (run == Run::Verify) {
        const splitset::VerifyReport report = splitset::VerifySet(path("f.fsm"), host);
        EXPECT_EQ(splitset_test::findingsOf(report),
                  c.change == Change::None
                      ? std::vector<std::string>{}
                      : std::vector<std::string>{"size changed " + segment + " " + std::to_string(size) +
                                                 " -> " + std::to_string(found)});
      } else {
        const std::string error = errorOf([&] {
          splitset::JoinFile(path("f.fsm"), host,
                             splitset::JoinOptions{.verify = run == Run::VerifiedJoin, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
        });
        if (c.change == Change::None) {
          EXPECT_EQ(error, "");
          EXPECT_EQ(readFile("f"), "first " + patternBytes(c.size) + "last");
        } else {
          EXPECT_EQ(error, changed);
          EXPECT_EQ(readFile("f"), "the earlier file");
        }
      }
    }
  }
}

// The texts name the segment and say what it had and has.
TEST(ChangedSegmentText, SaysWhatTheSegmentHadAndHas) {
  EXPECT_EQ(splitset::changedSegmentText("/s/f.2.fss", 0, 1),
            "Segment file \"/s/f.2.fss\" changed while it was read: it has more than the 0 bytes "
            "it had when it was opened");
  EXPECT_EQ(splitset::changedSegmentText("/s/f.2.fss", 1024, 100),
            "Segment file \"/s/f.2.fss\" changed while it was read: it has 100 of the 1024 bytes "
            "it had when it was opened");
}

}  // namespace
