// Locking where flock is emulated with byte-range locks, as over NFS: an exclusive
// lock on a read-only descriptor fails with EBADF there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "injected_calls.h"
#include "platform/file.h"
#include "splitset/split_set.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

using fault_injection::ArmedFaults;
using platform::File;
using platform::Share;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using splitset_test::runJoin;
using splitset_test::runSplit;
using testing_support::errorOf;

class NfsLockTest : public splitset_test::TempDirTest {};

struct Descriptor {  // closed on scope exit
  explicit Descriptor(int descriptor) : fd(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

TEST_F(NfsLockTest, EveryLockingOperationWorks) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> operation;
  } cases[] = {
      {"read without sharing", [](const std::string& p) { File::openRead(p, Share::None); }},
      {"read, others may read", [](const std::string& p) { File::openRead(p, Share::Read); }},
      {"create over it", [](const std::string& p) { File::create(p); }},
      {"delete", [](const std::string& p) { platform::deleteFile(p); }},
      {"remove for a new file", [](const std::string& p) { platform::removeForReplacement(p); }},
      {"hold it for a replacement", [](const std::string& p) {
         platform::FileReplacement replacement(p);
         replacement.holdTarget();
       }},
  };
  for (const auto& c : cases) {
    writeFile("f", "content");
    ArmedFaults faults;
    faults->nfsLocks = true;
    EXPECT_EQ(errorOf([&] { c.operation(path("f")); }), "") << c.name;
  }
}

// Only a lock that someone else holds is "in use"; every other failure of flock
// reaches the message with its own reason, and the file is left as it was.
TEST_F(NfsLockTest, LockFailuresGiveTheirReason) {
  const struct {
    const char* name;
    bool nfsWithAWriter;  // NFS locking, and another open holds the file for writing
    int flockError;       // else: flock fails with this
    const char* reason;
  } cases[] = {
      {"a file held by a writer is still in use", true, 0, "The file is in use by another program"},
      {"other failures give their own reason", false, ENOLCK, "No locks available"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", "content");
    ArmedFaults faults;
    faults->nfsLocks = c.nfsWithAWriter;
    faults->flockError = c.flockError;
    // Another program holds the file open for writing, under an exclusive lock.
    const Descriptor writer(c.nfsWithAWriter ? ::open(path("f").c_str(), O_WRONLY | O_CLOEXEC) : -1);
    if (c.nfsWithAWriter) {
      ASSERT_EQ(::flock(writer.fd, LOCK_EX), 0) << std::strerror(errno);
    }
    const std::string reason = "\"" + path("f") + "\". " + c.reason;
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::None); }), "Cannot open file " + reason);
    EXPECT_EQ(errorOf([&] { platform::deleteFile(path("f")); }), "Cannot delete file " + reason);
    EXPECT_EQ(errorOf([&] { File::create(path("f")); }), "Cannot create file " + reason);
    EXPECT_EQ(readFile("f"), "content");
    if (c.flockError != 0) {
      EXPECT_EQ(errorOf([&] { File::create(path("new")); }),
                "Cannot create file \"" + path("new") + "\". " + c.reason);
      EXPECT_FALSE(exists("new")) << "the empty file that create made is not left behind";
    }
  }
}

TEST_F(NfsLockTest, SplitAndJoinWork) {
  const std::string source = patternBytes(5000);
  writeFile("data", source);
  ArmedFaults faults;
  faults->nfsLocks = true;
  RecordingHost split;
  runSplit(path("data"), 2, split);
  EXPECT_TRUE(split.refusals.empty());
  EXPECT_EQ(split.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
  writeFile("data", "replaced by the join");
  RecordingHost join;
  runJoin(path("data.fsm"), join);
  EXPECT_TRUE(join.refusals.empty());
  EXPECT_EQ(join.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
  EXPECT_EQ(readFile("data"), source);
}

}  // namespace
