#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/error.h"
#include "splitset/host.h"
#include "splitset/main_file.h"
#include "splitset/progress.h"  // Interrupted

namespace splitset {

// The largest segment size in kilobytes of 1024 bytes.
inline constexpr std::int32_t kMaxSegmentSizeKB = 1'000'000'000;

// P + ".fsm".
std::string MainFileName(const std::string& sourcePath);

// base + "." + n + ".fss", n in decimal without sign or leading zeros.
std::string SegmentFileName(const std::string& base, std::int32_t n);

struct SplitOptions {
  // Write the checksum list "<sourcePath>.sha256sums" beside the main file.
  bool checksums = true;
};

// Cuts sourcePath (used exactly as given, not trimmed) into segment files of
// segmentSizeKB * 1024 bytes, then writes the checksum list (unless switched off)
// and last the main file beside them, then shows "Done!!", clears the file name and
// resets the progress. A main file and a checksum list of that name from an earlier
// split are removed before the first segment. A source that cannot be opened gives
// "Can't read file specified.  Try again.". Any other failure raises
// platform::Error, leaving no main file and no list, and removes the segment files
// this split had written; when the host asked to stop, that is Interrupted.
// segmentSizeKB must be 1 to kMaxSegmentSizeKB.
void SplitFile(const std::string& sourcePath, std::int32_t segmentSizeKB, Host& host,
               SplitOptions options = {});

struct JoinOptions {
  // Check the segments against the set's checksum list when there is one.
  bool verify = true;
};

// Raised by JoinFile when a segment file's SHA-256 digest is not the one its set's
// checksum list gives: "Segment file "<segment>" is damaged: its SHA-256 checksum
// does not match "<list>"", both full paths.
class DamagedSegmentError : public platform::Error {
 public:
  DamagedSegmentError(const std::string& segmentPath, const std::string& listPath);
};

// The text of DamagedSegmentError (and of a damaged segment found by VerifySet).
std::string damagedSegmentText(const std::string& segmentPath, const std::string& listPath);

// Rebuilds the file that the main file at mainFilePath (not trimmed) describes, in
// the main file's directory, then shows "Complete!", clears the file name and
// resets the progress. Reports "File is corrupted." and
// " Can't recreate file.  Please try again." itself; other failures raise
// platform::Error (Interrupted when the host asked to stop). A file already at the
// output path survives any failure, and no temporary is left.
// With a checksum list "<output path>.sha256sums" beside the set (and verify on), the
// list must name exactly the set's segment files, checked before anything is written
// (else platform::Error naming the list), and every segment must match its digest:
// the first that does not raises DamagedSegmentError.
void JoinFile(const std::string& mainFilePath, Host& host, JoinOptions options = {});

// Where the set of a main file lies: what the main file says, and the path of the
// file a join rebuilds (the main file's directory followed by line 4), of which the
// segment files' and the checksum list's names are formed.
struct SetLocation {
  MainFileInfo info;
  std::string outputPath;
};

// Reads the main file at mainFilePath and checks it as a join does. Nothing when it
// is corrupted; then *why, when given, says what is wrong, or is left empty when the
// main file itself cannot be read as one. Raises platform::Error when it cannot be
// opened or read.
std::optional<SetLocation> locateSet(const std::string& mainFilePath, std::string* why);

}  // namespace splitset
