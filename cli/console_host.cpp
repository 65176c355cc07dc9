#include "cli/console_host.h"

#include <algorithm>
#include <string_view>

#include "platform/error.h"
#include "platform/path.h"

namespace cli {

namespace {

constexpr int kBarWidth = 40;

// The system's reason in a platform error text about path, e.g. "No such file or
// directory" out of
//   Cannot open file "<path in full>". No such file or directory
// Any other text is returned whole.
std::string reasonAbout(const std::string& path, const std::string& cause) {
  constexpr std::string_view kCannot = "Cannot ";
  if (cause.compare(0, kCannot.size(), kCannot) != 0) return cause;
  const std::size_t verbEnd = cause.find(' ', kCannot.size());
  const std::string naming = " file \"" + platform::fullPath(path) + "\". ";
  if (verbEnd == std::string::npos || cause.compare(verbEnd, naming.size(), naming) != 0) {
    return cause;
  }
  return cause.substr(verbEnd + naming.size());
}

}  // namespace

ConsoleHost::ConsoleHost(std::FILE* out, std::FILE* err, bool showProgress, bool showInformation)
    : m_out(out), m_err(err), m_showProgress(showProgress), m_showInformation(showInformation) {}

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
  std::fprintf(m_err, "dezevira-cli: %s\n", text.c_str());
  std::fflush(m_err);
}

void ConsoleHost::fileErrorMessage(const std::string& text, const std::string& path,
                                   const std::string& cause) {
  const std::string reason = reasonAbout(path, cause);
  errorMessage(text + " (" + path + (reason.empty() ? "" : ": " + reason) + ")");
}

void ConsoleHost::infoMessage(const std::string& text) {
  eraseBar();
  m_informed = true;
  if (!m_showInformation) return;
  std::fprintf(m_out, "%s\n", text.c_str());
  std::fflush(m_out);
}

void ConsoleHost::resultLine(const std::string& text) {
  eraseBar();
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
