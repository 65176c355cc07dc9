// Windows implementation of the terminal services.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/error.h"
#include "platform/terminal.h"
#include "platform/text_win.h"

namespace platform {

namespace {

// The console behind stream, or nothing when it goes elsewhere (a file, a pipe).
HANDLE consoleOf(std::FILE* stream) {
  const int fd = ::_fileno(stream);
  if (fd < 0) return nullptr;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || ::GetConsoleMode(handle, &mode) == 0) return nullptr;
  return handle;
}

// Text written to a console at a time, in UTF-16 units: old consoles refuse
// large writes.
constexpr DWORD kConsoleChunk = 8192;

// Sets errno for a write of the C library that failed: it says EINVAL for a pipe
// whose reader has gone, which the system tells as ERROR_NO_DATA (ERROR_BROKEN_PIPE
// for some pipes); elsewhere that is EPIPE, "Broken pipe". Always false.
bool failedWrite() {
  const DWORD code = ::GetLastError();
  if (code == ERROR_NO_DATA || code == ERROR_BROKEN_PIPE) errno = EPIPE;
  return false;
}

}  // namespace

bool flushText(std::FILE* stream) { return std::fflush(stream) == 0 || failedWrite(); }

bool standardErrorIsTerminal() {
  DWORD mode = 0;
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

bool standardOutputIsTerminal() { return consoleOf(stdout) != nullptr; }

void useBinaryStandardOutput() {
  std::fflush(stdout);
  (void)::_setmode(::_fileno(stdout), _O_BINARY);
}

// A Windows pipe's buffer is set by whoever makes it.
void widenStandardOutputPipe() {}

void widenStandardInputPipe() {}

bool standardInputIsTerminal() { return consoleOf(stdin) != nullptr; }

std::size_t readStandardInput(void* buffer, std::size_t count) {
  // Binary once, before the first read: the C library would otherwise end the
  // input at a Ctrl+Z byte and drop each "\r" before a "\n".
  static const bool binary = (::_setmode(::_fileno(stdin), _O_BINARY), true);
  (void)binary;
  const auto most = static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30));
  for (;;) {
    const int got = ::_read(::_fileno(stdin), buffer, most);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno == EINTR) continue;
    // The system's own number, which the texts and kinds here are of.
    const auto error = static_cast<int>(_doserrno);
    throw Error("Cannot read standard input. " + systemErrorText(error), errorKindOf(error));
  }
}

// Nothing to do here. Writing to a pipe whose reader has gone fails with an error
// (there is no SIGPIPE to ignore). And a standard handle that was closed at start
// stays closed: the system never hands out a standard handle again for a file
// that the program opens, the way a POSIX system gives the lowest free descriptor
// number, so a write to standard output cannot land in one of our files; it fails
// as on any closed handle.
void guardStandardStreams() {}

bool writeText(std::FILE* stream, std::string_view text) {
  const HANDLE console = consoleOf(stream);
  if (console == nullptr) return std::fwrite(text.data(), 1, text.size(), stream) == text.size() || failedWrite();
  if (text.empty()) return true;
  // What the stream holds goes first, so that the order of the texts stays.
  if (!flushText(stream)) return false;
  // A byte that is no UTF-8 (a name from another system) is shown as U+FFFD.
  const std::wstring converted = win::wideFromText(text);
  if (converted.empty()) {
    errno = EINVAL;  // too long to convert at once
    return false;
  }
  std::size_t done = 0;
  while (done < converted.size()) {
    const auto want = static_cast<DWORD>(std::min<std::size_t>(converted.size() - done, kConsoleChunk));
    DWORD put = 0;
    if (::WriteConsoleW(console, converted.data() + done, want, &put, nullptr) == 0 || put == 0) {
      errno = EIO;
      return false;
    }
    done += put;
  }
  return true;
}

}  // namespace platform
