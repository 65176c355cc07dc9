#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/error.h"
#include "platform/terminal.h"

namespace platform {

bool standardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

bool standardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

void useBinaryStandardOutput() {}

namespace {

void widenPipe(int fd) {
#ifdef F_SETPIPE_SZ
  constexpr int kPipeBytes = 1 << 20;
  const int now = ::fcntl(fd, F_GETPIPE_SZ);
  if (now < 0) return;  // no pipe
  // The largest size the limits allow: an unprivileged process may not go past
  // /proc/sys/fs/pipe-max-size, nor past what its user's pipes may hold in all.
  for (int size = kPipeBytes; size > now; size /= 2) {
    if (::fcntl(fd, F_SETPIPE_SZ, size) >= 0) return;
  }
#else
  (void)fd;
#endif
}

}  // namespace

void widenStandardOutputPipe() { widenPipe(STDOUT_FILENO); }

void widenStandardInputPipe() { widenPipe(STDIN_FILENO); }

bool standardInputIsTerminal() { return ::isatty(STDIN_FILENO) == 1; }

std::size_t readStandardInput(void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    const int error = errno;
    if (error != EINTR) {
      throw Error("Cannot read standard input. " + systemErrorText(error), errorKindOf(error));
    }
  }
}

void guardStandardStreams() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  (void)::sigaction(SIGPIPE, &ignore, nullptr);
  for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor: fd itself, or 0 when that is closed too.
    const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (null < 0 || null == fd) continue;
    if (::dup2(null, fd) == fd) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::close(null);
  }
}

bool writeText(std::FILE* stream, std::string_view text) {
  return std::fwrite(text.data(), 1, text.size(), stream) == text.size();
}

bool flushText(std::FILE* stream) { return std::fflush(stream) == 0; }

}  // namespace platform
