#include "splitset/checksum_list.h"

#include <algorithm>
#include <utility>

#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "splitset/int_conversion.h"
#include "splitset/split_set.h"

namespace splitset {

namespace {

constexpr std::size_t kDigestDigits = 64;
constexpr std::size_t kReadPieceSize = 64 * 1024;

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

std::string ChecksumListName(const std::string& path) {
  return path + std::string(kChecksumListSuffix);
}

std::string checksumLine(const Digest& digest, std::string_view fileName) {
  std::string line = hexDigest(digest);
  line += "  ";
  line += fileName;
  line += '\n';
  return line;
}

std::optional<ChecksumEntry> parseChecksumLine(std::string_view line) {
  if (line.size() < kDigestDigits + 3) return std::nullopt;
  ChecksumEntry entry;
  for (std::size_t i = 0; i < entry.digest.size(); ++i) {
    const int high = hexDigitValue(line[2 * i]);
    const int low = hexDigitValue(line[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    entry.digest[i] = static_cast<unsigned char>(high * 16 + low);
  }
  if (line[kDigestDigits] != ' ' || (line[kDigestDigits + 1] != ' ' && line[kDigestDigits + 1] != '*')) {
    return std::nullopt;
  }
  // A CR would be part of the name: a list saved with CR LF is refused as a whole
  // instead of naming files that do not exist.
  const std::string_view name = line.substr(kDigestDigits + 2);
  if (name.find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) return std::nullopt;
  entry.fileName = name;
  return entry;
}

ChecksumListReader::ChecksumListReader(Source source, std::string listName)
    : m_source(std::move(source)), m_listName(std::move(listName)) {}

std::optional<ChecksumEntry> ChecksumListReader::next() {
  for (;;) {
    const std::size_t end = m_pending.find('\n', m_start + m_scanned);
    const bool complete = end != std::string::npos;
    if (complete || (m_ended && m_start < m_pending.size())) {
      const std::size_t length = (complete ? end : m_pending.size()) - m_start;
      ++m_line;
      if (length > kMaxChecksumLineLength) fail("line " + std::to_string(m_line) + " is too long");
      std::optional<ChecksumEntry> entry =
          parseChecksumLine(std::string_view(m_pending).substr(m_start, length));
      if (!entry) fail("line " + std::to_string(m_line) + " is not \"<64 hexadecimal digits>  <file name>\"");
      m_start += complete ? length + 1 : length;
      m_scanned = 0;
      return entry;
    }
    if (m_ended) return std::nullopt;
    m_pending.erase(0, m_start);
    m_start = 0;
    m_scanned = m_pending.size();
    if (m_pending.size() > kMaxChecksumLineLength) {
      fail("line " + std::to_string(m_line + 1) + " is too long");
    }
    if (!m_piece) m_piece = std::make_unique_for_overwrite<char[]>(kReadPieceSize);
    const std::size_t got = m_source(m_piece.get(), kReadPieceSize);
    m_pending.append(m_piece.get(), got);
    if (got == 0) m_ended = true;
  }
}

void ChecksumListReader::fail(const std::string& what) const {
  throw platform::Error("Cannot read checksum list " + quoted(m_listName) + ": " + what);
}

void checkChecksumNames(ChecksumListReader& reader, const std::string& listName,
                        const std::string& fileName, std::int32_t segmentCount) {
  const std::int64_t expected = std::max<std::int32_t>(segmentCount, 0);
  std::int64_t listed = 0;
  std::string misnamed;  // what is wrong with the first line that names another file
  while (const std::optional<ChecksumEntry> entry = reader.next()) {
    ++listed;
    if (listed > expected || !misnamed.empty()) continue;
    const std::string wanted = SegmentFileName(fileName, static_cast<std::int32_t>(listed));
    if (entry->fileName != wanted) {
      misnamed = "line " + std::to_string(listed) + " names " + quoted(entry->fileName) +
                 " where segment file " + quoted(wanted) + " belongs";
    }
  }
  const std::string prefix = "Checksum list " + quoted(listName) + " does not fit the main file: ";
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
  ChecksumListReader names = reader();
  checkChecksumNames(names, m_displayName, fileName, segmentCount);
  m_offset = 0;
}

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

Digest ChecksumList::nextDigest() {
  if (!m_entries) m_entries.emplace(reader());
  const std::optional<ChecksumEntry> entry = m_entries->next();
  if (!entry) {
    throw platform::Error("Cannot read checksum list \"" + m_displayName +
                          "\": it changed while it was in use");
  }
  return entry->digest;
}

}  // namespace splitset
