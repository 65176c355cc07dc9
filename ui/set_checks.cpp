#include "ui/set_checks.h"

#include <algorithm>
#include <cstddef>

#include "ui/messages.h"

namespace ui {

namespace {

// A box taller than the screen would hide its OK button; the summary counts them all.
constexpr std::size_t kMostProblemsShown = 20;

}  // namespace

void showVerifyReport(const splitset::VerifyReport& report) {
  if (report.intact()) {
    showInfoMessage(report.summary());
    return;
  }
  std::string text;
  const std::size_t shown = std::min(report.problems.size(), kMostProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) text += report.problems[i] + "\n";
  if (shown < report.problems.size()) {
    text += "... and " + std::to_string(report.problems.size() - shown) + " more.\n";
  }
  showErrorMessage(text + "\n" + report.summary());
}

std::string damagedJoinText(const splitset::DamagedSegmentError& error) {
  return std::string(error.what()) +
         "\n\nGet this segment file again from where the set came from, then join again. "
         "Without the checksum list the join would not check the segments, and the joined "
         "file would be damaged.";
}

}  // namespace ui
