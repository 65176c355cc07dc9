// A join that replaces a file flushes the new data before the rename that makes it
// the file, so that a power cut cannot leave less than one whole version; a join to
// a new name, and a split, need no flush.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "injected_calls.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

namespace fs = std::filesystem;
using fault_injection::ArmedFaults;
using Log = std::vector<std::string>;
using splitset_test::RecordingHost;
using testing_support::errorOf;

class ReplaceOrderTest : public splitset_test::TempDirTest {
 protected:
  // The calls logged, without linkat: whether the new file is unnamed until the
  // end depends on the file system.
  static Log withoutLinkat(Log log) {
    log.erase(std::remove(log.begin(), log.end(), "linkat"), log.end());
    return log;
  }
};

TEST_F(ReplaceOrderTest, AJoinFlushesBeforeItReplacesAFile) {
  const struct {
    const char* name;
    const char* existing;  // what lies at the output's name: "file", "link" or ""
    int syncError;
    Log expected;
  } cases[] = {
      {"over a file", "file", 0, {"fdatasync", "rename out"}},
      {"to a new name", "", 0, {"rename out"}},
      {"over a link", "link", 0, {"rename out"}},
      {"over a file, the flush fails", "file", EIO, {"fdatasync"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    writeFile("out.fsm", splitset::mainFileText("out", 2));
    writeFile("out.1.fss", "new ");
    writeFile("out.2.fss", "content");
    writeFile("other", "a file elsewhere");
    if (std::string(c.existing) == "file") writeFile("out", "old content");
    if (std::string(c.existing) == "link") fs::create_symlink("other", path("out"));
    const auto before = listing();

    ArmedFaults faults;
    faults->recording = true;
    faults->syncError = c.syncError;
    RecordingHost host;
    const std::string error = errorOf([&] { splitset::JoinFile(path("out.fsm"), host); });
    EXPECT_EQ(withoutLinkat(faults->log), c.expected);
    EXPECT_EQ(readFile("other"), "a file elsewhere");
    if (c.syncError == 0) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(readFile("out"), "new content");
    } else {
      EXPECT_EQ(error, "Cannot write file \"" + path("out") + "\". Input/output error");
      EXPECT_EQ(readFile("out"), "old content");
      EXPECT_EQ(listing(), before);
    }
  }
}

TEST_F(ReplaceOrderTest, ASplitFlushesNothing) {
  writeFile("big", splitset_test::patternBytes(3000));
  writeFile("big.fsm", "an old main file");
  writeFile("big.sha256sums", "an old list");
  ArmedFaults faults;
  faults->recording = true;
  RecordingHost host;
  splitset_test::runSplit(path("big"), 1, host);
  EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
  // The list, then the main file last; the old ones went first, so nothing is flushed.
  EXPECT_EQ(withoutLinkat(faults->log), (Log{"rename big.sha256sums", "rename big.fsm"}));
}

}  // namespace
