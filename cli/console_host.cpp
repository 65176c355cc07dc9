#include "cli/console_host.h"

#include <algorithm>

#include "platform/error.h"

namespace cli {

namespace {
constexpr int kBarWidth = 40;
}

ConsoleHost::ConsoleHost(std::FILE* out, std::FILE* err, bool showProgress)
    : m_out(out), m_err(err), m_showProgress(showProgress) {}

ConsoleHost::~ConsoleHost() { eraseBar(); }

void ConsoleHost::eraseBar() {
  if (!m_barShown) return;
  std::fprintf(m_err, "\r%*s\r", kBarWidth + 8, "");
  std::fflush(m_err);
  m_barShown = false;
}

void ConsoleHost::errorMessage(const std::string& text) {
  eraseBar();
  m_failed = true;
  std::fprintf(m_err, "%s\n", text.c_str());
  std::fflush(m_err);
}

void ConsoleHost::infoMessage(const std::string& text) {
  eraseBar();
  m_informed = true;
  std::fprintf(m_out, "%s\n", text.c_str());
  std::fflush(m_out);
}

void ConsoleHost::reportEscapedError(const std::string& message) {
  errorMessage(platform::errorReportText(message));
}

void ConsoleHost::setProgress(int position) { m_position = std::clamp(position, 0, 100); }

void ConsoleHost::repaintProgress() {
  if (!m_showProgress) return;
  const int filled = m_position * kBarWidth / 100;
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
  std::fprintf(m_err, "\r[%s] %3d%%", bar.c_str(), m_position);
  std::fflush(m_err);
  m_barShown = true;
}

}  // namespace cli
