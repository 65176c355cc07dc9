#include "frontend/outcome_texts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "frontend/error_text.h"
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

std::string segmentProblemText(const splitset::SegmentProblem& problem,
                               const splitset::VerifyReport& report) {
  std::string text;
  switch (problem.fault) {
    case splitset::SegmentFault::Missing:
      text = "Segment file \"" + problem.path + "\" is missing";
      break;
    case splitset::SegmentFault::Damaged:
      text = splitset::damagedSegmentText(problem.path, report.listPath);
      break;
    case splitset::SegmentFault::SizeChanged:
      text = splitset::changedSegmentText(problem.path, problem.openedSize, problem.foundSize);
      break;
    case splitset::SegmentFault::Unreadable:
      text = problem.error ? errorMessage(*problem.error)
                           : "Segment file \"" + problem.path + "\" cannot be read";
      break;
  }
  return errorText(text, ErrorReader::Window);
}

std::string verifySummary(const splitset::VerifyReport& report) {
  const std::string count = std::to_string(report.segmentCount);
  if (!report.intact()) {
    return std::to_string(report.problems.size()) + " of " + count + " segment files " +
           (report.problems.size() == 1 ? "is" : "are") + " missing, unreadable or damaged.";
  }
  if (report.segmentCount == 0) return "The set has no segment files.";
  if (report.segmentCount == 1) return "The segment file is intact.";
  return "All " + count + " segment files are intact.";
}

VerifyReportText verifyReportText(const splitset::VerifyReport& report) {
  if (report.intact()) return {true, verifySummary(report)};
  std::string text;
  const std::size_t shown = std::min(report.problems.size(), kMostProblemsShown);
  for (std::size_t i = 0; i < shown; ++i) text += segmentProblemText(report.problems[i], report) + "\n";
  if (shown < report.problems.size()) {
    text += "... and " + std::to_string(report.problems.size() - shown) + " more.\n";
  }
  return {false, text + "\n" + verifySummary(report)};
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
