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
//
// Reading takes, line by line, what "sha256sum -c --strict" takes, so that a list
// rewritten by hand or by another tool still checks the set:
//   - LF or CR LF line ends (one CR before the LF is dropped), a last line without
//     one; empty lines and lines whose first byte is "#" are skipped (they are no
//     entries, but line numbers in messages count them);
//   - blanks and tabs before the digest; digits of either case;
//   - "<digest><sep>[<mark>]<name>": sep is one blank or tab, then one optional
//     mark, " " (text) or "*" (binary); the name is the rest of the line. So
//     "<digest><TAB><blank>name" names "name", and "<digest><TAB><TAB>name" names
//     "<TAB>name";
//   - the tag form "SHA256 (<name>) = <digest>": at most one blank before "(", the
//     name ends at the last ")" of the line, any blanks and tabs around "=";
//   - a line that starts (after its blanks) with "\" has an escaped name, as
//     sha256sum writes a name holding "\", LF or CR: "\\", "\n" and "\r" stand for
//     them, any other escape is an error; in both forms;
//   - "./" before a name, once or more (also "./" followed by more "/"), is dropped:
//     it names the same file.
// Anything else is an error naming the line and what is wrong with it: a NUL byte
// anywhere (in a comment too), a CR inside a line, a byte order mark, a line of
// blanks only or blanks before a "#", a digest that is not 64 hex digits, a missing
// name, another escape, blanks after a tag form's digest.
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

// What one line of a list holds: an entry, nothing (an empty line or a comment), or
// nothing and what is wrong with the line.
struct ParsedChecksumLine {
  std::optional<ChecksumEntry> entry;
  std::string problem;  // e.g. "the checksum is not 64 hexadecimal digits"; "" when none

  bool operator==(const ParsedChecksumLine&) const = default;
};

// One line of a list, without its LF (a CR before it is still there).
ParsedChecksumLine parseChecksumLine(std::string_view line);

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

  // The next entry, skipping empty lines and comments, or nothing at the end of the
  // list. Raises platform::Error "Cannot read checksum list "<listName>": line N: <what
  // is wrong>" for a line that is not a checksum line, and "...: line N is too long"
  // for one longer than kMaxChecksumLineLength (without reading further than it).
  std::optional<ChecksumEntry> next();

  // The number of the line the last entry came from, counting every line from 1.
  std::int64_t line() const { return m_line; }

 private:
  Source m_source;
  std::string m_listName;
  std::string m_fullListName;  // taken when reading began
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
// lists against the main file's count, or which line names which file; when that is
// another segment of the set, that the list must name them in order of their numbers;
// when the count differs and a line names a file that is no segment of the set at
// all, that line and its file).
// Names are compared as the reader gives them: unescaped, without a leading "./".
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
