// Digests describe the bytes that landed: a split lists what its segments hold and a
// verified join checks what its new file holds, whatever another program does to a
// segment or the source between a copy and a read. Also: reads and writes that
// deliver short counts or EINTR, a segment that cannot be read part-way, a file
// system that keeps no modes, and a stop during the flush before a rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "injected_calls.h"
#include "splitset/checksum_list.h"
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

// Turns the last byte a copy wrote into another one: what a reader of the copy's
// input would see if that input changed right after the copy read it.
void alterLastCopiedByte(int out) {
  const off_t end = ::lseek(out, 0, SEEK_CUR);
  unsigned char byte = 0;
  ASSERT_EQ(::pread(out, &byte, 1, end - 1), 1);
  byte = static_cast<unsigned char>(byte ^ 0xFF);
  ASSERT_EQ(::pwrite(out, &byte, 1, end - 1), 1);
}

std::string sha256Of(const std::string& bytes) {
  splitset::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return splitset::hexDigest(sha.finish());
}

// A host whose stop request can be switched on from anywhere.
class SwitchedHost : public RecordingHost {
 public:
  bool stopRequested() const override { return stop; }
  std::atomic<bool> stop = false;
};

class LandedBytesTest : public splitset_test::TempDirTest {
 protected:
  // The checksum list that sha256sum would print for the segments now on disk.
  std::string listOfSegmentsOnDisk(const std::string& base, int count) const {
    std::string list;
    for (int n = 1; n <= count; ++n) {
      const std::string name = base + "." + std::to_string(n) + ".fss";
      list += sha256Of(readFile(name)) + "  " + name + "\n";
    }
    return list;
  }
};

TEST_F(LandedBytesTest, AVerifiedJoinChecksTheBytesItWrote) {
  // Segment 2 changes while the join reads it: the new file gets bytes that differ
  // from those a second read of the segment gives. Where files may share blocks
  // (XFS here, as statfs tells it), segments of 100 KB are copied inside the kernel
  // and the new file is read back (elsewhere each buffer is read once, written and
  // hashed, which leaves no such gap).
  writeFile("f", patternBytes(3 * 100 * 1024 + 100));
  RecordingHost split;
  splitset::SplitFile(path("f"), 100, split);
  writeFile("f", "the earlier file");
  ArmedFaults faults;
  faults->fileSystemType = fault_injection::kBlockSharingType;
  faults->afterCopy = [](int in, int out, ssize_t) {
    if (openFileName(in).ends_with("/f.2.fss")) alterLastCopiedByte(out);
  };
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { splitset::JoinFile(path("f.fsm"), host); }),
            splitset::damagedSegmentText(path("f.2.fss"), path("f.sha256sums")));
  EXPECT_EQ(readFile("f"), "the earlier file");
}

TEST_F(LandedBytesTest, ASplitListsTheBytesItsSegmentsHold) {
  const std::int64_t size = 3 * 1024 + 100;
  const struct {
    const char* name;
    std::function<void(int in, int out)> change;
    std::string error;  // with <f> for the source's path; "" when the split completes
  } cases[] = {
      {"a segment changed right after its copy",
       [](int, int out) {
         if (openFileName(out).ends_with("/f.2.fss")) alterLastCopiedByte(out);
       },
       ""},
      // Its digest would cover the added byte, or its length differ from the copy's.
      {"a segment extended right after its copy",
       [](int, int out) {
         if (openFileName(out).ends_with("/f.2.fss")) {
           const off_t end = ::lseek(out, 0, SEEK_CUR);
           ASSERT_EQ(::pwrite(out, "+", 1, end), 1);
         }
       },
       "Cannot write file \"<f>.2.fss\". Another program changed it while it was written"},
      {"the source shrank inside the first segment after its copy",
       [](int in, int out) {
         if (openFileName(out).ends_with("/f.1.fss")) {
           ASSERT_EQ(::truncate(openFileName(in).c_str(), 512), 0);
         }
       },
       "\"<f>\" changed while it was split: its segments are removed (to split a file that is "
       "still being written, such as a log, split a copy of it)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) ::unlink(path(name).c_str());
    writeFile("f", patternBytes(size));
    RecordingHost host;
    std::string error;
    {
      ArmedFaults faults;
      faults->afterCopy = [&](int in, int out, ssize_t) { c.change(in, out); };
      error = errorOf([&] { splitset::SplitFile(path("f"), 1, host); });
    }
    std::string expected = c.error;
    for (std::size_t at; (at = expected.find("<f>")) != std::string::npos;) expected.replace(at, 3, path("f"));
    EXPECT_EQ(error, expected);
    if (!expected.empty()) {
      EXPECT_EQ(listing(), std::set<std::string>{"f"}) << "a failed split leaves nothing";
      continue;
    }
    EXPECT_EQ(readFile("f.sha256sums"), listOfSegmentsOnDisk("f", 4));
    RecordingHost verify;
    const splitset::VerifyReport report = splitset::VerifySet(path("f.fsm"), verify);
    EXPECT_TRUE(report.intact());
    EXPECT_EQ(report.segmentCount, 4);
  }
}

TEST_F(LandedBytesTest, ShortCountsAndInterruptedCallsLoseNothing) {
  const struct {
    const char* name;
    std::size_t shortCount;
    bool interrupt;
  } cases[] = {
      {"seven bytes a call", 7, false},
      {"every other call interrupted", 0, true},
      {"both", 7, true},
  };
  const std::string bytes = patternBytes(3 * 1024 + 100, 5);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", bytes);
    ArmedFaults faults;
    faults->shortCount = c.shortCount;
    faults->interruptEveryOther = c.interrupt;
    RecordingHost split;
    splitset::SplitFile(path("f"), 1, split);
    EXPECT_EQ(readFile("f.sha256sums"), listOfSegmentsOnDisk("f", 4));
    writeFile("f", "the earlier file");
    RecordingHost join;
    EXPECT_TRUE(splitset::JoinFile(path("f.fsm"), join).verified);
    EXPECT_TRUE(readFile("f") == bytes) << "the joined file differs";
    RecordingHost verify;
    EXPECT_TRUE(splitset::VerifySet(path("f.fsm"), verify).intact());
  }
}

TEST_F(LandedBytesTest, VerifyReportsEverySegmentWhateverFailedFirst) {
  const struct {
    const char* name;
    bool unreadable2, missing3, damaged4;
    std::vector<std::string> problems;  // findings, with <dir> for the directory
  } cases[] = {
      {"unreadable, then missing, then damaged", true, true, true,
       {"unreadable <dir>f.2.fss (read file, other)", "missing <dir>f.3.fss", "damaged <dir>f.4.fss"}},
      {"only one unreadable", true, false, false, {"unreadable <dir>f.2.fss (read file, other)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) ::unlink(path(name).c_str());
    writeFile("f", patternBytes(4 * 1024 + 10));
    RecordingHost split;
    splitset::SplitFile(path("f"), 1, split);
    if (c.missing3) ::unlink(path("f.3.fss").c_str());
    if (c.damaged4) writeFile("f.4.fss", "other bytes");
    ArmedFaults faults;
    if (c.unreadable2) {
      faults->readErrorName = "/f.2.fss";
      faults->readErrorAfter = 100;  // it opens and reads, then fails
      faults->readError = EIO;
    }
    RecordingHost host;
    const splitset::VerifyReport report = splitset::VerifySet(path("f.fsm"), host);
    std::vector<std::string> expected;
    for (std::string problem : c.problems) {
      for (std::size_t at; (at = problem.find("<dir>")) != std::string::npos;) {
        problem.replace(at, 5, dir());
      }
      expected.push_back(problem);
    }
    EXPECT_EQ(splitset_test::findingsOf(report), expected);
    EXPECT_EQ(report.segmentCount, 5);
    ASSERT_FALSE(report.problems.empty());
    ASSERT_TRUE(report.problems[0].error);
    EXPECT_EQ(report.problems[0].error->code(), EIO) << "the system's own number stays";
  }
}

TEST_F(LandedBytesTest, AFileSystemWithoutModesOrOwnersStillJoins) {
  // FAT through FUSE answers fchmod with ENOSYS, others with EPERM or EOPNOTSUPP.
  for (const int error : {ENOSYS, EPERM, EOPNOTSUPP}) {
    SCOPED_TRACE(error);
    writeFile("f", patternBytes(2500));
    RecordingHost split;
    splitset::SplitFile(path("f"), 1, split);
    writeFile("f", "the earlier file");
    ArmedFaults faults;
    faults->modeError = error;
    RecordingHost host;
    EXPECT_EQ(splitset::JoinFile(path("f.fsm"), host).bytes, 2500);
    EXPECT_TRUE(readFile("f") == patternBytes(2500)) << "the joined file differs";
  }
}

TEST_F(LandedBytesTest, AStopDuringTheFlushBeforeTheRenameKeepsTheEarlierFile) {
  writeFile("f", patternBytes(2500));
  RecordingHost split;
  splitset::SplitFile(path("f"), 1, split);
  writeFile("f", "the earlier file");
  SwitchedHost host;
  ArmedFaults faults;
  faults->afterSync = [&] { host.stop = true; };
  EXPECT_THROW(splitset::JoinFile(path("f.fsm"), host), splitset::Interrupted);
  EXPECT_EQ(readFile("f"), "the earlier file");
  EXPECT_EQ(host.segments.size(), 3u) << "the stop came after every segment was appended";
  for (const std::string& name : listing()) {
    EXPECT_EQ(name.find("dezevira"), std::string::npos) << "a temporary is left: " << name;
  }
}

}  // namespace
