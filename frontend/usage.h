#pragma once

#include <cstdio>
#include <string>

#include "platform/terminal.h"

// What both programs, dezevira and dezevira-cli, share at their entry: the exit
// codes and how a command line that cannot be used is reported.
namespace frontend {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// Prints "<who>: <message>" and a line pointing to "<helpCommand> --help" to
// stderr; returns kExitUsage. The message may quote the user's words: their
// control bytes are shown as escapes.
inline int usageError(const char* who, const std::string& message, const char* helpCommand) {
  // A failure here has nowhere to be told.
  (void)platform::writeText(stderr, std::string(who) + ": " + platform::visibleText(message) + "\nTry '" +
                                        helpCommand + " --help' for more information.\n");
  return kExitUsage;
}

}  // namespace frontend
