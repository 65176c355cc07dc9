#pragma once

#include <cstdio>
#include <string>

#include "splitset/host.h"

namespace cli {

// Runs splitting and joining on a terminal: information on stdout, errors on stderr,
// and a progress bar on stderr when stderr is a terminal.
class ConsoleHost final : public splitset::Host {
 public:
  ConsoleHost(std::FILE* out, std::FILE* err, bool showProgress);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void errorMessage(const std::string& text) override;
  void infoMessage(const std::string& text) override;
  int progress() const override { return m_position; }
  void setProgress(int position) override;
  void repaintProgress() override;
  void clearFileName() override {}

  // True once an information message (the operation's success) has been shown and
  // no error has been reported.
  bool succeeded() const { return m_informed && !m_failed; }
  // Reports an error that escaped the operation, with the general report's text.
  void reportEscapedError(const std::string& message);

 private:
  void eraseBar();

  std::FILE* m_out;
  std::FILE* m_err;
  bool m_showProgress;
  bool m_barShown = false;
  int m_position = 0;
  bool m_informed = false;
  bool m_failed = false;
};

}  // namespace cli
