#pragma once

#include <functional>
#include <initializer_list>
#include <memory>

// SIGINT, SIGTERM and SIGHUP as requests to stop: while a StopSignals object lives,
// they no longer end the process on the spot. The first one that arrives is
// recorded; the program looks at it at its next safe point, and may also be told
// of it as it comes.
//
// On Windows they are the console's control events, caught with
// SetConsoleCtrlHandler: Ctrl+C and Ctrl+Break are Interrupt, the console window
// closing is HangUp, logging off and shutting down are Terminate. For the last
// three the system ends the process once the handler returns, or after a few
// seconds: the handler does not return, so that the program has those seconds to
// reach its next safe point and clean up.
namespace platform {

enum class StopSignal {
  None = 0,
  Interrupt,  // SIGINT: Ctrl+C on the terminal
  Terminate,  // SIGTERM: kill, a desktop logging out, a service manager
  HangUp,     // SIGHUP: the terminal closed, an ssh session dropped
};

class StopSignals {
 public:
  // Catches the given signals from now on. A signal that the process inherited as
  // ignored (a background job of a script, SIGHUP under nohup) stays ignored. Only
  // one object may exist at a time. Raises platform::Error when the signals cannot
  // be set up.
  explicit StopSignals(std::initializer_list<StopSignal> which);
  // Ends the watch of onSignal, waiting for its thread; then restores what the
  // signals did before and forgets a recorded one.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // Calls callback once, with the recorded signal, as soon as there is one (at
  // once when one came already), on a thread that this object owns and ends in its
  // destructor: the callback hands the news to where it is acted on. It is not
  // called when no signal comes, nor once the object's destruction has begun; it
  // must not destroy the object. One callback per object: a second call raises
  // std::logic_error. Raises platform::Error when the thread cannot be started.
  void onSignal(std::function<void(StopSignal)> callback);

 private:
  class Watcher;
  std::unique_ptr<Watcher> m_watcher;
};

// The first stop signal recorded since the StopSignals object was made, or None
// (also when there is none). Safe to call from anywhere, at any time.
StopSignal stopSignal();

// The exit status that tells a caller the process ended on that signal: 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP (128 plus the signal's number), 0 for
// None. The same numbers on Windows, where a console program stopped by Ctrl+C
// has no status of its own to keep (the system's STATUS_CONTROL_C_EXIT is what an
// unhandled Ctrl+C gives, not a program's report).
int exitStatusFor(StopSignal signal);

}  // namespace platform
