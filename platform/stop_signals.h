#pragma once

#include <initializer_list>

// SIGINT, SIGTERM and SIGHUP as requests to stop: while a StopSignals object lives,
// they no longer end the process on the spot. The first one that arrives is
// recorded; the program looks at it at its next safe point, and an event loop can
// wait for it on a descriptor.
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
  // Restores what the signals did before and forgets a recorded one.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // A descriptor that becomes readable once a signal has been recorded; for an
  // event loop's notifier. The object owns it.
  int notifier() const;
};

// The first stop signal recorded since the StopSignals object was made, or None
// (also when there is none). Safe to call from anywhere, at any time.
StopSignal stopSignal();

// The exit status that tells a caller the process ended on that signal: 130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP (128 plus the signal's number), 0 for
// None.
int exitStatusFor(StopSignal signal);

// The signal's usual name ("SIGINT", "SIGTERM", "SIGHUP"), "" for None.
const char* signalName(StopSignal signal);

}  // namespace platform
