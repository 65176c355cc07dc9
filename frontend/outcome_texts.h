#pragma once

#include <string>

#include "frontend/digit_grouping.h"
#include "platform/path.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"

// The words both front ends, the window and the command line, use for how a split
// or a join ended. The core names the outcome; these are what the user reads.
namespace frontend {

inline constexpr const char* kSplitDone = "Done!!";
inline constexpr const char* kJoinDone = "Complete!";

// What the user reads when a split or a join refused to begin.
constexpr const char* refusalText(splitset::Refusal refusal) {
  switch (refusal) {
    case splitset::Refusal::SourceUnreadable:
      return "Can't read file specified.  Try again.";
    case splitset::Refusal::MainFileCorrupted:
      return "File is corrupted.";
    case splitset::Refusal::OutputNotReplaceable:
      break;
  }
  return " Can't recreate file.  Please try again.";
}

// The question to ask before a split of source replaces an earlier set of that name
// ("A set named "<source in full>" is there already (N segments).", then "Replace
// it?"), or "" when there is none to replace. Looks at the set's names on disk, so a
// window runs it off its event thread. The count's digits grouped as grouping says.
std::string splitReplaceQuestion(const std::string& source, const DigitGrouping& grouping = {});

// The question to ask before a split of source that is a main file: ""<source in
// full>" is the main file of a set. Join it instead?".
inline std::string joinInsteadQuestion(const std::string& source) {
  return "\"" + platform::fullPath(source) + "\" is the main file of a set. Join it instead?";
}

// The question to ask before a join of mainFile replaces a file ("File "<full path>"
// already exists: <why>.", then "Replace it?"), or "" when there is none to ask: when
// the file it would rebuild is there already and is newer than the main file, or its
// size is not the set's, it may be another file than the set's. Looks at every
// segment's size, so a window runs it off its event thread. Byte counts grouped as
// grouping says ("it holds 18 bytes, the set 3,000,000").
std::string joinReplaceQuestion(const std::string& mainFile, const DigitGrouping& grouping = {});

// One line for a segment file a check found wanting, ending as the general error
// report ends a message:
//   Segment file "<path>" is missing.
//   Segment file "<path>" is damaged: its SHA-256 checksum does not match "<list>"
//   Segment file "<path>" changed while it was read: it has 100 of the 1024 bytes it
//     had when it was opened.
//   Cannot open file "<path>". <reason>.   (the error met, for an unreadable one)
std::string segmentProblemText(const splitset::SegmentProblem& problem,
                               const splitset::VerifyReport& report);

// One line that sums a check up: "All 4 segment files are intact.", "The segment
// file is intact.", "The set has no segment files." or "2 of 4 segment files are
// missing, unreadable or damaged.". Counts grouped as grouping says.
std::string verifySummary(const splitset::VerifyReport& report, const DigitGrouping& grouping = {});

// The text of the box that tells the result of a check: "All N segment files are
// intact." (intact true, an information), or the damaged, missing and unreadable
// segment files, at most 20 of them, and a summary (an error).
struct VerifyReportText {
  bool intact = true;
  std::string text;
};
VerifyReportText verifyReportText(const splitset::VerifyReport& report, const DigitGrouping& grouping = {});

// The details of "Done!!": what the split wrote and where, from what it reports:
//   big.iso: 1,498 segments of 1.4 MB, big.iso.sha256sums and big.iso.fsm in /home/u/Downloads
// The segment size as the drop-down names it ("1.4 MB", "5 MB"), else in whole GB
// or MB ("50 MB"), or in KB ("3,000 KB"); numbers grouped as grouping says.
std::string splitDoneDetails(const splitset::SplitResult& result, std::int32_t segmentSizeKB,
                             const DigitGrouping& grouping);

// The details of "Complete!": the file the join wrote, its size and its folder:
//   big.iso, 2.0 GB, in /home/u/Downloads
std::string joinDoneDetails(const splitset::JoinResult& result, const DigitGrouping& grouping);

// The error box's text for a damaged segment met by a join: it names the segment
// and tells the user to get that segment file again from where the set came from.
std::string damagedJoinText(const splitset::DamagedSegmentError& error);

// An error's reason as a sentence of its own: "its first line is ..." reads "Its
// first line is ...". "" stays "".
std::string reasonSentence(std::string reason);

}  // namespace frontend
