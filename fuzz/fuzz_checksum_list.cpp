// Feeds arbitrary bytes to the checksum-list reader and to the check of its names
// against a set. Besides crashes and sanitizer reports, it stops when reading in
// small pieces (the first byte picks the size) gives other entries or another error
// than reading at once, and when an entry read does not survive being written and
// read back (a name holding a backslash, CR or LF escaped as sha256sum escapes it).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "splitset/checksum_list.h"

namespace {

struct Outcome {
  std::vector<splitset::ChecksumEntry> entries;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

// A reader of text that hands it over in pieces of at most pieceSize bytes.
splitset::ChecksumListReader readerOf(const std::string& text, std::size_t pieceSize) {
  auto offset = std::make_shared<std::size_t>(0);
  return splitset::ChecksumListReader(
      [&text, pieceSize, offset](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, pieceSize, text.size() - *offset});
        text.copy(buffer, n, *offset);
        *offset += n;
        return n;
      },
      "list");
}

// The line sha256sum prints for entry: as a split writes it, or with an escaped name.
std::string lineOf(const splitset::ChecksumEntry& entry) {
  if (entry.fileName.find_first_of("\\\r\n") == std::string::npos) {
    return splitset::checksumLine(entry.digest, entry.fileName);
  }
  std::string name;
  for (const char byte : entry.fileName) {
    if (byte == '\\') name += "\\\\";
    else if (byte == '\r') name += "\\r";
    else if (byte == '\n') name += "\\n";
    else name += byte;
  }
  return "\\" + splitset::checksumLine(entry.digest, name);
}

Outcome readAll(const std::string& text, std::size_t pieceSize) {
  splitset::ChecksumListReader reader = readerOf(text, pieceSize);
  Outcome outcome;
  try {
    while (std::optional<splitset::ChecksumEntry> entry = reader.next()) {
      outcome.entries.push_back(std::move(*entry));
    }
  } catch (const platform::Error& error) {
    outcome.error = error.what();
  }
  return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t pieceSize = size == 0 ? 1 : std::size_t{data[0]} % 32 + 1;

  const Outcome whole = readAll(text, text.size() + 1);
  if (readAll(text, pieceSize) != whole) std::abort();
  for (const splitset::ChecksumEntry& entry : whole.entries) {
    const std::string line = lineOf(entry);
    const Outcome again = readAll(line, line.size());
    if (!again.error.empty() || again.entries != std::vector{entry}) std::abort();
  }

  // The names checked against a set of the size the list has, and one more.
  for (const std::int32_t count : {static_cast<std::int32_t>(whole.entries.size()), 1}) {
    splitset::ChecksumListReader reader = readerOf(text, text.size() + 1);
    try {
      splitset::checkChecksumNames(reader, "list", "f", count);
    } catch (const platform::Error&) {
    }
  }
  return 0;
}
