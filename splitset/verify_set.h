#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "splitset/host.h"

namespace splitset {

// What is wrong with a segment file that a verify found wanting.
enum class SegmentFault {
  Missing,      // nothing is at its name
  Unreadable,   // it is there but cannot be opened or read to its end (error says why)
  Damaged,      // its SHA-256 digest is not the one the checksum list gives
  SizeChanged,  // it changed while it was read: it ended with other than its size at the open
};

// One segment file a verify found wanting.
struct SegmentProblem {
  std::int32_t number = 0;
  std::string path;  // in full
  SegmentFault fault = SegmentFault::Missing;
  // SizeChanged: its size when it was opened and the bytes the read found (more than
  // openedSize when it had grown).
  std::int64_t openedSize = 0;
  std::int64_t foundSize = 0;
  // Unreadable: the error met (the system's, or the refusal of a file on a pseudo
  // file system).
  std::optional<platform::Error> error;
};

// What VerifySet found.
struct VerifyReport {
  std::int32_t segmentCount = 0;
  // The checksum list the segments were checked against, as it is named to the user
  // (a full path).
  std::string listPath;
  // Each segment file that is missing, cannot be read or is damaged, in the order
  // of their numbers.
  std::vector<SegmentProblem> problems;

  bool intact() const { return problems.empty(); }
};

// Checks every segment file of the set whose main file is mainFilePath against the
// set's checksum list, without joining, telling host each segment checked. A main
// file that describes no set raises RefusedError (MainFileCorrupted), as a join
// does; raises platform::Error when the main file cannot be read, when there is no
// checksum list, and when the list cannot be read or does not fit the main file;
// Interrupted (Operation::Verify) when the host asked to stop.
VerifyReport VerifySet(const std::string& mainFilePath, Host& host);

}  // namespace splitset
