// Windows implementation of the stop signals: the console's control events.
#include <windows.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/error.h"
#include "platform/stop_signals.h"
#include "platform/stop_signals_win.h"
#include "platform/text_win.h"

namespace platform {

namespace {

// What the handler, which the system runs on a thread of its own, may touch: a
// lock-free atomic and an event.
std::atomic<int> g_recorded{0};
std::atomic<HANDLE> g_wake{nullptr};
// Set once the handler waits for the process to end; see release().
std::atomic<bool> g_handlerWaits{false};
bool g_active = false;
bool g_installed = false;
std::atomic<bool> g_wanted[4] = {};  // by StopSignal

StopSignal signalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return StopSignal::Interrupt;
    case CTRL_CLOSE_EVENT:
      return StopSignal::HangUp;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return StopSignal::Terminate;
    default:
      return StopSignal::None;
  }
}

[[noreturn]] void fail(const char* what) {
  throw Error(std::string("Cannot watch for stop signals. ") + what + ": " + win::errorText(::GetLastError()));
}

}  // namespace

BOOL WINAPI win::onControlEvent(DWORD event) {
  const StopSignal signal = signalOf(event);
  if (signal == StopSignal::None || !g_wanted[static_cast<int>(signal)].load()) return FALSE;  // the next handler's
  int expected = 0;
  if (g_recorded.compare_exchange_strong(expected, static_cast<int>(signal))) {
    if (const HANDLE wake = g_wake.load(); wake != nullptr) ::SetEvent(wake);
  }
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console is going away, or the session: the process ends as soon as this
  // handler returns. Returning never gives the program the time the system grants
  // (some seconds) to stop at its next safe point and clean up; its own exit ends
  // this thread.
  g_handlerWaits.store(true);
  ::Sleep(INFINITE);
  return TRUE;
}

namespace {

// Undoes whatever the constructor has done so far.
void release() noexcept {
  // The system holds its list of handlers locked while it runs one: with a handler
  // that waits for the end, taking ours off the list would wait for ever. It stays
  // on, and passes every event on (nothing is wanted any more).
  if (g_installed && !g_handlerWaits.load()) ::SetConsoleCtrlHandler(win::onControlEvent, FALSE);
  g_installed = false;
  if (const HANDLE wake = g_wake.exchange(nullptr); wake != nullptr) ::CloseHandle(wake);
  for (std::atomic<bool>& wanted : g_wanted) wanted.store(false);
  g_recorded.store(0);
}

void catchSignals(std::initializer_list<StopSignal> which) {
  const HANDLE wake = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake == nullptr) fail("CreateEvent");
  g_wake.store(wake);
  g_recorded.store(0);
  for (const StopSignal s : which) {
    if (s != StopSignal::None) g_wanted[static_cast<int>(s)].store(true);
  }
  // A process started with Ctrl+C ignored (its starter asked for that) keeps it so:
  // the system does not call handlers for an ignored Ctrl+C.
  if (::SetConsoleCtrlHandler(win::onControlEvent, TRUE) == 0) fail("SetConsoleCtrlHandler");
  g_installed = true;
}

}  // namespace

// A thread that waits for the handler's event, and for an event of its own that the
// destructor sets when the wait is to end.
class StopSignals::Watcher {
 public:
  Watcher(HANDLE signalEvent, std::function<void(StopSignal)> callback) {
    m_quit = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (m_quit == nullptr) fail("CreateEvent");
    try {
      m_thread = std::thread([this, signalEvent, callback = std::move(callback)] {
        if (const StopSignal signal = waitForSignal(signalEvent); signal != StopSignal::None) callback(signal);
      });
    } catch (const std::system_error& error) {
      ::CloseHandle(m_quit);
      throw Error(std::string("Cannot watch for stop signals. thread: ") + error.what());
    }
  }

  ~Watcher() {
    ::SetEvent(m_quit);
    m_thread.join();
    ::CloseHandle(m_quit);
  }

  Watcher(const Watcher&) = delete;
  Watcher& operator=(const Watcher&) = delete;

 private:
  // The recorded signal once the handler's event is set; None once the quit event
  // is, which wins when both are (WaitForMultipleObjects reports the first).
  StopSignal waitForSignal(HANDLE signalEvent) const {
    const HANDLE events[2] = {m_quit, signalEvent};
    for (;;) {
      const DWORD result = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
      if (result == WAIT_OBJECT_0) return StopSignal::None;
      if (result == WAIT_OBJECT_0 + 1) return stopSignal();
      ::Sleep(10);  // a failed wait (a want of resources) passes
    }
  }

  HANDLE m_quit = nullptr;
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
  m_watcher.reset();  // before the event it waits on is closed
  release();
  g_active = false;
}

void StopSignals::onSignal(std::function<void(StopSignal)> callback) {
  if (m_watcher) throw std::logic_error("StopSignals::onSignal: a callback is set already");
  m_watcher = std::make_unique<Watcher>(g_wake.load(), std::move(callback));
}

StopSignal stopSignal() {
  const int recorded = g_recorded.load();
  if (recorded < 0 || recorded > static_cast<int>(StopSignal::HangUp)) return StopSignal::None;
  return static_cast<StopSignal>(recorded);
}

}  // namespace platform
