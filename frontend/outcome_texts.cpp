/*
 * Turns what splitset finds or reports about a set into finished text: questions before something
 * is replaced, and results or failures afterwards. The two question functions look at the files
 * themselves, and an empty string from them means there is nothing to ask; the others word the
 * result, report or error they are handed. A check's text is built in layers: verifyReportText
 * puts one segmentProblemText line for each shown problem above the sentence from verifySummary.
 * No state is kept between calls.
 */
#include "frontend/outcome_texts.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string_view>

#include "frontend/error_text.h"
#include "frontend/segment_size.h"
#include "platform/ascii.h"

namespace frontend {

namespace {

// A box taller than the screen would hide its OK button; the summary counts them all.
constexpr std::size_t kMostProblemsShown = 20;

}  // namespace

std::string splitReplaceQuestion(const std::string& source, const DigitGrouping& grouping) {
  const splitset::EarlierSet earlier = splitset::findEarlierSet(source);
  if (!earlier.present()) return {};
  const std::string count =
      earlier.segmentCount == 1 ? "1 segment" : groupedNumber(earlier.segmentCount, grouping) + " segments";
  return "A set named \"" + platform::fullPath(source) + "\" is there already (" + count +
         ").\n\nReplace it?";
}

std::string joinReplaceQuestion(const std::string& mainFile, const DigitGrouping& grouping) {
  const std::optional<splitset::JoinOutputLook> look = splitset::lookAtJoinOutput(mainFile);
  if (!look) return {};
  std::string why;
  if (look->newerThanMainFile) {
    // Age is tested before size, so a file that is both newer and of another size is asked about
    // with this reason alone.
    why = "it is newer than the set's main file";
  } else if (look->size != look->setSize) {
    why = "it holds " + groupedNumber(look->size, grouping) + " bytes, the set " +
          groupedNumber(look->setSize, grouping);
  } else {
    // Of the set's size and not newer, the file passes for the set's own earlier output, so the
    // window starts the join without a question.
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
      // The error is optional: when there is one its message makes the line, otherwise only the
      // path can be told.
      text = problem.error ? errorMessage(*problem.error)
                           : "Segment file \"" + problem.path + "\" cannot be read";
      break;
  }
  return errorText(text, ErrorReader::Window);
}

std::string verifySummary(const splitset::VerifyReport& report, const DigitGrouping& grouping) {
  const std::string count = groupedNumber(report.segmentCount, grouping);
  if (!report.intact()) {
    // The verb follows the number of problems, not of segments: one problem among four reads "1 of
    // 4 segment files is missing, unreadable or damaged."
    return groupedNumber(static_cast<std::int64_t>(report.problems.size()), grouping) + " of " + count + " segment files " +
           (report.problems.size() == 1 ? "is" : "are") + " missing, unreadable or damaged.";
  }
  if (report.segmentCount == 0) return "The set has no segment files.";
  if (report.segmentCount == 1) return "The segment file is intact.";
  return "All " + count + " segment files are intact.";
}

VerifyReportText verifyReportText(const splitset::VerifyReport& report, const DigitGrouping& grouping) {
  if (report.intact()) return {true, verifySummary(report, grouping)};
  std::string text;
  const std::size_t shown = std::min(report.problems.size(), kMostProblemsShown);
  // With 25 problems this writes 20 lines and the step below adds "... and 5 more."; with exactly
  // 20 nothing is added.
  for (std::size_t i = 0; i < shown; ++i) text += segmentProblemText(report.problems[i], report) + "\n";
  if (shown < report.problems.size()) {
    text += "... and " + groupedNumber(static_cast<std::int64_t>(report.problems.size() - shown), grouping) +
            " more.\n";
  }
  // Each problem line already ends in a newline, so the one added here leaves a blank line before
  // the summary.
  return {false, text + "\n" + verifySummary(report, grouping)};
}

namespace {

// "<name>" "1 <name>" or "N <name>s".
std::string counted(std::int64_t count, const std::string& name, const DigitGrouping& grouping) {
  return groupedNumber(count, grouping) + " " + name + (count == 1 ? "" : "s");
}

// The size as the drop-down names it, the words before " - " of its entry, else in
// whole GB or MB, or in KB.
std::string segmentSizeText(std::int32_t kilobytes, const DigitGrouping& grouping) {
  // The table must be searched before the divisions: 1400 is no multiple of 1024 and would read
  // "1,400 KB" instead of "1.4 MB", and the 4 GB entry, one kilobyte short of 4 GB, would read in
  // KB too.
  for (const PredefinedSize& size : kPredefinedSizes) {
    if (size.kilobytes == kilobytes) {
      const std::string_view text = size.text;
      return std::string(text.substr(0, text.find(" - ")));
    }
  }
  // A size typed as "50 MB" reads so again.
  if (kilobytes % (1024 * 1024) == 0) return groupedNumber(kilobytes / (1024 * 1024), grouping) + " GB";
  // Whole GB have to be caught first, or 2097152 would read "2,048 MB" instead of "2 GB". Here
  // 51200 gives "50 MB", while 3000 falls through to KB.
  if (kilobytes % 1024 == 0) return groupedNumber(kilobytes / 1024, grouping) + " MB";
  return groupedNumber(kilobytes, grouping) + " KB";
}

}  // namespace

std::string splitDoneDetails(const splitset::SplitResult& result, std::int32_t segmentSizeKB,
                             const DigitGrouping& grouping) {
  const std::string mainFile = platform::fullPath(result.mainFilePath);
  const std::string mainName = platform::fileNamePart(mainFile);
  // The set is named after the source's name as line 4 records it: the main
  // file's name without ".fsm".
  constexpr std::string_view kExtension = ".fsm";
  // "big.iso.fsm" gives "big.iso"; a name without the extension is used whole.
  const std::string sourceName = mainName.ends_with(kExtension)
                                     ? mainName.substr(0, mainName.size() - kExtension.size())
                                     : mainName;
  std::string written = counted(result.segmentCount, "segment", grouping) + " of " +
                        segmentSizeText(segmentSizeKB, grouping);
  // Both endings lead into the main file's name, which the return line appends.
  written += result.checksumList ? ", " + sourceName + ".sha256sums and " : " and ";
  return sourceName + ": " + written + mainName + " in " + folderText(platform::directoryPart(mainFile));
}

std::string joinDoneDetails(const splitset::JoinResult& result, const DigitGrouping& grouping) {
  const std::string output = platform::fullPath(result.outputPath);
  return platform::fileNamePart(output) + ", " + readableSize(result.bytes, false, grouping) + ", in " +
         folderText(platform::directoryPart(output));
}

std::string damagedJoinText(const splitset::DamagedSegmentError& error) {
  return std::string(error.what()) +
         "\n\nGet this segment file again from where the set came from, then join again. "
         "Without the checksum list the join would not check the segments, and the joined "
         "file would be damaged.";
}

std::string reasonSentence(std::string reason) {
  // front() and back() need at least one character, so an empty reason must leave before them.
  if (reason.empty()) return reason;
  reason.front() = platform::asciiUpper(reason.front());
  // A reason that already ends a sentence keeps its mark, so no second one is added.
  if (std::string_view(".!?").find(reason.back()) == std::string_view::npos) reason += '.';
  return reason;
}

}  // namespace frontend
