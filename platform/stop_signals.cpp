// What StopSignals is on every system, over the system's own handler and wake
// (stop_signals_system.h).
#include "platform/stop_signals.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/stop_signals_system.h"

namespace platform {

namespace {

using stop_signals::Wake;

// What the handler may touch, from a signal or from a thread of the system's own:
// lock-free atomics, and the wake they point to, which lives (owned through
// g_wake) while a StopSignals object does.
std::atomic<int> g_recorded{0};
std::atomic<Wake*> g_wake{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<Wake*>::is_always_lock_free);

bool g_active = false;

// Undoes whatever the constructor has done so far.
void release() noexcept {
  stop_signals::restoreHandlers();
  delete g_wake.exchange(nullptr);
  g_recorded.store(0);
}

}  // namespace

void stop_signals::recordStopSignal(StopSignal signal) noexcept {
  int expected = 0;
  if (g_recorded.compare_exchange_strong(expected, static_cast<int>(signal))) {
    if (const Wake* wake = g_wake.load(); wake != nullptr) wake->set();
  }
}

// A thread that waits for the handler's wake, and for a wake of its own that the
// destructor sets when the wait is to end.
class StopSignals::Watcher {
 public:
  Watcher(const Wake& signalWake, std::function<void(StopSignal)> callback) {
    try {
      m_thread = std::thread([this, &signalWake, callback = std::move(callback)] {
        // The quit wake wins when both are set.
        if (Wake::waitForEither(m_quit, signalWake) != 1) return;
        if (const StopSignal signal = stopSignal(); signal != StopSignal::None) callback(signal);
      });
    } catch (const std::system_error& error) {
      throw Error(std::string("Cannot watch for stop signals. thread: ") + error.what());
    }
  }

  ~Watcher() {
    m_quit.set();
    m_thread.join();
  }

  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  Wake m_quit;
  std::thread m_thread;
};

StopSignals::StopSignals(std::initializer_list<StopSignal> which) {
  if (g_active) throw Error("Cannot watch for stop signals twice");
  try {
    g_recorded.store(0);
    g_wake.store(new Wake());
    stop_signals::installHandlers(which);
  } catch (...) {
    release();
    throw;
  }
  g_active = true;
}

StopSignals::~StopSignals() {
  m_watcher.reset();  // before the wake it waits on goes
  release();
  g_active = false;
}

void StopSignals::onSignal(std::function<void(StopSignal)> callback) {
  if (m_watcher) throw std::logic_error("StopSignals::onSignal: a callback is set already");
  m_watcher = std::make_unique<Watcher>(*g_wake.load(), std::move(callback));
}

StopSignal stopSignal() {
  const int recorded = g_recorded.load();
  if (recorded < 0 || recorded > static_cast<int>(StopSignal::HangUp)) return StopSignal::None;
  return static_cast<StopSignal>(recorded);
}

// The numbers a POSIX shell shows for these signals (128 + SIGINT, SIGTERM,
// SIGHUP), on every system: scripts that run the program read one set of statuses.
int exitStatusFor(StopSignal signal) {
  switch (signal) {
    case StopSignal::Interrupt:
      return 130;
    case StopSignal::Terminate:
      return 143;
    case StopSignal::HangUp:
      return 129;
    case StopSignal::None:
      break;
  }
  return 0;
}

}  // namespace platform
