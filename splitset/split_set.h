#pragma once

#include <cstdint>
#include <string>

#include "splitset/host.h"
#include "splitset/progress.h"  // Interrupted

namespace splitset {

// The largest segment size in kilobytes of 1024 bytes.
inline constexpr std::int32_t kMaxSegmentSizeKB = 1'000'000'000;

// P + ".fsm".
std::string MainFileName(const std::string& sourcePath);

// base + "." + n + ".fss", n in decimal without sign or leading zeros.
std::string SegmentFileName(const std::string& base, std::int32_t n);

// Cuts sourcePath (used exactly as given, not trimmed) into segment files of
// segmentSizeKB * 1024 bytes and writes the main file beside them, then shows
// "Done!!", clears the file name and resets the progress. A source that cannot be
// opened gives "Can't read file specified.  Try again.". Any other failure raises
// platform::Error, leaving no main file; segment files already written stay, except
// when the host asked to stop: that raises Interrupted after removing them.
// segmentSizeKB must be 1 to kMaxSegmentSizeKB.
void SplitFile(const std::string& sourcePath, std::int32_t segmentSizeKB, Host& host);

// Rebuilds the file that the main file at mainFilePath (not trimmed) describes, in
// the main file's directory, then shows "Complete!", clears the file name and
// resets the progress. Reports "File is corrupted." and
// " Can't recreate file.  Please try again." itself; other failures raise
// platform::Error (Interrupted when the host asked to stop). A file already at the
// output path survives any failure, and no temporary is left.
void JoinFile(const std::string& mainFilePath, Host& host);

}  // namespace splitset
