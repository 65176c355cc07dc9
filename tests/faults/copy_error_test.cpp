// A copy that fails names the file that failed, also when the kernel's copy
// (copy_file_range) reports an error that could belong to either file.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <set>
#include <string>

#include "injected_calls.h"
#include "platform/file.h"
#include "splitset/split_set.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

using fault_injection::ArmedFaults;
using platform::File;
using platform::Share;
using testing_support::errorOf;

class CopyErrorTest : public splitset_test::TempDirTest {};

TEST_F(CopyErrorTest, TheFileThatFailedIsNamed) {
  enum class Failing { None, Source, Destination };
  const struct {
    const char* name;
    Failing failing;
    int error;
    std::string expected;  // with <src> and <dst> for the paths; "" for success
  } cases[] = {
      {"the kernel's copy alone fails", Failing::None, 0, ""},
      {"the source cannot be read", Failing::Source, EIO, "Cannot read file <src>. Input/output error"},
      {"the destination cannot be written", Failing::Destination, EIO,
       "Cannot write file <dst>. Input/output error"},
      {"the destination is full", Failing::Destination, ENOSPC,
       "Cannot write file <dst>. No space left on device"},
  };
  const std::string bytes = splitset_test::patternBytes(300 * 1024);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("src", bytes);
    File source = File::openRead(path("src"), Share::None);
    File destination = File::create(path("dst"));
    ArmedFaults faults;
    faults->copyRangeError = EIO;
    if (c.failing == Failing::Source) faults->readErrorName = "/src";
    if (c.failing == Failing::Destination) faults->writeErrorName = "/dst";
    faults->readError = faults->writeError = c.error;

    std::string expected = c.expected;
    for (const auto& [tag, name] : {std::pair{"<src>", "src"}, std::pair{"<dst>", "dst"}}) {
      const auto at = expected.find(tag);
      if (at != std::string::npos) expected.replace(at, 5, "\"" + path(name) + "\"");
    }
    EXPECT_EQ(errorOf([&] { destination.copyFrom(source, 1 << 20); }), expected);
    if (c.failing == Failing::None) {
      destination.close();
      EXPECT_TRUE(readFile("dst") == bytes) << "the copy differs from its source";
    }
  }
}

// A write error that shows only when a segment is closed (NFS reports some there)
// fails the split, with or without a list, and leaves nothing of it.
TEST_F(CopyErrorTest, AnErrorClosingASegmentFailsTheSplit) {
  for (const bool checksums : {true, false}) {
    SCOPED_TRACE(checksums ? "with a list" : "without a list");
    for (const std::string& name : listing()) std::remove(path(name).c_str());
    writeFile("f", splitset_test::patternBytes(3 * 1024 + 5));
    splitset_test::RecordingHost host;
    {
      ArmedFaults faults;
      faults->closeErrorName = "/f.2.fss";
      faults->closeError = EIO;
      EXPECT_EQ(errorOf([&] { splitset::SplitFile(path("f"), 1, host, {.checksums = checksums, .directory = {}, .checkFreeSpace = true}); }),
                "Cannot write file \"" + path("f.2.fss") + "\". Input/output error");
    }
    EXPECT_EQ(listing(), std::set<std::string>{"f"});
  }
}

}  // namespace
