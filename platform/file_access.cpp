// The file services that need nothing of the system beyond File.
#include <string>

#include "platform/error.h"
#include "platform/file_access.h"

namespace platform {

// Loads a file into one string: the size is checked against limit before memory is taken for it,
// then exactly that many bytes are read.
std::string readWholeFile(const std::string& path, Share share, std::int64_t limit) {
  File file = File::openRead(path, share);
  const std::int64_t size = file.size();
  if (size > limit) {
    throw Error("read file", path, file.fullPath(), ErrorKind::Other,
                "It is larger than " + std::to_string(limit >> 20) + " MiB");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  // Bytes appended since size() are left out; a shorter count raises.
  if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
    throw Error("read file", path, file.fullPath(), 0, "The file ended before its size was read");
  }
  return bytes;
}

}  // namespace platform
