#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"

// Inside the POSIX implementation of the file layer only: what its plain POSIX part
// (file_posix.cpp) and its Linux part (file_linux.cpp) share.
namespace platform::posix {

inline constexpr const char* kInUse = "The file is in use by another program";
inline constexpr const char* kAccessDenied = "Access denied";
inline constexpr const char* kNotRegular = "Not a regular file";
inline constexpr const char* kNotYours =
    "It belongs to another user, in a folder where only its owner may replace it";
inline constexpr int kCreateAttempts = 100;

// "Cannot <verb> file ...": reason says why where the system's text for error
// would not (in use, read-only, no regular file).
[[noreturn]] inline void fail(const char* verb, const std::string& path, int error, const char* reason) {
  throw Error(std::string(verb) + " file", path, fullPath(path), error, reason);
}

[[noreturn]] inline void failErrno(const char* verb, const std::string& path, int error) {
  throw Error(std::string(verb) + " file", path, fullPath(path), error);
}

// The same for an open file, named as it was when it was opened.
[[noreturn]] inline void failErrno(const char* verb, const File& file, int error) {
  throw Error(std::string(verb) + " file", file.path(), file.fullPath(), error);
}

inline bool isReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

inline bool isReadOnlyDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// Takes a non-blocking flock. Returns 0, or the errno of the failure: EWOULDBLOCK
// when someone else holds a conflicting lock.
inline int lock(int fd, Share share) {
  if (share == Share::Any) return 0;
  int operation = (share == Share::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return 0;
    const int error = errno;
    if (error == EINTR) continue;
    // NFS: Linux emulates flock there with byte-range locks, and an exclusive one
    // needs a descriptor open for writing, so a reader gets EBADF. A shared lock is
    // the most such a file system gives a reader; it still keeps every writer out.
    if (error == EBADF && (operation & LOCK_EX) != 0 && isReadOnlyDescriptor(fd)) {
      operation = LOCK_SH | LOCK_NB;
      continue;
    }
    return error;
  }
}

// Locks fd or raises "Cannot <verb> file ...": "in use" only when someone else
// holds the file, the system's reason otherwise.
inline void lockOrFail(int fd, Share share, const char* verb, const std::string& path) {
  const int error = lock(fd, share);
  if (error == EWOULDBLOCK) fail(verb, path, error, kInUse);
  if (error != 0) failErrno(verb, path, error);
}

class Descriptor {  // closes on scope exit unless released
 public:
  explicit Descriptor(int fd) : m_fd(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const { return m_fd; }
  int release() { return std::exchange(m_fd, -1); }

 private:
  int m_fd;
};

// Raises "Cannot <verb> file ..." unless fd is a regular file with a write bit;
// returns its st_mode.
inline mode_t checkWritableRegularFile(int fd, const char* verb, const std::string& path) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) failErrno(verb, path, errno);
  if (S_ISDIR(info.st_mode)) failErrno(verb, path, EISDIR);
  if (!S_ISREG(info.st_mode)) fail(verb, path, EINVAL, kNotRegular);
  if (isReadOnlyMode(info.st_mode)) fail(verb, path, EACCES, kAccessDenied);
  return info.st_mode;
}

// Opens the existing file at path only to hold it, never through a link: read-only
// where it may be read, for writing where it may only be written (mode 0200), so that
// its lock can be asked for either way. -1 with errno when it cannot be opened.
inline int openToHold(const std::string& path) {
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(path.c_str(), O_WRONLY | flags);
}

// Holds the file opened by openToHold under an exclusive lock, after checking it on
// the descriptor (the name may have been switched since it was looked at): a
// regular file that may be written and that nobody else holds. Returns its st_mode.
inline mode_t holdOpened(int fd, const char* verb, const std::string& path) {
  const mode_t mode = checkWritableRegularFile(fd, verb, path);
  lockOrFail(fd, Share::None, verb, path);
  return mode;
}

// In a sticky folder (/tmp) only the owner of a file, the owner of the folder or root
// may remove the file or rename another over it; raises that refusal for the name
// path, whose lstat is info, before anything is done that would need it.
inline void checkStickyFolder(const std::string& path, const struct stat& info, const char* verb) {
  const uid_t self = ::geteuid();
  if (self == 0 || info.st_uid == self) return;
  std::string folder = directoryPart(path);
  if (folder.empty()) folder.push_back('.');
  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) failErrno(verb, path, errno);
  if ((folderInfo.st_mode & S_ISVTX) != 0 && folderInfo.st_uid != self) {
    fail(verb, path, EPERM, kNotYours);
  }
}

// Implemented for each system: the name of the pseudo file system the open file fd
// (described by info) lies on ("proc", "sysfs", ...), or "" for one that stores
// files. Raises "Cannot open file ...".
std::string pseudoFileSystemOf(int fd, const struct stat& info, const std::string& path);

// Implemented for each system: raises what the removal of the open regular file fd
// would fail with for flags of the file that no permission bit shows (an immutable
// or append-only file); "Cannot <verb> file ...".
void checkInodeFlags(int fd, const char* verb, const std::string& path);

}  // namespace platform::posix
