#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The program's first own start-up step and the hooks it needs from the
// application. Qt-free: the application injects message handling and the quit
// request.
namespace exemod {

// Handles the pending window messages, blocking for at most maxWaitMs milliseconds
// while there are none. Installed by the application before ExeModStartup.
void setMessageHandler(std::function<void(std::uint32_t maxWaitMs)> handler);

// Asks the application to end once its message loop starts. Installed by the
// application before ExeModStartup.
void setQuitRequest(std::function<void()> request);

// Runs once per process (a second call does nothing): current directory,
// relocation from read-only media, the clean-up after a self-replacement and the
// self-replacement itself. Raises platform::Error when start-up must end (a file
// that could not be written or read, a deletion that never succeeded); the text
// says what went wrong.
void ExeModStartup();

// True when ExeModStartup takes the first of arguments (the command-line arguments
// without the program name) for itself: the clean-up word "deltemp", or, when
// this program file is a replacement copy ("temp0a0.exe"), whatever comes first,
// the path of the program to replace.
bool startupTakesFirstArgument(const std::vector<std::string>& arguments);

// Releases what the module holds (the program image, the lock on our own file).
void ExeModShutdown();

}  // namespace exemod
