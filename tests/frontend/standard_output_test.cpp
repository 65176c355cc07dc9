#include "frontend/standard_output.h"

#ifdef _WIN32
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <csignal>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>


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
    frontend::OutputStream out(full.get());
    out.write("Done!!\n");
    EXPECT_EQ(frontend::finishStandardOutput("dezevira-cli", c.status, out, err.get()), c.ended);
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
    frontend::OutputStream out(file.get());
    out.write("Complete!\n");
    EXPECT_EQ(frontend::finishStandardOutput("dezevira-cli", status, out, err.get()), status);
    EXPECT_EQ(textOf(file.get()), "Complete!\n");
    EXPECT_EQ(textOf(err.get()), "");
  }
}

// The write end of a pipe whose reader has gone, as a stream; nothing when no pipe
// could be made.
FilePointer pipeWithoutReader() {
#ifdef _WIN32
  HANDLE reader = nullptr;
  HANDLE writer = nullptr;
  if (::CreatePipe(&reader, &writer, nullptr, 0) == 0) return FilePointer(nullptr, &std::fclose);
  ::CloseHandle(reader);
  const int fd = ::_open_osfhandle(reinterpret_cast<std::intptr_t>(writer), _O_WRONLY);
  if (fd < 0) {
    ::CloseHandle(writer);
    return FilePointer(nullptr, &std::fclose);
  }
  return FilePointer(::_fdopen(fd, "wb"), &std::fclose);
#else
  int fds[2];
  if (::pipe(fds) != 0) return FilePointer(nullptr, &std::fclose);
  ::close(fds[0]);
  return FilePointer(::fdopen(fds[1], "w"), &std::fclose);
#endif
}

// A reader that has gone is told with the same words on every system.
TEST(StandardOutput, AReaderThatHasGoneIsABrokenPipe) {
#ifndef _WIN32
  // As the program runs: the write fails instead of ending the process.
  const auto previous = std::signal(SIGPIPE, SIG_IGN);
#endif
  for (const bool flushedByItself : {false, true}) {
    SCOPED_TRACE(flushedByItself ? "the write hands it on" : "the end hands it on");
    const FilePointer pipe = pipeWithoutReader();
    ASSERT_NE(pipe, nullptr);
    const FilePointer err(std::tmpfile(), &std::fclose);
    ASSERT_NE(err, nullptr);
    frontend::OutputStream out(pipe.get());
    // Larger than any stream buffer: the write itself reaches the pipe.
    out.write(flushedByItself ? std::string(1 << 20, 'x') : std::string("Done!!\n"));
    EXPECT_EQ(frontend::finishStandardOutput("dezevira-cli", 0, out, err.get()), 1);
    EXPECT_EQ(out.error(), EPIPE);
    EXPECT_EQ(textOf(err.get()), "dezevira-cli: standard output: Broken pipe\n");
  }
#ifndef _WIN32
  std::signal(SIGPIPE, previous);
#endif
}

}  // namespace
