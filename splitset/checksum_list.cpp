/*
 * Writes and reads lists of SHA-256 checksums, one line for each file, and checks such a list
 * against the segment files of a set. ChecksumListReader cuts the bytes of its source into lines
 * and hands each to parseChecksumLine, which gives an entry, a problem, or neither for a line to
 * skip. ChecksumList goes through its file twice: its constructor checks the names and the count
 * with one reader, then sets m_offset back to 0, and nextDigest reads the digests with a second
 * one. Both readers move the same m_offset, so they must not be used in turns.
 */
#include "splitset/checksum_list.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "splitset/int_conversion.h"
#include "splitset/split_set.h"

namespace splitset {

namespace {

// Two digits for each of the 32 bytes of a SHA-256 digest.
constexpr std::size_t kDigestDigits = 64;
constexpr std::size_t kReadPieceSize = 64 * 1024;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string ChecksumListName(const std::string& path) {
  return path + std::string(kChecksumListSuffix);
}

// The first blank ends the checksum and the second stands where sha256sum puts "*" for binary
// mode; parseChecksumLine drops both.
std::string checksumLine(const Digest& digest, std::string_view fileName) {
  std::string line = hexDigest(digest);
  line += "  ";
  line += fileName;
  line += '\n';
  return line;
}

namespace {

std::string_view withoutBlanks(std::string_view text) {
  while (!text.empty() && platform::isSpaceOrTab(text.front())) text.remove_prefix(1);
  return text;
}

// The size is checked first, so the loop can read two digits for each byte without running past
// the end: "27" gives 2 * 16 + 7 = 39.
std::optional<Digest> digestOf(std::string_view hex) {
  if (hex.size() != kDigestDigits) return std::nullopt;
  Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) {
    const int high = hexDigitValue(hex[2 * i]);
    const int low = hexDigitValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  return digest;
}

// The word before "(" of a line in a tag form, "MD5" of "MD5 (name) = ...", or ""
// when the line does not look like one.
std::string_view tagWord(std::string_view text) {
  std::size_t length = 0;
  while (length < text.size() && (std::isalnum(static_cast<unsigned char>(text[length])) != 0 ||
                                  text[length] == '-')) {
    ++length;
  }
  // Blanks before the "(" are optional, so both "MD5 (a)" and "MD5(a)" give "MD5".
  if (length != 0 && withoutBlanks(text.substr(length)).starts_with('(')) return text.substr(0, length);
  return {};
}

// What is wrong with a line that is neither a digest and a name nor "SHA256 (...) = ...".
std::string notAChecksumLine(std::string_view text) {
  const std::string_view word = tagWord(text);
  if (!word.empty()) {
    // The parser knows only "SHA256 (" and "SHA256(" in capitals, so "sha256 (a) = ..." ends up
    // here and is told the right form.
    if (platform::asciiUpperCased(std::string(word)) == "SHA256") return "it is not written \"SHA256 (<file name>) = <checksum>\"";
    // A word of hexadecimal digits alone, such as "abc", may be a broken checksum, so it is not
    // reported as the name of another algorithm.
    if (std::any_of(word.begin(), word.end(), [](char byte) { return hexDigitValue(byte) < 0; })) {
      return "the checksum is " + std::string(word) + ", not SHA-256";
    }
  }
  return "the checksum is not 64 hexadecimal digits";
}

// name with sha256sum's escapes replaced; nothing, and problem set, when it holds
// another escape.
std::optional<std::string> unescaped(std::string_view name, std::string& problem) {
  std::string text;
  text.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != '\\') {
      text += name[i];
      continue;
    }
    // Steps onto the character after the backslash; the loop's own ++i then passes it, so the
    // second half of "\\" does not begin another escape.
    if (++i == name.size()) {
      problem = "the file name ends in a \"\\\" that escapes nothing";
      return std::nullopt;
    }
    switch (name[i]) {
      case '\\': text += '\\'; break;
      case 'n': text += '\n'; break;
      case 'r': text += '\r'; break;
      default:
        problem = "\"\\" + std::string(1, name[i]) + "\" is not an escape sha256sum writes";
        return std::nullopt;
    }
  }
  return text;
}

// name without any "./" before it ("./", "././" and ".//" name the same directory).
std::string_view withoutDotSlashes(std::string_view name) {
  while (name.starts_with("./")) {
    // Takes only the "."; the inner loop takes the slashes, however many, so ".//./a" becomes "a".
    // A name such as "../a" is left alone.
    name.remove_prefix(1);
    while (name.starts_with('/')) name.remove_prefix(1);
  }
  return name;
}

ParsedChecksumLine malformed(std::string problem) { return {std::nullopt, std::move(problem)}; }

// The number of the segment file of the set of fileName that name is, 0 when it is none.
std::int32_t segmentNumber(const std::string& name, const std::string& fileName) {
  const std::string_view suffix = ".fss";
  // One character is allowed for between fileName and the number, and the size test below leaves
  // at least one character for the number itself.
  const std::size_t head = fileName.size() + 1;
  if (name.size() <= head + suffix.size() || !name.starts_with(fileName)) return 0;
  const std::optional<std::int32_t> number =
      convertInt32(std::string_view(name).substr(head, name.size() - head - suffix.size()));
  // The cut above looked at neither the character after fileName nor the suffix. Building the name
  // again from the number and comparing it whole settles both, and turns down other spellings of
  // the same number.
  if (!number || *number < 1 || SegmentFileName(fileName, *number) != name) return 0;
  return *number;
}

}  // namespace

// Takes one line without its "\n", either "<checksum>  <name>" or "SHA256 (<name>) = <checksum>".
// The checks run from the whole line inwards, so the problem told is the most specific one. An
// empty line or a comment gives neither entry nor problem, and the reader passes over it.
ParsedChecksumLine parseChecksumLine(std::string_view line) {
  if (line.find('\0') != std::string_view::npos) return malformed("it holds a NUL byte");
  // Takes off the one CR of a CRLF line end, before the test for an empty line, so that blank
  // lines of such a file are skipped too. Any CR left after that is a problem.
  if (line.ends_with('\r')) line.remove_suffix(1);
  if (line.empty() || line.front() == '#') return {};
  if (line.find('\r') != std::string_view::npos) {
    return malformed("a carriage return (CR) before the end of the line");
  }
  // Told apart here because the mark is invisible in most editors, and the line would otherwise be
  // blamed for a bad checksum.
  if (line.starts_with("\xEF\xBB\xBF")) return malformed("it starts with a byte order mark (BOM)");
  std::string_view rest = withoutBlanks(line);
  if (rest.empty()) return malformed("blanks but no checksum");
  if (rest.front() == '#') return malformed("blanks before the \"#\" of a comment");
  // sha256sum puts a backslash before the whole line when the name in it is escaped; without it, a
  // backslash in the name stands for itself.
  const bool escaped = rest.starts_with('\\');
  if (escaped) rest.remove_prefix(1);

  std::string_view hex;
  std::string_view name;
  const bool tagged = rest.starts_with("SHA256 (") || rest.starts_with("SHA256(");
  if (tagged) {
    rest.remove_prefix(rest.find('(') + 1);
    // The last ")" ends the name, so that "SHA256 (a (1).txt) = ..." names "a (1).txt".
    const std::size_t close = rest.rfind(')');
    if (close == std::string_view::npos) return malformed("no \")\" after the file name");
    name = rest.substr(0, close);
    rest = withoutBlanks(rest.substr(close + 1));
    if (!rest.starts_with('=')) return malformed("no \"=\" between the file name and the checksum");
    hex = withoutBlanks(rest.substr(1));
    // Without this, a good checksum with blanks behind it would be reported as not being 64
    // digits.
    if (hex.size() > kDigestDigits && digestOf(hex.substr(0, kDigestDigits)) &&
        withoutBlanks(hex.substr(kDigestDigits)).empty()) {
      return malformed("blanks after the checksum");
    }
  } else {
    const std::size_t end = std::min(rest.find_first_of(" \t"), rest.size());
    hex = rest.substr(0, end);
    // Without a blank in the line, end is rest.size() and end + 1 would make substr raise; the
    // limit gives an empty name instead, which is reported below.
    name = rest.substr(std::min(end + 1, rest.size()));
    // Drops one mark only. Further blanks belong to the name, so three blanks before "a" name the
    // file " a".
    if (name.starts_with(' ') || name.starts_with('*')) name.remove_prefix(1);
  }
  const std::optional<Digest> digest = digestOf(hex);
  if (!digest) return malformed(tagged ? "the checksum is not 64 hexadecimal digits" : notAChecksumLine(rest));

  std::string problem;
  std::optional<std::string> fileName = escaped ? unescaped(name, problem) : std::string(name);
  if (!fileName) return malformed(problem);
  // Erases as many characters as the shorter view lacks: "./a.fss" has 7 and "a.fss" has 5, so 2
  // go. This comes after unescaping, and a name of only "./" becomes empty and is refused next.
  fileName->erase(0, fileName->size() - withoutDotSlashes(*fileName).size());
  if (fileName->empty()) {
    return malformed(tagged ? "no file name between \"SHA256 (\" and \")\"" : "no file name after the checksum");
  }
  return {ChecksumEntry{*digest, std::move(*fileName)}, ""};
}

// The full name is made from m_listName, since the parameter has been moved from by then.
ChecksumListReader::ChecksumListReader(Source source, std::string listName)
    : m_source(std::move(source)),
      m_listName(std::move(listName)),
      m_fullListName(platform::fullPath(m_listName)) {}

// Gives the next entry, or nothing at the end of the list. m_pending holds the bytes read, m_start
// is where the next line begins, and m_scanned counts the bytes after it already known to hold no
// line break. Lines are served from m_pending until no complete one is left, and only then is more
// read.
std::optional<ChecksumEntry> ChecksumListReader::next() {
  for (;;) {
    const std::size_t end = m_pending.find('\n', m_start + m_scanned);
    const bool complete = end != std::string::npos;
    // Once the source has ended, what is left counts as a line even without a line break.
    if (complete || (m_ended && m_start < m_pending.size())) {
      const std::size_t length = (complete ? end : m_pending.size()) - m_start;
      ++m_line;
      if (length > kMaxChecksumLineLength) fail("line " + std::to_string(m_line) + " is too long");
      ParsedChecksumLine parsed = parseChecksumLine(std::string_view(m_pending).substr(m_start, length));
      if (!parsed.problem.empty()) fail("line " + std::to_string(m_line) + ": " + parsed.problem);
      m_start += complete ? length + 1 : length;
      m_scanned = 0;
      if (parsed.entry) return std::move(parsed.entry);
      continue;
    }
    if (m_ended) return std::nullopt;
    // Lines already served are dropped here, once for each read rather than once for each line, so
    // the rest moves to the front less often.
    m_pending.erase(0, m_start);
    m_start = 0;
    m_scanned = m_pending.size();
    // Keeps a source without line breaks from filling memory: reading stops once an unfinished
    // line passes the limit. m_line still counts the line before, hence the + 1.
    if (m_pending.size() > kMaxChecksumLineLength) {
      fail("line " + std::to_string(m_line + 1) + " is too long");
    }
    if (!m_piece) m_piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    const std::size_t got = m_source(m_piece.get(), kReadPieceSize);
    m_pending.append(m_piece.get(), got);
    // Only a read of 0 bytes is the end; a short one is not. The loop then runs again to serve a
    // last line that has no line break.
    if (got == 0) m_ended = true;
  }
}

void ChecksumListReader::fail(const std::string& what) const {
  throw platform::Error("read checksum list", m_listName, m_fullListName, platform::ErrorKind::Other, what,
                        platform::ReasonForm::Continuation);
}

// Reads the list to its end even after a wrong name, because the count is needed to choose the
// message. A malformed line raises the reader's own error on the way.
void checkChecksumNames(ChecksumListReader& reader, const std::string& listName,
                        const std::string& fileName, std::int32_t segmentCount) {
  const std::int64_t expected = std::max<std::int32_t>(segmentCount, 0);
  std::int64_t listed = 0;
  std::string misnamed;  // what is wrong with the first line that names another file
  std::string stranger;  // the first line that names a file that is no segment of the set
  while (const std::optional<ChecksumEntry> entry = reader.next()) {
    ++listed;
    if (stranger.empty() && segmentNumber(entry->fileName, fileName) == 0) {
      stranger = "line " + std::to_string(reader.line()) + " names " + quoted(entry->fileName) +
                 ", which is not a segment file of the set";
    }
    // Lines beyond the expected count have no name to compare with, and only the first wrong name
    // is told. The test also keeps listed within 32 bits for the cast below.
    if (listed > expected || !misnamed.empty()) continue;
    const std::string wanted = SegmentFileName(fileName, static_cast<std::int32_t>(listed));
    if (entry->fileName != wanted) {
      misnamed = "line " + std::to_string(reader.line()) + " names " + quoted(entry->fileName) +
                 " where segment file " + quoted(wanted) + " belongs";
      const std::int32_t named = segmentNumber(entry->fileName, fileName);
      if (named >= 1 && named <= expected) {
        misnamed += ": the list must name the segment files in order of their numbers";
      }
    }
  }
  const std::string prefix = "Checksum list " + quoted(listName) + " does not fit the main file: ";
  // A count that differs because of a line for some other file says which line.
  if (listed != expected && !stranger.empty()) throw platform::Error(prefix + stranger);
  if (listed != expected) {
    throw platform::Error(prefix + "it lists " + std::to_string(listed) +
                          " segment files and the main file counts " + std::to_string(expected));
  }
  if (!misnamed.empty()) throw platform::Error(prefix + misnamed);
}

ChecksumList::ChecksumList(const std::string& path, const std::string& fileName,
                           std::int32_t segmentCount, const ByteCounter* counter)
    : m_file(platform::File::openRead(path, platform::Share::Read)),
      m_displayName(platform::fullPath(path)),
      m_counter(counter) {
  // This reader goes through the whole file, so m_offset must return to 0 before nextDigest starts
  // another.
  ChecksumListReader names = reader();
  checkChecksumNames(names, m_displayName, fileName, segmentCount);
  m_offset = 0;
}

// The source keeps a pointer to this list, so the reader must not outlive it or be used after the
// list has moved.
ChecksumListReader ChecksumList::reader() {
  return ChecksumListReader(
      [this](char* buffer, std::size_t size) {
        if (m_counter != nullptr) m_counter->stopPoint();
        const std::size_t got = platform::readAt(m_file, m_offset, buffer, size);
        m_offset += static_cast<std::int64_t>(got);
        return got;
      },
      m_displayName);
}

// The first call starts the reader, and each call takes one line, so the nth digest is that of
// segment n. The names are not compared again: the constructor has checked their order.
Digest ChecksumList::nextDigest() {
  if (!m_entries) m_entries.emplace(reader());
  const std::optional<ChecksumEntry> entry = m_entries->next();
  if (!entry) {
    throw platform::Error("read checksum list", m_displayName, m_displayName, platform::ErrorKind::Other,
                          "it changed while it was in use", platform::ReasonForm::Continuation);
  }
  return entry->digest;
}

}  // namespace splitset
