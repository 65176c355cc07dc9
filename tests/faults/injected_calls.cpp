#include "injected_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fault_injection {

Faults& faults() {
  static Faults instance;
  return instance;
}

namespace {

int fail(int error) {
  errno = error;
  return -1;
}

void record(const std::string& event) {
  if (faults().recording) faults().log.push_back(event);
}

}  // namespace

}  // namespace fault_injection

using fault_injection::faults;

extern "C" {

int __real_flock(int fd, int operation);
ssize_t __real_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                               size_t length, unsigned flags);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);

int __wrap_flock(int fd, int operation) {
  if (faults().flockError != 0) return fault_injection::fail(faults().flockError);
  if (faults().nfsLocks && (operation & LOCK_UN) == 0) {
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (((operation & LOCK_EX) != 0 && access == O_RDONLY) ||
        ((operation & LOCK_SH) != 0 && access == O_WRONLY)) {
      return fault_injection::fail(EBADF);
    }
  }
  return __real_flock(fd, operation);
}

ssize_t __wrap_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                               size_t length, unsigned flags) {
  if (faults().copyRangeError != 0) return fault_injection::fail(faults().copyRangeError);
  return __real_copy_file_range(in, inOffset, out, outOffset, length, flags);
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  if (fd == faults().readErrorFd) return fault_injection::fail(faults().readError);
  return __real_read(fd, buffer, count);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  if (fd == faults().writeErrorFd) return fault_injection::fail(faults().writeError);
  return __real_write(fd, buffer, count);
}

int __wrap_fdatasync(int fd) {
  fault_injection::record("fdatasync");
  if (faults().syncError != 0) return fault_injection::fail(faults().syncError);
  return __real_fdatasync(fd);
}

int __wrap_fsync(int fd) {
  fault_injection::record("fsync");
  if (faults().syncError != 0) return fault_injection::fail(faults().syncError);
  return __real_fsync(fd);
}

int __wrap_rename(const char* from, const char* to) {
  const char* slash = std::strrchr(to, '/');
  fault_injection::record(std::string("rename ") + (slash ? slash + 1 : to));
  if (faults().renameError != 0) return fault_injection::fail(faults().renameError);
  return __real_rename(from, to);
}

int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  fault_injection::record("linkat");
  return __real_linkat(fromDir, from, toDir, to, flags);
}

}  // extern "C"
