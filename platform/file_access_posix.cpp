// POSIX implementation of the extra file services.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/path.h"

namespace platform {

std::size_t readAt(File& file, std::int64_t offset, void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::pread(file.descriptor(), bytes + done, count - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("Cannot read file \"" + fullPath(file.path()) + "\". " + std::strerror(errno));
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string readWholeFile(const std::string& path, Share share, std::int64_t limit) {
  File file = File::openRead(path, share);
  const std::int64_t size = file.size();
  if (size > limit) {
    throw Error("Cannot read file \"" + fullPath(path) + "\". It is larger than " +
                std::to_string(limit >> 20) + " MiB");
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (file.read(bytes.data(), bytes.size()) != bytes.size()) {
    throw Error("Cannot read file \"" + fullPath(path) + "\". The file ended before its size was read");
  }
  return bytes;
}

std::optional<unsigned> fileMode(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<unsigned>(info.st_mode & 07777);
}

}  // namespace platform
