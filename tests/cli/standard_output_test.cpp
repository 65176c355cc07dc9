#include "cli/standard_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

#include "cli/console_host.h"

namespace {

using FilePointer = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

FilePointer openFile(const char* path, const char* mode) {
  return FilePointer(std::fopen(path, mode), &std::fclose);
}

std::string textOf(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char buffer[256];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  return text;
}

// A write to a full device fails only when the buffer is handed on; the status the
// work ended with is kept unless it said success.
TEST(StandardOutput, AFailedWriteIsToldAtTheEndAndTurnsSuccessIntoOne) {
  const struct {
    int status;
    int ended;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {129, 129}, {130, 130}, {143, 143}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const FilePointer full = openFile("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    const FilePointer err(std::tmpfile(), &std::fclose);
    ASSERT_NE(err, nullptr);
    cli::OutputStream out(full.get());
    out.write("Done!!\n");
    EXPECT_EQ(cli::finishStandardOutput("dezevira-cli", c.status, out, err.get()), c.ended);
    EXPECT_EQ(out.error(), ENOSPC);
    EXPECT_EQ(textOf(err.get()), "dezevira-cli: standard output: No space left on device\n");
  }
}

TEST(StandardOutput, WrittenOutputLeavesTheStatusAlone) {
  for (const int status : {0, 1, 130}) {
    const FilePointer file(std::tmpfile(), &std::fclose);
    const FilePointer err(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(err, nullptr);
    cli::OutputStream out(file.get());
    out.write("Complete!\n");
    EXPECT_EQ(cli::finishStandardOutput("dezevira-cli", status, out, err.get()), status);
    EXPECT_EQ(textOf(file.get()), "Complete!\n");
    EXPECT_EQ(textOf(err.get()), "");
  }
}

// A report that could not be written is remembered for the end (the exit status
// comes from the operation's result and from this), not turned into an error line.
TEST(StandardOutput, ConsoleHostRemembersALostReport) {
  const FilePointer full = openFile("/dev/full", "w");
  const FilePointer err(std::tmpfile(), &std::fclose);
  ASSERT_NE(full, nullptr);
  ASSERT_NE(err, nullptr);
  cli::OutputStream out(full.get());
  cli::ConsoleHost host(out, err.get(), false);
  host.infoMessage("Done!!");
  EXPECT_EQ(out.error(), ENOSPC) << "each message is flushed as it is printed";
  EXPECT_EQ(textOf(err.get()), "");
}

}  // namespace
