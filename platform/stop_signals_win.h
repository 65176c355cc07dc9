#pragma once

#include <windows.h>

// Inside the Windows implementation (and its tests) only.
namespace platform::win {

// The console control handler that StopSignals installs, which the system calls
// on a thread of its own. TRUE when the event was taken as a stop signal. For a
// console that closes, a logoff or a shutdown it does not return (see
// stop_signals.h).
BOOL WINAPI onControlEvent(DWORD event);

}  // namespace platform::win
