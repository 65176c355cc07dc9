#include "platform/stop_signals.h"

namespace platform {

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
