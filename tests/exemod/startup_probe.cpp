// A tiny stand-in for the program: it installs trivial hooks, runs the start-up
// step as the program does and records what happened, so that tests can run the
// step in real processes. Environment:
//   DEZEVIRA_PROBE_RECORD         file that gets one line per event (appended)
//   DEZEVIRA_PROBE_LINGER_MS      stay alive this long after start-up
//   DEZEVIRA_PROBE_WAIT_LIMIT_MS  how long a deletion is retried
//   DEZEVIRA_PROBE_LINGER_AFTER_SHUTDOWN_MS
//                                 stay alive this long after the module's
//                                 shut-down (its own file no longer locked)
// A record line is tab-separated key=value items: event (start or exit), self
// (the program file), cwd, quit (0 or 1), status, error, then arg=... per argument.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "exemod/exe_mod.h"
#include "exemod/startup.h"
#include "exemod/startup_steps.h"
#include "platform/error.h"
#include "platform/path.h"

namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

void record(const std::string& line) {
  const std::string path = variable("DEZEVIRA_PROBE_RECORD");
  if (path.empty()) return;
  // One write of a short line to a file opened for appending: lines of several
  // processes never mix.
  std::ofstream out(path, std::ios::app | std::ios::binary);
  out << line << '\n';
}

}  // namespace

int main(int argc, char** argv) {
  bool quitRequested = false;
  exemod::setQuitRequest([&] { quitRequested = true; });
  exemod::setMessageHandler([](std::uint32_t maxWaitMs) {
    std::this_thread::sleep_for(std::chrono::milliseconds(maxWaitMs));
  });
  const std::string limit = variable("DEZEVIRA_PROBE_WAIT_LIMIT_MS");
  if (!limit.empty()) exemod::setDeleteWaitLimitMs(static_cast<std::uint32_t>(std::stoul(limit)));

  int status = 0;
  std::string error;
  try {
    exemod::ExeModStartup();
  } catch (const platform::Error& failure) {
    error = failure.what();
    std::fprintf(stderr, "%s\n", error.c_str());
    status = 1;
  }

  std::string line = "event=start\tself=" + exemod::programFile() +
                     "\tcwd=" + platform::currentDirectory() +
                     "\tquit=" + (quitRequested ? "1" : "0") + "\tstatus=" + std::to_string(status) +
                     "\terror=" + error;
  for (int i = 1; i < argc; ++i) line += std::string("\targ=") + argv[i];
  record(line);

  const std::string linger = variable("DEZEVIRA_PROBE_LINGER_MS");
  if (status == 0 && !linger.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(linger)));
  }
  record("event=exit\tself=" + exemod::programFile());
  exemod::ExeModShutdown();
  const std::string afterShutdown = variable("DEZEVIRA_PROBE_LINGER_AFTER_SHUTDOWN_MS");
  if (!afterShutdown.empty()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(std::stoul(afterShutdown)));
  }
  return status;
}
