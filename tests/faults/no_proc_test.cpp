// Splitting and joining where /proc is missing, as in a chroot or a small container:
// the unnamed temporary file could not be named there, so a named one must be used.
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "tests/splitset/test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::RecordingHost;

class NoProcTest : public splitset_test::TempDirTest {
 protected:
  // Runs body in a child process that has a mount namespace of its own with an empty
  // tmpfs on /proc. Returns what body returned, or "skip: <reason>" when the child
  // could not be set up.
  template <typename Body>
  std::string withoutProc(Body body) {
    int channel[2];
    if (::pipe(channel) != 0) return std::string("skip: no pipe: ") + std::strerror(errno);
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(channel[0]);
      std::string result;
      if (::unshare(CLONE_NEWNS) != 0) {
        result = std::string("skip: cannot unshare the mount namespace: ") + std::strerror(errno);
      } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                 ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
        result = std::string("skip: cannot mount an empty /proc: ") + std::strerror(errno);
      } else if (fs::exists("/proc/self/fd")) {
        result = "/proc is still there";
      } else {
        result = body();
      }
      [[maybe_unused]] const ssize_t ignored = ::write(channel[1], result.data(), result.size());
      ::_exit(0);
    }
    ::close(channel[1]);
    std::string result;
    char buffer[512];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
      result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return result;
  }
};

TEST_F(NoProcTest, SplitAndJoinWork) {
  if (!splitset_test::runningAsRoot()) GTEST_SKIP() << "an empty /proc needs root to mount";
  const std::string source = splitset_test::patternBytes(5000);
  writeFile("f.bin", source);
  const std::string outcome = withoutProc([&] {
    std::string messages;
    try {
      RecordingHost split;
      splitset_test::runSplit(path("f.bin"), 2, split);
      RecordingHost join;  // over the source, which still lies beside its set
      splitset_test::runJoin(path("f.bin.fsm"), join);
      for (const auto* host : {&split, &join}) {
        for (const splitset::Refusal refusal : host->refusals) {
          messages += "refusal " + std::to_string(static_cast<int>(refusal)) + "; ";
        }
        for (const splitset_test::Completed completed : host->completed) {
          messages += completed == splitset_test::Completed::Split ? "split; " : "join; ";
        }
      }
    } catch (const std::exception& error) {
      messages += error.what();
    }
    return messages;
  });
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome, "split; join; ");
  EXPECT_EQ(readFile("f.bin"), source);
  EXPECT_EQ(listing(), (std::set<std::string>{"f.bin", "f.bin.fsm", "f.bin.sha256sums",
                                              "f.bin.1.fss", "f.bin.2.fss", "f.bin.3.fss"}));
}

// While a named temporary file is written, nobody but its maker may open it: who
// opened it then could read what is written later, the finished file's rights
// notwithstanding.
TEST_F(NoProcTest, ANamedTemporaryFileIsItsMakersAloneUntilItIsComplete) {
  if (!splitset_test::runningAsRoot()) GTEST_SKIP() << "an empty /proc needs root to mount";
  writeFile("x.fsm", splitset::mainFileText("x", 2));
  writeFile("x.1.fss", "part 1\n");
  writeFile("x.2.fss", "part 2\n");
  ASSERT_EQ(::chmod(path("x.2.fss").c_str(), 0600), 0);
  writeFile("x", "another user's file\n");
  ASSERT_EQ(::chown(path("x").c_str(), 12345, 12345), 0);
  ASSERT_EQ(::chmod(path("x").c_str(), 0644), 0);
  // Tells the owner and bits of every hidden file beside the set after segment 1.
  class Watcher : public RecordingHost {
   public:
    explicit Watcher(std::string directory) : m_directory(std::move(directory)) {}
    void segmentDone(std::int32_t number, std::int64_t size, std::int64_t done, std::int64_t total) override {
      RecordingHost::segmentDone(number, size, done, total);
      if (number != 1) return;
      for (const auto& entry : fs::directory_iterator(m_directory)) {
        const std::string name = entry.path().filename().string();
        struct stat info {};
        if (name[0] != '.' || ::lstat(entry.path().c_str(), &info) != 0) continue;
        char text[64];
        std::snprintf(text, sizeof text, "%u 0%o; ", static_cast<unsigned>(info.st_uid),
                      static_cast<unsigned>(info.st_mode & 07777));
        seen += text;
      }
    }
    std::string seen;

   private:
    std::string m_directory;
  };
  const std::string outcome = withoutProc([&] {
    Watcher join(dir());
    try {
      splitset_test::runJoin(path("x.fsm"), join);
    } catch (const std::exception& error) {
      return std::string(error.what());
    }
    return join.seen + (join.completed.empty() ? "no outcome" : "complete");
  });
  if (outcome.rfind("skip: ", 0) == 0) GTEST_SKIP() << outcome.substr(6);
  EXPECT_EQ(outcome, "0 0600; complete");
  EXPECT_EQ(readFile("x"), "part 1\npart 2\n");
  struct stat info {};
  ASSERT_EQ(::stat(path("x").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 0u);  // segment 2 let nobody but root read
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

}  // namespace
