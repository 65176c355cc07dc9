#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "cli/standard_output.h"
#include "splitset/host.h"

namespace cli {

// Runs splitting, joining and verifying on a terminal: information on out (standard
// output, which remembers a write that failed), errors on err as "dezevira-cli:
// <message>", each with its control bytes as visible escapes (a name from a main
// file may hold any byte), and, when err is a terminal, a progress bar there: the
// share of bytes done, the rate and the time left, redrawn at most ten times a
// second and cleared before any message and at the end. The operation stops at its
// next safe point once SIGINT, SIGTERM or SIGHUP has arrived (while
// platform::StopSignals catches them).
class ConsoleHost final : public splitset::Host {
 public:
  // A clock in milliseconds; a test may pass its own.
  using Clock = std::function<std::int64_t()>;

  // Without showInformation (--quiet) information messages still count as the
  // operation's success but are not printed.
  ConsoleHost(OutputStream& out, std::FILE* err, bool showProgress,
              bool showInformation = true, Clock clock = {});
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void errorMessage(const std::string& text) override;
  // Prints "<text> (<path>: <reason>)", the reason being the system's reason taken out
  // of a platform error text about path, or cause itself; "(<path>)" without a cause.
  void fileErrorMessage(const std::string& text, const std::string& path,
                        const std::string& cause) override;
  void infoMessage(const std::string& text) override;
  // Prints a line of an operation's result on out, also when quiet.
  void resultLine(const std::string& text);
  int progress() const override { return m_position; }
  void setProgress(int position) override;
  void repaintProgress() override {}
  void clearFileName() override {}
  void bytesDone(std::int64_t done, std::int64_t total) override;
  bool stopRequested() const override;
  bool showsProgress() const override { return m_showProgress; }

  // True once an information message (the operation's success) has been shown and
  // no error has been reported. Whether out took the message is out's to tell.
  bool succeeded() const { return m_informed && !m_failed; }
  // Reports an error that escaped the operation, with the general report's text.
  void reportEscapedError(const std::string& message);

 private:
  void eraseBar();
  void printLine(const std::string& text);

  OutputStream& m_out;
  std::FILE* m_err;
  bool m_showProgress;
  bool m_showInformation;
  Clock m_clock;
  std::int64_t m_start;
  std::int64_t m_lastDraw = 0;
  std::size_t m_drawnWidth = 0;  // 0 while no bar is on the screen
  int m_position = 0;
  bool m_informed = false;
  bool m_failed = false;
};

// "[#####     ]  50%  12.5 MiB/s  0:07 left": the bar's text for done of total
// bytes after elapsedMs. The rate and time left are left out until they can be told.
std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t elapsedMs);

}  // namespace cli
