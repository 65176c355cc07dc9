// What the files that splitting and joining create may be: never reached through a
// link at their name, never wider than the source, never set-ID; on Windows never
// read-only.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/file_access.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset::JoinFile;
using splitset::SplitFile;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using splitset_test::runJoin;
using splitset_test::runSplit;

class CreatedFilesTest : public splitset_test::TempDirTest {};

#ifndef _WIN32
unsigned modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// Sets the umask for the lifetime of the object.
class Umask {
 public:
  explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
  Umask(const Umask&) = delete;
  Umask& operator=(const Umask&) = delete;
  ~Umask() { ::umask(m_previous); }

 private:
  mode_t m_previous;
};
#endif

TEST_F(CreatedFilesTest, ALinkAtACreatedNameIsReplacedNotWrittenThrough) {
  std::string why;
  if (splitset_test::symbolicLinksUnavailable(&why)) GTEST_SKIP() << why;
  // big.bin is 2.5 KB: segments 1 to 3 of 1 KB.
  const std::string source = patternBytes(2560);
  const struct {
    const char* name;
    const char* linkedName;  // the name that holds a link
    const char* linkTarget;  // "victim" exists, "ghost" does not
    bool split;              // true: split big.bin; false: join big.bin.fsm
  } cases[] = {
      {"first segment", "big.bin.1.fss", "victim", true},
      {"last segment", "big.bin.3.fss", "victim", true},
      {"main file", "big.bin.fsm", "victim", true},
      {"checksum list", "big.bin.sha256sums", "victim", true},
      {"dangling link at the checksum list", "big.bin.sha256sums", "ghost", true},
      {"dangling link at a segment", "big.bin.2.fss", "ghost", true},
      {"joined file", "big.bin", "victim", false},
      {"dangling link at the joined file", "big.bin", "ghost", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    writeFile("big.bin", source);
    if (!c.split) {
      RecordingHost host;
      SplitFile(path("big.bin"), 1, host);
      fs::remove(path("big.bin"));
    }
    writeFile("victim", "victim's own bytes");
    fs::create_symlink(c.linkTarget, path(c.linkedName));

    RecordingHost host;
    if (c.split) {
      runSplit(path("big.bin"), 1, host);
    } else {
      runJoin(path("big.bin.fsm"), host);
    }
    EXPECT_TRUE(host.refusals.empty());
    EXPECT_EQ(host.completed.size(), 1u);
    EXPECT_TRUE(readFile("victim") == "victim's own bytes") << "the link's target was written";
    EXPECT_FALSE(exists("ghost"));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path(c.linkedName))));
    if (!c.split) {
      EXPECT_EQ(readFile("big.bin"), source);
    }
  }
  // And the set so written joins back.
  fs::remove(path("big.bin"));
  RecordingHost host;
  JoinFile(path("big.bin.fsm"), host);
  EXPECT_EQ(readFile("big.bin"), source);
}

TEST_F(CreatedFilesTest, SegmentsReachedThroughLinksStillJoin) {
  std::string why;
  if (splitset_test::symbolicLinksUnavailable(&why)) GTEST_SKIP() << why;
  // A set assembled from links elsewhere is legitimate, as cat would read it.
  fs::create_directory(path("store"));
  writeFile("store/one", "abc");
  writeFile("store/two", "def");
  writeFile("s.fsm", splitset::mainFileText("s", 2));
  fs::create_symlink("store/one", path("s.1.fss"));
  fs::create_symlink(path("store/two"), path("s.2.fss"));
  RecordingHost host;
  runJoin(path("s.fsm"), host);
  EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
  EXPECT_EQ(readFile("s"), "abcdef");
  EXPECT_EQ(readFile("store/one"), "abc");
}

#ifdef _WIN32
// Windows has no permission bits to carry over, only the read-only attribute, and
// that is never passed on: the next split or join must be able to replace the files.
TEST_F(CreatedFilesTest, WhatASplitOrJoinCreatesIsNeverReadOnly) {
  const auto readOnly = [this](const std::string& name) {
    const std::optional<platform::FileFacts> facts = platform::fileFacts(path(name), platform::Links::Follow);
    EXPECT_TRUE(facts.has_value()) << name;
    return facts && facts->readOnly;
  };
  writeFile("key.pem", patternBytes(2500));
  splitset_test::setReadOnly(path("key.pem"), true);
  ASSERT_TRUE(readOnly("key.pem"));
  for (const char* round : {"first split", "second split, replacing the set"}) {
    SCOPED_TRACE(round);
    RecordingHost host;
    runSplit(path("key.pem"), 1, host);
    EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
    for (const char* name : {"key.pem.1.fss", "key.pem.2.fss", "key.pem.3.fss", "key.pem.fsm", "key.pem.sha256sums"}) {
      EXPECT_FALSE(readOnly(name)) << name;
    }
  }
  // Read-only segments join into a file that is not.
  for (const char* name : {"key.pem.1.fss", "key.pem.2.fss", "key.pem.3.fss"}) {
    splitset_test::setReadOnly(path(name), true);
  }
  splitset_test::setReadOnly(path("key.pem"), false);
  fs::remove(path("key.pem"));
  RecordingHost join;
  runJoin(path("key.pem.fsm"), join);
  EXPECT_EQ(join.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
  EXPECT_EQ(readFile("key.pem"), patternBytes(2500));
  EXPECT_FALSE(readOnly("key.pem"));
}
#else
TEST_F(CreatedFilesTest, SplitFilesAreNoWiderThanTheSource) {
  const struct {
    unsigned sourceMode;
    mode_t umask;
    unsigned expected;  // of every segment and of the main file
  } cases[] = {
      {0600, 022, 0600},  // a private key stays private
      {0644, 022, 0644},
      {0640, 022, 0640},
      {0755, 022, 0644},  // run bits are not copied
      {0666, 022, 0644},
      {0444, 022, 0644},  // writable by the owner, so that the next split can replace it
      {0600, 077, 0600},
      {0644, 077, 0600},
      {0666, 077, 0600},
      {0604, 027, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "source 0" << c.sourceMode << " umask 0" << c.umask);
    for (const auto& name : listing()) fs::remove(path(name));
    // A segment left wide open by an earlier split is not reused as it is.
    writeFile("key.pem.1.fss", "old");
    fs::permissions(path("key.pem.1.fss"), fs::perms::all);
    writeFile("key.pem", patternBytes(2500));
    fs::permissions(path("key.pem"), static_cast<fs::perms>(c.sourceMode));

    const Umask mask(c.umask);
    RecordingHost host;
    runSplit(path("key.pem"), 1, host);
    EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
    for (const char* name : {"key.pem.1.fss", "key.pem.2.fss", "key.pem.3.fss", "key.pem.fsm",
                             "key.pem.sha256sums"}) {
      EXPECT_EQ(modeOf(path(name)), c.expected) << std::oct << name << " is 0" << modeOf(path(name));
    }
    // A second split of the same source replaces the whole set.
    RecordingHost again;
    runSplit(path("key.pem"), 1, again);
    EXPECT_EQ(again.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
  }
}

TEST_F(CreatedFilesTest, JoinKeepsOnlyThePermissionBitsOfAFileItReplaces) {
  const bool root = splitset_test::runningAsRoot();
  const struct {
    unsigned mode;
    unsigned expected;
  } cases[] = {
      {06755, 0755},
      {04750, 0750},
      {02711, 0711},
      {01644, 0644},
      {0640, 0640},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << "0" << c.mode);
    writeFile("tool.fsm", splitset::mainFileText("tool", 1));
    writeFile("tool.1.fss", "segment bytes");
    writeFile("tool", "the original tool");
    // Another user's file: a join as root keeps it theirs (they can still write their
    // own file, and root's group gains nothing), without set-ID bits that would hand
    // them a program running as them with the segments' bytes in it.
    if (root) {
      ASSERT_EQ(::chown(path("tool").c_str(), 4321, 4322), 0);
    }
    ASSERT_EQ(::chmod(path("tool").c_str(), c.mode), 0);

    RecordingHost host;
    runJoin(path("tool.fsm"), host);
    EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(readFile("tool"), "segment bytes");
    EXPECT_EQ(modeOf(path("tool")), c.expected) << std::oct << "0" << modeOf(path("tool"));
    if (root) {
      struct stat info {};
      ASSERT_EQ(::stat(path("tool").c_str(), &info), 0);
      EXPECT_EQ(info.st_uid, 4321u);
      EXPECT_EQ(info.st_gid, 4322u);
    }
  }
}

TEST_F(CreatedFilesTest, AJoinToANewNameIsNoWiderThanItsSegments) {
  const struct {
    const char* name;
    std::vector<unsigned> segmentModes;
    mode_t umask;
    unsigned expected;
  } cases[] = {
      {"a private set", {0600, 0600}, 022, 0600},
      {"the tightest segment counts", {0644, 0640, 0644}, 022, 0640},
      {"bits no segment has in common", {0640, 0604}, 022, 0600},
      {"read-only segments", {0444, 0444}, 022, 0644},
      {"wide-open segments", {0666, 0777}, 022, 0644},
      {"the umask still counts", {0666, 0666}, 077, 0600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    const int count = static_cast<int>(c.segmentModes.size());
    writeFile("s.fsm", splitset::mainFileText("s", count));
    for (int n = 1; n <= count; ++n) {
      const std::string segment = "s." + std::to_string(n) + ".fss";
      writeFile(segment, "segment " + std::to_string(n));
      ASSERT_EQ(::chmod(path(segment).c_str(), c.segmentModes[static_cast<std::size_t>(n - 1)]), 0);
    }
    const Umask mask(c.umask);
    RecordingHost host;
    runJoin(path("s.fsm"), host);
    EXPECT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(modeOf(path("s")), c.expected) << std::oct << "0" << modeOf(path("s"));
  }
}
#endif  // permission bits, owners and the umask are POSIX's

TEST_F(CreatedFilesTest, SegmentsThatAreLinksToOneFileJoinAndVerify) {
  // hardlink or rdfind leave equal segments (the zeros of a disk image) as links to
  // one file: reading them must not lock each other out.
  const std::string block = patternBytes(1024);
  for (const bool hard : {true, false}) {
    SCOPED_TRACE(hard ? "hard links" : "symbolic links");
    std::string why;
    if (!hard && splitset_test::symbolicLinksUnavailable(&why)) {
      splitset_test::caseLeftOut("symbolic links", why);
      continue;
    }
    for (const auto& name : listing()) fs::remove(path(name));
    writeFile("disk.img", block + block + block + "end");
    RecordingHost split;
    SplitFile(path("disk.img"), 1, split);
    for (const char* other : {"disk.img.2.fss", "disk.img.3.fss"}) {
      fs::remove(path(other));
      if (hard) {
        fs::create_hard_link(path("disk.img.1.fss"), path(other));
      } else {
        fs::create_symlink("disk.img.1.fss", path(other));
      }
    }
    fs::remove(path("disk.img"));
    RecordingHost verify;
    EXPECT_TRUE(splitset::VerifySet(path("disk.img.fsm"), verify).intact());
    RecordingHost join;
    runJoin(path("disk.img.fsm"), join);
    EXPECT_EQ(join.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(readFile("disk.img"), block + block + block + "end");
  }
}

}  // namespace
