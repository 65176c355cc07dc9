// POSIX part of the stop signals: SIGINT, SIGTERM and SIGHUP caught with
// sigaction, and a pipe as the wake.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <thread>

#include "platform/error.h"
#include "platform/stop_signals_system.h"

namespace platform::stop_signals {

namespace {

struct Saved {
  int number;
  StopSignal signal;
  bool caught;
  struct sigaction previous;
};
Saved g_saved[] = {{SIGINT, StopSignal::Interrupt, false, {}},
                   {SIGTERM, StopSignal::Terminate, false, {}},
                   {SIGHUP, StopSignal::HangUp, false, {}}};

void onStopSignal(int number) {
  const int savedErrno = errno;
  for (const Saved& saved : g_saved) {
    if (saved.number == number) recordStopSignal(saved.signal);
  }
  errno = savedErrno;
}

[[noreturn]] void fail(const char* what) {
  throw Error(std::string("Cannot watch for stop signals. ") + what + ": " + std::strerror(errno));
}

}  // namespace

Wake::Wake() {
  int fds[2];
  if (::pipe(fds) != 0) fail("pipe");
  m_read = fds[0];
  m_write = fds[1];
  // Not passed to the programs this one starts; a full pipe is readable already,
  // and a handler must never wait on it.
  for (const int fd : fds) {
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    ::fcntl(fd, F_SETFL, O_NONBLOCK);
  }
}

Wake::~Wake() {
  ::close(m_read);
  ::close(m_write);
}

void Wake::set() const noexcept {
  const char byte = 1;
  while (::write(m_write, &byte, 1) < 0 && errno == EINTR) {
  }
}

int Wake::waitForEither(const Wake& first, const Wake& second) {
  pollfd fds[2] = {{first.m_read, POLLIN, 0}, {second.m_read, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      // A signal that came to this thread ends the wait with EINTR, and its byte
      // is there for the next one; a want of memory passes.
      if (errno != EINTR) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (fds[0].revents != 0) return 0;
    if (fds[1].revents != 0) return 1;
  }
}

void installHandlers(std::initializer_list<StopSignal> which) {
  for (Saved& saved : g_saved) {
    bool wanted = false;
    for (const StopSignal s : which) wanted = wanted || s == saved.signal;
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

void restoreHandlers() noexcept {
  for (Saved& saved : g_saved) {
    if (saved.caught) ::sigaction(saved.number, &saved.previous, nullptr);
    saved.caught = false;
  }
}

}  // namespace platform::stop_signals
