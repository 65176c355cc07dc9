#pragma once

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

}  // namespace frontend
