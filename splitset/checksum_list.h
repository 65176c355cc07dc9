#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "splitset/main_file.h"
#include "splitset/progress.h"
#include "splitset/sha256.h"

// The checksum list of a split set: "<PATH>.sha256sums" beside the main file, in
// exactly the format sha256sum prints for the segment files run in the set's
// directory. One line per segment, 1 to the count, in order:
//   <64 lower-case hex digits><blank><blank><segment file name, no directory><LF>
// so that "sha256sum -c" checks a set where this program is not installed.
// Reading also takes what "sha256sum -b" and other tools print: upper-case digits,
// and " *" instead of the second blank, and a last line without its LF.
namespace splitset {

inline constexpr std::string_view kChecksumListSuffix = ".sha256sums";

// path + ".sha256sums".
std::string ChecksumListName(const std::string& path);

// One line of a list: hex digits, two blanks, fileName, LF.
std::string checksumLine(const Digest& digest, std::string_view fileName);

struct ChecksumEntry {
  Digest digest{};
  std::string fileName;

  bool operator==(const ChecksumEntry&) const = default;
};

// One line of a list, without its LF; nothing when it is not a checksum line.
std::optional<ChecksumEntry> parseChecksumLine(std::string_view line);

// The longest line reading accepts: the digest, the separator and the longest
// segment file name a main file can lead to.
inline constexpr std::size_t kMaxChecksumLineLength = 64 + 2 + kMaxFileNameLength + 32;

// Reads a list entry by entry from a source of bytes, holding at most one line and
// one piece in memory however long the list is.
class ChecksumListReader {
 public:
  // Fills buffer with up to size bytes and returns how many; 0 at the end. May raise.
  using Source = std::function<std::size_t(char* buffer, std::size_t size)>;

  // listName is how errors name the list.
  ChecksumListReader(Source source, std::string listName);

  // The next entry, or nothing at the end of the list. Raises platform::Error
  // "Cannot read checksum list "<listName>": line N ..." for a line that is not a
  // checksum line (an empty one included) or is longer than kMaxChecksumLineLength.
  std::optional<ChecksumEntry> next();

 private:
  Source m_source;
  std::string m_listName;
  [[noreturn]] void fail(const std::string& what) const;

  std::unique_ptr<char[]> m_piece;  // what the source fills
  std::string m_pending;      // bytes read; those before m_start are handed out
  std::size_t m_start = 0;
  std::size_t m_scanned = 0;  // bytes from m_start on known to hold no LF
  std::int64_t m_line = 0;
  bool m_ended = false;
};

// Checks that the entries of reader name exactly the segment files 1..segmentCount
// of a set whose recorded file name is fileName (what SegmentFileName gives, without
// a directory), in order; a count below 1 asks for an empty list. Raises
// platform::Error naming listName and saying what is wrong (how many segment files it
// lists against the main file's count, or which line names which file).
void checkChecksumNames(ChecksumListReader& reader, const std::string& listName,
                        const std::string& fileName, std::int32_t segmentCount);

// A set's list on disk, held open while a join or a verification uses it: others may
// read it meanwhile, nobody may write it.
class ChecksumList {
 public:
  // Opens the list at path and checks it against the set (checkChecksumNames).
  // Raises platform::Error naming the list when it cannot be opened or read, is not
  // a list, or does not fit the set. With a counter, reading the list has safe
  // points (ByteCounter::stopPoint), also while it is checked.
  ChecksumList(const std::string& path, const std::string& fileName, std::int32_t segmentCount,
               const ByteCounter* counter = nullptr);
  ChecksumList(const ChecksumList&) = delete;
  ChecksumList& operator=(const ChecksumList&) = delete;

  // The list's full path, as messages name it.
  const std::string& displayName() const { return m_displayName; }

  // The digest of the next segment file, segment 1's first.
  Digest nextDigest();

 private:
  ChecksumListReader reader();

  platform::File m_file;
  std::string m_displayName;
  const ByteCounter* m_counter;
  std::int64_t m_offset = 0;
  std::optional<ChecksumListReader> m_entries;
};

}  // namespace splitset
