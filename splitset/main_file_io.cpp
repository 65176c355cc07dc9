// Reading and writing main files on disk.
#include <memory>

#include "platform/file.h"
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
