/*
 * Builds the five-line text of a main file and reads such a text back piece by piece.
 * MainFileReader passes each piece to its splitter, which calls back into Lines; there m_line
 * selects what the current line's bytes are checked against, and the first failure settles the
 * outcome. finish() has to come after the last feed(), since it completes an unterminated line and
 * only then turns the collected state into a result or a reason.
 */
#include "splitset/main_file.h"

#include <string>
#include <utility>

#include "platform/ascii.h"

namespace splitset {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

constexpr const char* kNoCount = "line 5 is not a segment count";

std::string notSignature() { return "its first line is not \"" + std::string(kSignature) + "\""; }

bool isSignature(const std::string& line) {
  // Upper case, because only the byte read is converted before the comparison.
  constexpr std::string_view kUpperSignature = "DADO DEZEVIRA";
  if (line.size() != kUpperSignature.size()) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char byte = line[i];
    if (platform::asciiUpper(byte) != kUpperSignature[i]) return false;
  }
  return true;
}

}  // namespace

bool beginsWithSignature(std::string_view bytes) {
  // The explicit length 3 keeps the NUL in the set; when none of the three occurs, end is npos and
  // substr takes all bytes.
  const std::size_t end = bytes.find_first_of(std::string_view("\r\n\0", 3));
  return isSignature(std::string(bytes.substr(0, end)));
}

std::string mainFileText(const std::string& fileName, std::int32_t segmentCount) {
  std::string text;
  for (const std::string_view line : {kSignature, std::string_view("Version 1.00"),
                                      std::string_view("*Warning* Don't modify!")}) {
    text += line;
    text += kLineEnd;
  }
  text += fileName;
  text += kLineEnd;
  text += std::to_string(segmentCount);
  text += kLineEnd;
  return text;
}

void MainFileReader::Lines::fail(std::string why) {
  if (m_failed) return;
  m_failed = true;
  m_why = std::move(why);
}

void MainFileReader::Lines::lineText(std::string_view text) {
  switch (m_line) {
    // With 10 bytes kept, at most 4 more are taken (13 + 1 - 10); m_signature never passes 14, so
    // the subtraction cannot wrap.
    case 0:
      // One byte more than the signature is enough to know that it does not match.
      m_signature.append(text.substr(0, kSignature.size() + 1 - m_signature.size()));
      if (m_signature.size() > kSignature.size()) fail(notSignature());
      return;
    case 3:
      for (const char byte : text) {
        if (platform::isControlOrSpace(byte)) {
          // Leading ones go; trailing ones are kept only while they fit, since only a
          // later visible byte can make them part of the name.
          if (!m_fileName.empty() && m_fileName.size() < kMaxFileNameLength) {
            m_fileName += byte;
          }
          continue;
        }
        if (m_fileName.size() >= kMaxFileNameLength) {
          fail("line 4 is longer than any name a file can have");
          return;
        }
        m_fileName += byte;
        m_keptLength = m_fileName.size();
      }
      return;
    case 4:
      m_count.add(text);
      if (m_count.failed()) fail(kNoCount);
      return;
    default:
      return;  // lines 2 and 3 are not examined
  }
}

void MainFileReader::Lines::lineEnd() {
  // A first line that is too short or empty is caught only here.
  if (m_line == 0 && !isSignature(m_signature)) fail(notSignature());
  // For "  a b  " m_fileName holds "a b  " and m_keptLength is 3, leaving "a b"; a blank line
  // leaves an empty name.
  if (m_line == 3) m_fileName.resize(m_keptLength);
  ++m_line;
}

bool MainFileReader::feed(std::string_view piece) {
  if (!piece.empty()) m_empty = false;
  return m_splitter.feed(piece, m_lines);
}

std::optional<MainFileInfo> MainFileReader::finish(std::string* why) {
  m_splitter.finish(m_lines);
  std::string reason;
  if (m_lines.m_failed) {
    reason = m_lines.m_why;
  } else if (m_empty) {
    reason = "it is empty";
  } else if (m_lines.m_line == 0) {
    reason = notSignature();  // a NUL byte came first
  } else if (m_lines.m_line < 5) {
    reason = "it has only " + std::to_string(m_lines.m_line) +
             (m_lines.m_line == 1 ? " line" : " lines") + ", not 5";
  } else if (const std::optional<std::int32_t> count = m_lines.m_count.result()) {
    // A negative count passes here; locateSet() refuses it.
    return MainFileInfo{m_lines.m_fileName, *count};
  } else {
    reason = kNoCount;
  }
  if (why) *why = std::move(reason);
  return std::nullopt;
}

std::optional<MainFileInfo> parseMainFile(std::string_view bytes, std::size_t pieceSize,
                                          std::string* why) {
  MainFileReader reader;
  // A step of 0 would never advance the loop; with empty bytes it stays 0, but then the loop body
  // does not run.
  if (pieceSize == 0) pieceSize = bytes.size();
  for (std::size_t offset = 0; offset < bytes.size(); offset += pieceSize) {
    if (!reader.feed(bytes.substr(offset, pieceSize))) break;
  }
  return reader.finish(why);
}

}  // namespace splitset
