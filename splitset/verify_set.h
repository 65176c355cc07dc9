#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "splitset/host.h"

namespace splitset {

// What VerifySet found.
struct VerifyReport {
  std::int32_t segmentCount = 0;
  // One line for each segment file that is missing, cannot be read or is damaged,
  // in the order of their numbers; each names the file, says what is wrong and ends
  // with a full stop.
  std::vector<std::string> problems;

  bool intact() const { return problems.empty(); }
  // One line that sums the result up, e.g. "All 4 segment files are intact." or
  // "2 of 4 segment files are missing, unreadable or damaged.".
  std::string summary() const;
};

// Checks every segment file of the set whose main file is mainFilePath against the
// set's checksum list, without joining, telling host each segment checked. Raises
// platform::Error when the main file cannot be read or is corrupted, when there is
// no checksum list, and when the list cannot be read or does not fit the main file.
VerifyReport VerifySet(const std::string& mainFilePath, Host& host);

}  // namespace splitset
