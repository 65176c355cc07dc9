// A copy that fails names the file that failed, also when the kernel's copy
// (copy_file_range) reports an error that could belong to either file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "injected_calls.h"
#include "platform/file.h"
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

}  // namespace
