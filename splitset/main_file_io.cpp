// Reading and writing main files on disk.
#include <array>
#include <memory>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "splitset/main_file.h"

namespace splitset {

namespace {

// Large enough for any main file that splitting writes in one read, small enough to
// be harmless whatever the path names.
constexpr std::size_t kReadPieceSize = 64 * 1024;

}  // namespace

void writeMainFile(const std::string& path, const std::string& fileName,
                   std::int32_t segmentCount, unsigned mode) {
  const std::string text = mainFileText(fileName, segmentCount);
  platform::FileReplacement replacement(path, mode);
  replacement.file().write(text.data(), text.size());
  // Split removes an old main file first, so this replaces nothing and is not
  // flushed: on ext4 a flush would wait for every segment just written.
  replacement.commit();
}

std::optional<bool> startsAsMainFile(const std::string& path) {
  // Only a regular file is opened: even an open that reads nothing would let a
  // program waiting to write to a pipe go on, into a pipe closed at once.
  const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::Follow);
  if (!facts || facts->kind != platform::FileKind::Regular) return std::nullopt;
  try {
    // Share::Any: a look must not stand in the way of a program writing the file.
    platform::File file = platform::File::openRead(path, platform::Share::Any);
    std::array<char, kSignature.size() + 1> head{};
    const std::size_t got = file.read(head.data(), head.size());
    return beginsWithSignature(std::string_view(head.data(), got));
  } catch (const platform::Error&) {
    return std::nullopt;
  }
}

std::optional<MainFileInfo> readMainFile(const std::string& path, std::string* why) {
  platform::File file = platform::File::openRead(path, platform::Share::Read);
  const auto buffer = std::make_unique<char[]>(kReadPieceSize);
  MainFileReader reader;
  for (;;) {
    const std::size_t got = file.read(buffer.get(), kReadPieceSize);
    if (got == 0 || !reader.feed(std::string_view(buffer.get(), got))) break;
    if (got < kReadPieceSize) break;  // read() returns less only at the end
  }
  return reader.finish(why);
}

}  // namespace splitset
