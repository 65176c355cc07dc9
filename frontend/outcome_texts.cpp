#include "frontend/outcome_texts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "platform/ascii.h"

namespace frontend {

namespace {

// A box taller than the screen would hide its OK button; the summary counts them all.
constexpr std::size_t kMostProblemsShown = 20;

}  // namespace

std::string joinReplaceQuestion(const std::string& mainFile) {
  const std::optional<splitset::JoinOutputLook> look = splitset::lookAtJoinOutput(mainFile);
  if (!look) return {};
  std::string why;
  if (look->newerThanMainFile) {
    why = "it is newer than the set's main file";
  } else if (look->size != look->setSize) {
    why = "it holds " + std::to_string(look->size) + " bytes, the set " +
          std::to_string(look->setSize);
  } else {
    return {};
  }
  return "File \"" + platform::fullPath(look->outputPath) + "\" already exists: " + why +
         ".\n\nReplace it?";
}

VerifyReportText verifyReportText(const splitset::VerifyReport& report) {
  if (report.intact()) return {true, report.summary()};
  std::string text;
  const std::size_t shown = std::min(report.problems.size(), kMostProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) text += report.problems[i] + "\n";
  if (shown < report.problems.size()) {
    text += "... and " + std::to_string(report.problems.size() - shown) + " more.\n";
  }
  return {false, text + "\n" + report.summary()};
}

std::string damagedJoinText(const splitset::DamagedSegmentError& error) {
  return std::string(error.what()) +
         "\n\nGet this segment file again from where the set came from, then join again. "
         "Without the checksum list the join would not check the segments, and the joined "
         "file would be damaged.";
}

std::string reasonSentence(std::string reason) {
  if (reason.empty()) return reason;
  reason.front() = platform::asciiUpper(reason.front());
  if (std::string_view(".!?").find(reason.back()) == std::string_view::npos) reason += '.';
  return reason;
}

}  // namespace frontend
