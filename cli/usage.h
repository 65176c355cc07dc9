#pragma once

#include <cstdio>
#include <string>

// What every command of dezevira-cli shares: its exit codes and how it reports a
// command line it cannot use.
namespace cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;

// Prints "<who>: <message>" and then usage to stderr; returns kExitUsage.
inline int usageError(const char* who, const std::string& message, const char* usage) {
  std::fprintf(stderr, "%s: %s\n%s", who, message.c_str(), usage);
  return kExitUsage;
}

}  // namespace cli
