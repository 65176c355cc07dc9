/*
 * Turns an operation's callbacks into terminal output: messages on one stream, and a progress bar
 * that overwrites itself on the error stream. Each byte count passes through bytesDone, which
 * limits the redraw rate, has progressLine build the text and records the drawn width. That width
 * is the shared state: eraseBar blanks that many columns and sets it to 0, and every printing
 * method calls it first so that text never lands on a half-drawn bar.
 */
#include "cli/console_host.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "platform/error.h"
#include "platform/stop_signals.h"
#include "platform/terminal.h"
#include "splitset/progress.h"

namespace cli {

namespace {

constexpr int kBarWidth = 30;
constexpr std::int64_t kRedrawMs = 100;  // at most ten times a second

std::int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// 1023 B/s, 12.5 KiB/s, 340.0 MiB/s, 1.2 GiB/s.
std::string rateText(double bytesPerSecond) {
  static constexpr const char* kUnits[] = {"B/s", "KiB/s", "MiB/s", "GiB/s", "TiB/s"};
  std::size_t unit = 0;
  // Stops at the last unit, so 2048 TiB/s stays "2048.0 TiB/s" instead of indexing past the table;
  // 12800 becomes 12.5 KiB/s after one step.
  while (bytesPerSecond >= 1024 && unit + 1 < std::size(kUnits)) {
    bytesPerSecond /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytesPerSecond, kUnits[unit]);
  return text;
}

// A count of seconds as a clock shows it: 0:07, 12:34, 1:02:03 (rounded up: "0:00
// left" only at the end).
std::string clockText(std::int64_t seconds) {
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

}  // namespace

std::string progressLine(std::int64_t done, std::int64_t total, std::int64_t elapsedMs) {
  const int percent = splitset::bytePercent(done, total);
  // Integer division rounds down: 50% fills 15 cells and 99% fills 29, so the bar is full only at
  // 100%. The percentage must stay within 0 to 100, or a negative length would become a huge
  // size_t.
  const int filled = percent * kBarWidth / 100;
  std::string line = "[";
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(kBarWidth - filled), ' ');
  char share[16];
  std::snprintf(share, sizeof share, "] %3d%%", percent);
  line += share;
  if (elapsedMs > 0 && done > 0) {
    const double rate = static_cast<double>(done) * 1000.0 / static_cast<double>(elapsedMs);
    line += "  " + rateText(rate);
    const std::int64_t left = std::max<std::int64_t>(total - done, 0);
    // Adding 0.999 before truncating rounds up: 1500 bytes left at 1000 B/s gives 2.499, shown as
    // 0:02, while 0 left stays 0:00.
    const auto seconds = static_cast<std::int64_t>(static_cast<double>(left) / rate + 0.999);
    line += "  " + clockText(seconds) + " left";
  }
  return line;
}

// m_start is read through m_clock, so m_clock must stay declared before it in the class.
ConsoleHost::ConsoleHost(frontend::OutputStream& out, std::FILE* err, bool showProgress,
                         bool showInformation, Clock clock)
    : m_out(out),
      m_err(err),
      m_showProgress(showProgress),
      m_showInformation(showInformation),
      m_clock(clock ? std::move(clock) : Clock(steadyMs)),
      m_start(m_clock()) {}

ConsoleHost::~ConsoleHost() { eraseBar(); }

void ConsoleHost::eraseBar() {
  if (m_drawnWidth == 0) return;
  std::fprintf(m_err, "\r%*s\r", static_cast<int>(m_drawnWidth), "");
  std::fflush(m_err);
  m_drawnWidth = 0;
}

void ConsoleHost::errorMessage(const std::string& text) {
  eraseBar();
  // A failure here has nowhere to be told.
  (void)platform::writeText(m_err, "dezevira-cli: " + platform::visibleText(text) + "\n");
  std::fflush(m_err);
}

void ConsoleHost::fileErrorMessage(const std::string& text, const std::string& path,
                                   const std::string& reason) {
  errorMessage(text + " (" + path + (reason.empty() ? "" : ": " + reason) + ")");
}

void ConsoleHost::infoMessage(const std::string& text) {
  if (!m_showInformation) return;
  eraseBar();
  printLine(text);
}

void ConsoleHost::resultLine(const std::string& text) {
  eraseBar();
  printLine(text);
}

void ConsoleHost::printLine(const std::string& text) {
  m_out.write(platform::visibleText(text) + "\n");
  // Flushed per line so that it appears before anything written to m_err later.
  m_out.flush();
}

void ConsoleHost::bytesDone(std::int64_t done, std::int64_t total) {
  if (!m_showProgress) return;
  const std::int64_t now = m_clock();
  // With no bar on screen the interval is ignored, so a bar erased for a message returns at the
  // next call.
  if (m_drawnWidth != 0 && now - m_lastDraw < kRedrawMs) return;
  m_lastDraw = now;
  const std::string line = progressLine(done, total, now - m_start);
  // Blanks over what a longer line before left.
  const std::size_t pad = m_drawnWidth > line.size() ? m_drawnWidth - line.size() : 0;
  std::fprintf(m_err, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
  std::fflush(m_err);
  // Counts the blanks too: 47 characters over a 50-wide bar keep the width at 50 until eraseBar
  // resets it.
  m_drawnWidth = line.size() + pad;
}

bool ConsoleHost::stopRequested() const {
  return platform::stopSignal() != platform::StopSignal::None;
}

}  // namespace cli
