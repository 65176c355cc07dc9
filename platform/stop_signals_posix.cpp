#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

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

// A thread that waits on the pipe that the handler writes to, and on a second
// pipe of its own that the destructor writes to when the wait is to end.
class StopSignals::Watcher {
 public:
  Watcher(int signalPipe, std::function<void(StopSignal)> callback) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    m_quitRead = fds[0];
    m_quitWrite = fds[1];
    try {
      m_thread = std::thread([this, signalPipe, callback = std::move(callback)] {
        if (const StopSignal signal = waitForSignal(signalPipe); signal != StopSignal::None) {
          callback(signal);
        }
      });
    } catch (const std::system_error& error) {
      closeQuitPipe();
      throw Error(std::string("Cannot watch for stop signals. thread: ") + error.what());
    }
  }

  ~Watcher() {
    const char byte = 1;
    while (::write(m_quitWrite, &byte, 1) < 0 && errno == EINTR) {
    }
    m_thread.join();
    closeQuitPipe();
  }

  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  // The recorded signal once the signal pipe is readable; None once the quit pipe
  // is, which wins when both are.
  StopSignal waitForSignal(int signalPipe) const {
    pollfd fds[2] = {{m_quitRead, POLLIN, 0}, {signalPipe, POLLIN, 0}};
    for (;;) {
      if (::poll(fds, 2, -1) < 0) {
        // A signal that came to this thread ends the wait with EINTR, and its byte
        // is there for the next one; a want of memory passes.
        if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (fds[0].revents != 0) return StopSignal::None;
      if (fds[1].revents != 0) return stopSignal();
    }
  }

  void closeQuitPipe() noexcept {
    ::close(m_quitRead);
    ::close(m_quitWrite);
  }

  int m_quitRead = -1;
  int m_quitWrite = -1;
  std::thread m_thread;
};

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
  m_watcher.reset();  // before the pipe it waits on is closed
  release();
  g_active = false;
}

void StopSignals::onSignal(std::function<void(StopSignal)> callback) {
  if (m_watcher) throw std::logic_error("StopSignals::onSignal: a callback is set already");
  m_watcher = std::make_unique<Watcher>(g_wakeRead, std::move(callback));
}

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

}  // namespace platform
