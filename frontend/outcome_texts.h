#pragma once

#include <string>

#include "platform/path.h"
#include "splitset/split_set.h"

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
// window runs it off its event thread.
inline std::string splitReplaceQuestion(const std::string& source) {
  const splitset::EarlierSet earlier = splitset::findEarlierSet(source);
  if (!earlier.present()) return {};
  const std::string count =
      earlier.segmentCount == 1 ? "1 segment" : std::to_string(earlier.segmentCount) + " segments";
  return "A set named \"" + platform::fullPath(source) + "\" is there already (" + count +
         ").\n\nReplace it?";
}

}  // namespace frontend
