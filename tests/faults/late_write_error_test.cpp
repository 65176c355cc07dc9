// A write error that only close() reports (NFS sends the data then, and a full
// quota or a lost server shows up there) fails the join, and the file it would have
// replaced stays as it was, with no temporary file left beside it.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "injected_calls.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

namespace fs = std::filesystem;
using fault_injection::ArmedFaults;
using splitset_test::RecordingHost;
using testing_support::errorOf;

class LateWriteErrorTest : public splitset_test::TempDirTest {};

TEST_F(LateWriteErrorTest, AnErrorFromCloseFailsTheJoin) {
  const struct {
    const char* name;
    bool earlierFile;
    bool withList;
  } cases[] = {
      {"over a file, verified", true, true},
      {"over a file, without a list", true, false},
      {"to a new name", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    writeFile("out", splitset_test::patternBytes(5000));
    RecordingHost split;
    splitset::SplitFile(path("out"), 2, split, splitset::SplitOptions{.checksums = c.withList, .directory = {}, .checkFreeSpace = true});
    fs::remove(path("out"));
    if (c.earlierFile) writeFile("out", "old content");
    const auto before = listing();

    ArmedFaults faults;
    faults->closeError = EIO;
    faults->closeErrorForWriters = true;
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { splitset::JoinFile(path("out.fsm"), host); }),
              "Cannot write file \"" + path("out") + "\". Input/output error");
    EXPECT_EQ(listing(), before);
    if (c.earlierFile) {
      EXPECT_EQ(readFile("out"), "old content");
    }
  }
}

}  // namespace
