#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "frontend/standard_output.h"
#include "splitset/host.h"

namespace cli {

// Watches splitting, joining and verifying on a terminal and tells their outcome:
// information on out (standard output, which remembers a write that failed), errors
// on err as "dezevira-cli: <message>", each with its control bytes as visible
// escapes (a name from a main file may hold any byte), and, when err is a terminal,
// a progress bar there: the
// share of bytes done, the rate and the time left, redrawn at most ten times a
// second and cleared before any message and at the end. The operation stops at its
// next safe point once SIGINT, SIGTERM or SIGHUP has arrived (while
// platform::StopSignals catches them).
class ConsoleHost final : public splitset::Host {
 public:
  // A clock in milliseconds; a test may pass its own.
  using Clock = std::function<std::int64_t()>;

  // Without showInformation (--quiet) information messages are not printed.
  ConsoleHost(frontend::OutputStream& out, std::FILE* err, bool showProgress,
              bool showInformation = true, Clock clock = {});
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  // Prints "dezevira-cli: <text>" on err.
  void errorMessage(const std::string& text);
  // Prints "dezevira-cli: <text> (<path>: <reason>)", or "(<path>)" without a reason.
  void fileErrorMessage(const std::string& text, const std::string& path, const std::string& reason);
  // Prints text on out, unless quiet.
  void infoMessage(const std::string& text);
  // Prints a line of an operation's result on out, also when quiet.
  void resultLine(const std::string& text);

  void bytesDone(std::int64_t done, std::int64_t total) override;
  bool stopRequested() const override;
  bool showsProgress() const override { return m_showProgress; }

 private:
  void eraseBar();
  void printLine(const std::string& text);

  frontend::OutputStream& m_out;
  std::FILE* m_err;
  bool m_showProgress;
  bool m_showInformation;
  Clock m_clock;
  std::int64_t m_start;
  std::int64_t m_lastDraw = 0;
  std::size_t m_drawnWidth = 0;  // 0 while no bar is on the screen
};

// "[#####     ]  50%  12.5 MiB/s  0:07 left": the bar's text for done of total
// bytes after elapsedMs. The rate and time left are left out until they can be told.
std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t elapsedMs);

}  // namespace cli
