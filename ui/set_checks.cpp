#include "ui/set_checks.h"


#include <algorithm>
#include <cstddef>

#include "splitset/split_set.h"
#include "splitset/verify_set.h"

namespace ui {

namespace {

// A box taller than the screen would hide its OK button; the summary counts them all.
constexpr std::size_t kMostProblemsShown = 20;

}  // namespace

void verifyAndShow(const std::string& mainFilePath, splitset::Host& host) {
  const splitset::VerifyReport report = splitset::VerifySet(mainFilePath, host);
  if (report.intact()) {
    host.infoMessage(report.summary());
  } else {
    std::string text;
    const std::size_t shown = std::min(report.problems.size(), kMostProblemsShown);
    for (std::size_t i = 0; i < shown; ++i) text += report.problems[i] + "\n";
    if (shown < report.problems.size()) {
      text += "... and " + std::to_string(report.problems.size() - shown) + " more.\n";
    }
    host.errorMessage(text + "\n" + report.summary());
  }
  host.setProgress(0);
}

void joinVerified(const std::string& mainFilePath, splitset::Host& host) {
  try {
    splitset::JoinFile(mainFilePath, host);
  } catch (const splitset::DamagedSegmentError& error) {
    host.errorMessage(std::string(error.what()) +
                      "\n\nRemoving the checksum list joins the set without checking it.");
  }
}

}  // namespace ui
