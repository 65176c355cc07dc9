// Windows part of the stop signals: the console's control events, and an event as
// the wake.
#include <windows.h>

#include <atomic>
#include <string>

#include "platform/error.h"
#include "platform/stop_signals_system.h"
#include "platform/stop_signals_win.h"
#include "platform/text_win.h"

namespace platform::stop_signals {

namespace {

// What the handler, which the system runs on a thread of its own, may touch.
// Set once the handler waits for the process to end; see restoreHandlers().
std::atomic<bool> g_handlerWaits{false};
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

Wake::Wake() {
  m_event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (m_event == nullptr) fail("CreateEvent");
}

Wake::~Wake() { ::CloseHandle(m_event); }

void Wake::set() const noexcept { ::SetEvent(m_event); }

int Wake::waitForEither(const Wake& first, const Wake& second) {
  // WaitForMultipleObjects reports the first of the two when both are set.
  const HANDLE events[2] = {first.m_event, second.m_event};
  for (;;) {
    const DWORD result = ::WaitForMultipleObjects(2, events, FALSE, INFINITE);
    if (result == WAIT_OBJECT_0) return 0;
    if (result == WAIT_OBJECT_0 + 1) return 1;
    ::Sleep(10);  // a failed wait (a want of resources) passes
  }
}

void installHandlers(std::initializer_list<StopSignal> which) {
  for (const StopSignal s : which) {
    if (s != StopSignal::None) g_wanted[static_cast<int>(s)].store(true);
  }
  // A process started with Ctrl+C ignored (its starter asked for that) keeps it so:
  // the system does not call handlers for an ignored Ctrl+C.
  if (::SetConsoleCtrlHandler(win::onControlEvent, TRUE) == 0) fail("SetConsoleCtrlHandler");
  g_installed = true;
}

void restoreHandlers() noexcept {
  // The system holds its list of handlers locked while it runs one: with a handler
  // that waits for the end, taking ours off the list would wait for ever. It stays
  // on, and passes every event on (nothing is wanted any more).
  if (g_installed && !g_handlerWaits.load()) ::SetConsoleCtrlHandler(win::onControlEvent, FALSE);
  g_installed = false;
  for (std::atomic<bool>& wanted : g_wanted) wanted.store(false);
}

}  // namespace platform::stop_signals

namespace platform {

BOOL WINAPI win::onControlEvent(DWORD event) {
  const StopSignal signal = stop_signals::signalOf(event);
  if (signal == StopSignal::None || !stop_signals::g_wanted[static_cast<int>(signal)].load()) {
    return FALSE;  // the next handler's
  }
  stop_signals::recordStopSignal(signal);
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  // The console is going away, or the session: the process ends as soon as this
  // handler returns. Returning never gives the program the time the system grants
  // (some seconds) to stop at its next safe point and clean up; its own exit ends
  // this thread.
  stop_signals::g_handlerWaits.store(true);
  ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace platform
