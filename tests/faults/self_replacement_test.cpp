// A self-replacement whose last step fails leaves the old program in place, whole
// and runnable: the new image is renamed over it in one step, never after deleting it.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "exemod/exe_mod.h"
#include "exemod/startup_steps.h"
#include "injected_calls.h"
#include "tests/error_of.h"
#include "tests/splitset/test_support.h"

namespace {

namespace fs = std::filesystem;
using fault_injection::ArmedFaults;
using testing_support::errorOf;

// The exit status of program run without arguments, or -1 when it cannot run.
int run(const std::string& program) {
  const pid_t child = ::fork();
  // execl returns only when it fails. _exit then ends the child at once, without running the exit
  // handlers and stream flushes it inherited from the test process.
  if (child == 0) {
    ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  // A program killed by a signal has no exit status and gives -1 too, so a crash cannot pass for
  // 0.
  if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class SelfReplacementTest : public splitset_test::TempDirTest {
 protected:
  // gtest calls this even after a failed ASSERT has left the test early, so the program file set
  // in the loop is replaced before the base class tears down.
  void TearDown() override {
    exemod::setProgramFile("");
    splitset_test::TempDirTest::TearDown();
  }
};

TEST_F(SelfReplacementTest, AFailedLastStepLeavesTheOldProgramRunnable) {
  const std::string oldProgram = "/bin/true";
  // The last run of the copy is expected to end with 0, which proves something only if the
  // original does.
  ASSERT_EQ(run(oldProgram), 0) << "the fixture needs a program that ends with 0";
  const struct {
    const char* name;
    int renameError;
    int syncError;
  } cases[] = {
      {"renaming fails with an I/O error", EIO, 0},
      {"renaming finds the disk full", ENOSPC, 0},
      {"flushing the new image fails", 0, EIO},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from an empty directory, because the final check compares the whole
    // listing.
    for (const auto& name : listing()) fs::remove(path(name));
    fs::copy_file(oldProgram, path("prog"));
    fs::permissions(path("prog"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string oldBytes = readFile("prog");
    // The new image is plain text that cannot be executed, so if it had taken the old program's
    // place, both the byte comparison and the run would show it.
    writeFile("temp0a0.exe", "the new program");
    exemod::setProgramFile(path("temp0a0.exe"));

    exemod::StartupEnvironment environment;
    environment.arguments = {path("prog")};
    std::vector<std::string> started;
    // Records the program instead of launching it, so an empty list proves that nothing was
    // started after the failure.
    environment.start = [&](const std::string& program, const std::vector<std::string>&) {
      started.push_back(program);
    };
    environment.deleteWaitLimitMs = 1000;
    std::string error;
    {
      // The inner block ends the life of faults before the checks below read files and run the
      // program.
      ArmedFaults faults;
      faults->renameError = c.renameError;
      faults->syncError = c.syncError;
      error = errorOf([&] { exemod::runStartupSteps(environment); });
    }
    EXPECT_NE(error, "");
    EXPECT_NE(error.find(path("prog")), std::string::npos) << error;
    EXPECT_TRUE(started.empty());
    ASSERT_TRUE(exists("prog")) << "the old program is gone";
    EXPECT_EQ(readFile("prog"), oldBytes);
    EXPECT_EQ(run(path("prog")), 0);
    EXPECT_EQ(readFile("temp0a0.exe"), "the new program");
    // The exact set also rules out a third file, such as a half-made copy left beside the two.
    EXPECT_EQ(listing(), (std::set<std::string>{"prog", "temp0a0.exe"}));
  }
}

}  // namespace
