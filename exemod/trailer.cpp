/*
 * Finds the text record that ends a program file, turns it into CR LF lines and splits delimited
 * text into fields. The path reader and the in-memory reader both let recordLength judge the last
 * four bytes, then pass the bytes before that word to normalisedLines, so they apply the same
 * limits and line rules. Their result stays "not found" until these steps have succeeded. The
 * field splitter works on its own, on any text, and reads doubled quotes back as single ones.
 */
#include "exemod/trailer.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "platform/ascii.h"
#include "platform/file.h"
#include "platform/file_access.h"

namespace exemod {

namespace {

constexpr std::int64_t kLengthWordSize = 4;

// The record's bytes as a list of lines would save them: cut at the first zero
// byte, lines ended by CR LF, CR or LF, each written back with CR LF.
std::string normalisedLines(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  std::string result;
  result.reserve(text.size() + 2);
  std::size_t lineStart = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      result.append(text.substr(lineStart, i - lineStart));
      result += "\r\n";
      // CR LF is stepped over as one ending; taken as two, "a\r\nb" would gain an empty line
      // between a and b.
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2u : 1u;
      lineStart = i;
    } else {
      ++i;
    }
  }
  if (lineStart < text.size()) {
    result.append(text.substr(lineStart));
    result += "\r\n";
  }
  return result;
}

// The length of the record that the length word at the end of a file of size
// bytes announces, length word included; 0 when it announces none that is read.
std::int64_t recordLength(const unsigned char (&word)[kLengthWordSize], std::int64_t size) {
  // The bytes are joined unsigned and then read as signed, so FF FF FF FF becomes -1 and fails the
  // lower bound below.
  const auto length = static_cast<std::int32_t>(
      static_cast<std::uint32_t>(word[0]) | static_cast<std::uint32_t>(word[1]) << 8 |
      static_cast<std::uint32_t>(word[2]) << 16 | static_cast<std::uint32_t>(word[3]) << 24);
  if (length <= kLengthWordSize || length > size) return 0;
  // The limit leaves out the length word: 65540 still passes, 65541 does not.
  if (length - kLengthWordSize > kMaxTrailerRecordBytes) return 0;
  return length;
}

}  // namespace

TrailerText ReadTrailerText(const std::string& path) {
  TrailerText result;
  const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::Follow);
  // Checked before opening, so a missing file or a directory gives an empty result instead of an
  // error.
  if (!facts || facts->kind != platform::FileKind::Regular) return result;
  platform::File file = platform::File::openRead(path, platform::Share::Read);
  const std::int64_t size = file.size();
  if (size < kLengthWordSize) return result;

  unsigned char word[kLengthWordSize] = {};
  if (platform::readAt(file, size - kLengthWordSize, word, sizeof word) != sizeof word) {
    return result;  // the file shrank meanwhile
  }
  const std::int64_t length = recordLength(word, size);
  if (length == 0) return result;

  std::string record(static_cast<std::size_t>(length - kLengthWordSize), '\0');
  // With size 100 and length 14, the word sits at 96 and the record is the 10 bytes from 86. A
  // short read leaves found false.
  if (platform::readAt(file, size - length, record.data(), record.size()) != record.size()) {
    return result;
  }
  result.found = true;
  result.text = normalisedLines(record);
  return result;
}

TrailerText trailerTextOf(std::string_view image) {
  TrailerText result;
  const auto size = static_cast<std::int64_t>(image.size());
  if (size < kLengthWordSize) return result;
  unsigned char word[kLengthWordSize] = {};
  // The size check above keeps this from reaching before the start of image.
  std::copy_n(image.end() - kLengthWordSize, kLengthWordSize, word);
  const std::int64_t length = recordLength(word, size);
  if (length == 0) return result;
  result.found = true;
  result.text = normalisedLines(image.substr(static_cast<std::size_t>(size - length),
                                             static_cast<std::size_t>(length - kLengthWordSize)));
  return result;
}

void SplitDelimited(char delimiter, const std::string& text, std::vector<std::string>& fields) {
  fields.clear();
  const std::size_t n = text.size();
  std::size_t i = 0;
  auto skipBlanks = [&] {
    while (i < n && platform::isNonZeroControlOrSpace(text[i])) ++i;
  };
  skipBlanks();
  while (i < n) {
    std::string field;
    if (text[i] == '"') {
      ++i;
      const std::size_t contentStart = i;
      bool closed = false;
      while (i < n) {
        if (text[i] == '"') {
          if (i + 1 < n && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        field += text[i];
        ++i;
      }
      if (!closed) {
        // No closing quote: the rest of the text, less its last byte.
        const std::size_t rest = n - contentStart;
        // Replaces what the loop gathered with raw text, so doubled quotes stay doubled here: "abc
        // with only its opening quote gives ab.
        field = rest == 0 ? std::string() : text.substr(contentStart, rest - 1);
        i = n;
      }
    } else {
      // May come out empty when a delimiter stands here: a||b gives a, an empty field and b. The
      // delimiter step below then moves i on, so the loop ends.
      const std::size_t fieldStart = i;
      while (i < n && !platform::isNonZeroControlOrSpace(text[i]) && text[i] != delimiter) ++i;
      field = text.substr(fieldStart, i - fieldStart);
    }
    fields.push_back(std::move(field));
    skipBlanks();
    if (i < n && text[i] == delimiter) {
      // Only a delimiter that is the very last byte adds an empty field; followed by blanks, as in
      // "a| ", it adds none.
      if (i + 1 == n) fields.emplace_back();
      ++i;
      skipBlanks();
    }
  }
}

}  // namespace exemod
