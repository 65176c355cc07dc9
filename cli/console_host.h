#pragma once

#include <cstdio>
#include <string>

#include "splitset/host.h"

namespace cli {

// Runs splitting and joining on a terminal: information on stdout, errors on stderr
// as "dezevira-cli: <message>", and a progress bar on stderr when showProgress is set
// (stderr is a terminal). Without showInformation (--quiet) information messages
// still count as the operation's success but are not printed.
class ConsoleHost final : public splitset::Host {
 public:
  ConsoleHost(std::FILE* out, std::FILE* err, bool showProgress, bool showInformation = true);
  ~ConsoleHost() override;
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void errorMessage(const std::string& text) override;
  // Prints "<text> (<path>: <reason>)", the reason being the system's reason taken out
  // of a platform error text about path, or cause itself; "(<path>)" without a cause.
  void fileErrorMessage(const std::string& text, const std::string& path,
                        const std::string& cause) override;
  void infoMessage(const std::string& text) override;
  // Prints a line of an operation's result on stdout, also when quiet.
  void resultLine(const std::string& text);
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
  bool m_showInformation;
  bool m_barShown = false;
  int m_position = 0;
  bool m_informed = false;
  bool m_failed = false;
};

}  // namespace cli
