#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reading the text record at the end of a program file:
//
//   ... "title"|"link caption"|"link address" CR LF  L (int32, little-endian)
//
// where L counts the record and itself. Fields are written quoted, with every
// double quote inside doubled.
namespace exemod {

struct TrailerText {
  bool found = false;  // a length word in range was there
  std::string text;    // the record as lines, each ending in CR LF; empty when none
};

// The longest text record read, in bytes, length word not counted. Three texts
// for a window need far less; a length word that claims more (up to 2 GiB) would
// make the reader take that much memory and hand the window a title no window
// system takes.
inline constexpr std::int64_t kMaxTrailerRecordBytes = 64 * 1024;

// Reads the record of the file at path from the length word in its last four
// bytes. No file, a file shorter than four bytes, or a length of 4 or less, beyond
// the file's size or beyond kMaxTrailerRecordBytes + 4: nothing is found. The record's bytes from the first
// zero byte on are dropped, and its lines (ended by CR LF, a lone CR or a lone
// LF; a last line without an ending counts) are joined again with CR LF after
// each. Holds the file open only within the call, letting others read but not
// write. Raises platform::Error when the file exists but cannot be opened or
// read.
TrailerText ReadTrailerText(const std::string& path);

// What ReadTrailerText finds in a program file whose whole content is image.
TrailerText trailerTextOf(std::string_view image);

// Empties fields and fills it with the fields of text, separated by delimiter
// and by blanks (bytes 0x01 to 0x20); a field starting with a double quote runs
// to its closing quote, may hold blanks and delimiters, and has each doubled
// quote inside read as one. A quote that is never closed takes the rest of the
// text but its last byte.
void SplitDelimited(char delimiter, const std::string& text, std::vector<std::string>& fields);

}  // namespace exemod
