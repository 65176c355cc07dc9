// POSIX implementation of the replacement helpers.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error.h"
#include "platform/path.h"
#include "platform/replacing.h"

namespace platform {

namespace {

[[noreturn]] void failCreate(const std::string& path, const std::string& reason) {
  throw Error("Cannot create file \"" + fullPath(path) + "\". " + reason);
}

}  // namespace

void removeForReplacement(const std::string& path) {
  struct stat info {};
  // lstat looks at the name itself, so a symbolic link, even a dangling one, skips the
  // regular-file checks and is unlinked while its target stays.
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    failCreate(path, std::strerror(errno));
  }
  if (S_ISDIR(info.st_mode)) failCreate(path, std::strerror(EISDIR));
  int fd = -1;
  if (S_ISREG(info.st_mode)) {
    // unlink asks for write permission on the directory, not on the file, so without this test a
    // file of mode 0444 (0444 & 0222 is 0) could be removed.
    if ((info.st_mode & 0222) == 0) failCreate(path, "Access denied");
    // Held across the unlink, so nobody can take the file between the check and it.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
      int locked;
      do {
        // LOCK_NB makes a lock held through another open fail at once instead of waiting for it.
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
      } while (locked != 0 && errno == EINTR);
      if (locked != 0) {
        ::close(fd);
        failCreate(path, "The file is in use by another program");
      }
    }
  }
  const int removed = ::unlink(path.c_str());
  // Kept before close, which may change errno.
  const int error = errno;
  if (fd >= 0) ::close(fd);
  // ENOENT here means the file went away after lstat; the name is free, as wanted.
  if (removed != 0 && error != ENOENT) failCreate(path, std::strerror(error));
}

unsigned permissionBits(const File& file) {
  struct stat info {};
  if (::fstat(file.descriptor(), &info) != 0) {
    throw Error("Cannot read file \"" + fullPath(file.path()) + "\". " + std::strerror(errno));
  }
  // Drops the file type: 0100644 gives 0644.
  return static_cast<unsigned>(info.st_mode & 07777);
}

}  // namespace platform
