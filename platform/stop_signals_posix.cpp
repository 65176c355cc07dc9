#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/stop_signals.h"

namespace platform {

namespace {

// What the handler may touch: a lock-free atomic and a pipe's write end.
std::atomic<int> g_recorded{0};
std::atomic<int> g_wakeWrite{-1};
static_assert(std::atomic<int>::is_always_lock_free);

int g_wakeRead = -1;
bool g_active = false;

struct Saved {
  int number;
  bool caught;
  struct sigaction previous;
};
Saved g_saved[] = {{SIGINT, false, {}}, {SIGTERM, false, {}}, {SIGHUP, false, {}}};

void onStopSignal(int number) {
  const int savedErrno = errno;
  int expected = 0;
  if (g_recorded.compare_exchange_strong(expected, number)) {
    const int fd = g_wakeWrite.load();
    const char byte = 1;
    if (fd >= 0) (void)!::write(fd, &byte, 1);  // a full pipe is already readable
  }
  errno = savedErrno;
}

int numberOf(StopSignal signal) {
  switch (signal) {
    case StopSignal::Interrupt:
      return SIGINT;
    case StopSignal::Terminate:
      return SIGTERM;
    case StopSignal::HangUp:
      return SIGHUP;
    case StopSignal::None:
      break;
  }
  return 0;
}

[[noreturn]] void fail(const char* what) {
  throw Error(std::string("Cannot watch for stop signals. ") + what + ": " + std::strerror(errno));
}


// Undoes whatever the constructor has done so far.
void release() noexcept {
  for (Saved& saved : g_saved) {
    if (saved.caught) ::sigaction(saved.number, &saved.previous, nullptr);
    saved.caught = false;
  }
  const int write = g_wakeWrite.exchange(-1);
  if (write >= 0) ::close(write);
  if (g_wakeRead >= 0) ::close(g_wakeRead);
  g_wakeRead = -1;
  g_recorded.store(0);
}

void catchSignals(std::initializer_list<StopSignal> which) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) fail("pipe");
  g_wakeRead = fds[0];
  g_wakeWrite.store(fds[1]);
  g_recorded.store(0);
  for (Saved& saved : g_saved) {
    bool wanted = false;
    for (const StopSignal s : which) wanted = wanted || numberOf(s) == saved.number;
    if (!wanted) continue;
    struct sigaction current {};
    if (::sigaction(saved.number, nullptr, &current) != 0) fail("sigaction");
    if (current.sa_handler == SIG_IGN) continue;  // whoever started us wants it ignored
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    // Reads and writes go on after the handler: the program stops at a safe point.
    action.sa_flags = SA_RESTART;
    if (::sigaction(saved.number, &action, &saved.previous) != 0) fail("sigaction");
    saved.caught = true;
  }
}

}  // namespace

StopSignals::StopSignals(std::initializer_list<StopSignal> which) {
  if (g_active) throw Error("Cannot watch for stop signals twice");
  try {
    catchSignals(which);
  } catch (...) {
    release();
    throw;
  }
  g_active = true;
}

StopSignals::~StopSignals() {
  release();
  g_active = false;
}

int StopSignals::notifier() const { return g_wakeRead; }

StopSignal stopSignal() {
  switch (g_recorded.load()) {
    case SIGINT:
      return StopSignal::Interrupt;
    case SIGTERM:
      return StopSignal::Terminate;
    case SIGHUP:
      return StopSignal::HangUp;
    default:
      return StopSignal::None;
  }
}

int exitStatusFor(StopSignal signal) {
  const int number = numberOf(signal);
  return number == 0 ? 0 : 128 + number;
}

const char* signalName(StopSignal signal) {
  switch (signal) {
    case StopSignal::Interrupt:
      return "SIGINT";
    case StopSignal::Terminate:
      return "SIGTERM";
    case StopSignal::HangUp:
      return "SIGHUP";
    case StopSignal::None:
      break;
  }
  return "";
}

}  // namespace platform
