#pragma once

#include <initializer_list>

#include "platform/stop_signals.h"

// Inside the layer only: what each system's part of StopSignals (stop_signals_posix.cpp,
// stop_signals_win.cpp) gives the body that all systems share (stop_signals.cpp), and
// what that body gives the system's handler.
namespace platform::stop_signals {

// A flag that one thread, or a signal handler, sets and another thread waits for:
// on POSIX systems a pipe, on Windows an event. Once set it stays set.
class Wake {
 public:
  // Raises platform::Error ("Cannot watch for stop signals. ...") when the system
  // has none to give.
  Wake();
  ~Wake();
  Wake(const Wake&) = delete;
  Wake& operator=(const Wake&) = delete;

  // Sets the flag. Safe in a signal handler and on any thread.
  void set() const noexcept;

  // Waits until first or second is set: 0 for first, 1 for second; first when both
  // are.
  static int waitForEither(const Wake& first, const Wake& second);

 private:
#ifdef _WIN32
  void* m_event = nullptr;
#else
  int m_read = -1;
  int m_write = -1;
#endif
};

// The system's part: makes the signals in which reach recordStopSignal from now on,
// except one that the process inherited as ignored. Raises platform::Error;
// whatever it did by then is undone by restoreHandlers().
void installHandlers(std::initializer_list<StopSignal> which);

// Gives the signals back what they did before installHandlers. Never raises.
void restoreHandlers() noexcept;

// The shared part, for the system's handler: records signal when it is the first
// one, and then sets the wake that StopSignals waits on. Safe in a signal handler.
void recordStopSignal(StopSignal signal) noexcept;

}  // namespace platform::stop_signals
