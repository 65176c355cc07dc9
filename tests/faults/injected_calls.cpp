/*
 * Stands between the program under test and the system's file calls, so that tests can make these
 * fail, stop short or be interrupted. The GNU linker's --wrap option sends a call of read to
 * __wrap_read and binds __real_read to the library's own function. Each wrapper looks at the one
 * shared Faults object, then either returns -1 with errno set or passes the call on, and some run
 * a test's hook after a success. Syncs, renames and links can also be logged in the order they are
 * made.
 */
#include "injected_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace fault_injection {

// Linux shows each open descriptor as a link under /proc/self/fd. readlink adds no terminating
// zero, so the string is built from the returned length; a failure gives an empty name. For a
// deleted file the kernel appends " (deleted)", so a match on the name's end then fails.
std::string openFileName(int fd) {
  char target[4096];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target);
  return length > 0 ? std::string(target, static_cast<std::size_t>(length)) : std::string();
}

// Built on first use, so a wrapped call made while other static objects are still being set up
// finds it ready.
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

// Whether this call is the one of two that fails with EINTR.
bool interruptNow() {
  // One counter serves reads, writes and kernel copies together. It moves only while the fault is
  // on and is not reset, so the first call after switching on may go either way; in a single
  // thread, the retry after an EINTR gets through.
  static std::atomic<unsigned> calls = 0;  // the hashing threads read too
  if (!faults().interruptEveryOther) return false;
  return calls.fetch_add(1) % 2 == 0;
}

std::size_t limited(std::size_t count) {
  // 0 means no limit. With 1000, a request for 4096 bytes becomes 1000 and one for 300 stays 300,
  // so callers must cope with short counts.
  const std::size_t limit = faults().shortCount;
  return limit > 0 ? std::min(count, limit) : count;
}

// Whether fd is open on a file whose name ends with name (never for an empty name).
bool namedAs(int fd, const std::string& name) { return !name.empty() && openFileName(fd).ends_with(name); }

// Whether a read of count bytes of fd at offset (the file's position when -1) is
// to fail: it reaches the unreadable part.
bool readFails(int fd, off_t offset, size_t count) {
  // A match on the descriptor fails every read; a match on the name fails only those that reach
  // past readErrorAfter.
  if (fd == faults().readErrorFd) return true;
  if (!namedAs(fd, faults().readErrorName)) return false;
  if (offset < 0) offset = ::lseek(fd, 0, SEEK_CUR);
  // With readErrorAfter 1000, 500 bytes at 400 end at 900 and pass, while 500 at 600 end at 1100
  // and fail as a whole. A read ending exactly at 1000 passes.
  return offset + static_cast<off_t>(count) > faults().readErrorAfter;
}

}  // namespace

}  // namespace fault_injection

using fault_injection::faults;

extern "C" {

// Declared with C linkage, as the linker matches these names unmangled.
int __real_flock(int fd, int operation);
ssize_t __real_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                               size_t length, unsigned flags);
ssize_t __real_read(int fd, void* buffer, size_t count);
ssize_t __real_pread(int fd, void* buffer, size_t count, off_t offset);
int __real_fchmod(int fd, mode_t mode);
int __real_fchown(int fd, uid_t owner, gid_t group);
ssize_t __real_write(int fd, const void* buffer, size_t count);
int __real_fdatasync(int fd);
int __real_fsync(int fd);
int __real_rename(const char* from, const char* to);
int __real_linkat(int fromDir, const char* from, int toDir, const char* to, int flags);
int __real_close(int fd);
int __real_statfs(const char* path, struct statfs* fileSystem);

int __wrap_flock(int fd, int operation) {
  if (faults().flockError != 0) return fault_injection::fail(faults().flockError);
  // On NFS, Linux turns flock into byte-range locks, which need a descriptor open for writing for
  // an exclusive lock and for reading for a shared one. Unlocking is exempt, and a descriptor open
  // for both passes.
  if (faults().nfsLocks && (operation & LOCK_UN) == 0) {
    const int access = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    if (((operation & LOCK_EX) != 0 && access == O_RDONLY) ||
        ((operation & LOCK_SH) != 0 && access == O_WRONLY)) {
      return fault_injection::fail(EBADF);
    }
  }
  const int result = __real_flock(fd, operation);
  // The hook runs while the lock is held and before the caller goes on, so a test can change the
  // file at that exact moment.
  if (result == 0 && (operation & LOCK_UN) == 0 && faults().afterFlock) faults().afterFlock(fd);
  return result;
}

ssize_t __wrap_copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset,
                               size_t length, unsigned flags) {
  if (faults().copyRangeError != 0) return fault_injection::fail(faults().copyRangeError);
  if (fault_injection::interruptNow()) return fault_injection::fail(EINTR);
  const ssize_t copied = __real_copy_file_range(in, inOffset, out, outOffset,
                                                fault_injection::limited(length), flags);
  // Left out at the end of the file, where the copy returns 0.
  if (copied > 0 && faults().afterCopy) faults().afterCopy(in, out, copied);
  return copied;
}

ssize_t __wrap_read(int fd, void* buffer, size_t count) {
  // Checked before the interruption and with the full count asked for, so neither EINTR nor a
  // shortened read can hide the error.
  if (fault_injection::readFails(fd, -1, count)) return fault_injection::fail(faults().readError);
  if (fault_injection::interruptNow()) return fault_injection::fail(EINTR);
  return __real_read(fd, buffer, fault_injection::limited(count));
}

ssize_t __wrap_pread(int fd, void* buffer, size_t count, off_t offset) {
  if (fault_injection::readFails(fd, offset, count)) return fault_injection::fail(faults().readError);
  if (fault_injection::interruptNow()) return fault_injection::fail(EINTR);
  return __real_pread(fd, buffer, fault_injection::limited(count), offset);
}

ssize_t __wrap_write(int fd, const void* buffer, size_t count) {
  if (fd == faults().writeErrorFd || fault_injection::namedAs(fd, faults().writeErrorName)) {
    return fault_injection::fail(faults().writeError);
  }
  if (fault_injection::interruptNow()) return fault_injection::fail(EINTR);
  return __real_write(fd, buffer, fault_injection::limited(count));
}

int __wrap_fchmod(int fd, mode_t mode) {
  if (faults().modeError != 0) return fault_injection::fail(faults().modeError);
  return __real_fchmod(fd, mode);
}

int __wrap_fchown(int fd, uid_t owner, gid_t group) {
  // Shares modeError with fchmod: one setting makes both calls fail.
  if (faults().modeError != 0) return fault_injection::fail(faults().modeError);
  return __real_fchown(fd, owner, group);
}

int __wrap_fdatasync(int fd) {
  // Logged before the fault is applied, so a sync that fails appears in the log too.
  fault_injection::record("fdatasync");
  if (faults().syncError != 0) return fault_injection::fail(faults().syncError);
  const int result = __real_fdatasync(fd);
  if (result == 0 && faults().afterSync) faults().afterSync();
  return result;
}

int __wrap_fsync(int fd) {
  fault_injection::record("fsync");
  if (faults().syncError != 0) return fault_injection::fail(faults().syncError);
  const int result = __real_fsync(fd);
  if (result == 0 && faults().afterSync) faults().afterSync();
  return result;
}

int __wrap_rename(const char* from, const char* to) {
  // Only the last part of the target is logged, "rename f" for "/tmp/x/f", so the log does not
  // depend on the test's directory.
  const char* slash = std::strrchr(to, '/');
  fault_injection::record(std::string("rename ") + (slash ? slash + 1 : to));
  if (faults().renameError != 0) return fault_injection::fail(faults().renameError);
  return __real_rename(from, to);
}

int __wrap_linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  fault_injection::record("linkat");
  return __real_linkat(fromDir, from, toDir, to, flags);
}

int __wrap_close(int fd) {
  // Has to be looked up before the real close, after which the descriptor no longer leads to a
  // name.
  bool fails = fault_injection::namedAs(fd, faults().closeErrorName);
  if (faults().closeErrorForWriters) {
    const int flags = ::fcntl(fd, F_GETFL);
    fails = fails || (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY);
  }
  // The descriptor is closed even when an error is to be reported, as Linux does, so nothing
  // leaks. A real failure keeps its own errno.
  const int result = __real_close(fd);
  if (result == 0 && fails) return fault_injection::fail(faults().closeError);
  return result;
}

int __wrap_statfs(const char* path, struct statfs* fileSystem) {
  const int result = __real_statfs(path, fileSystem);
  // Only the type is replaced; sizes and free space remain those of the real file system. The cast
  // follows the field's type, which differs between architectures.
  if (result == 0 && faults().fileSystemType != 0) {
    fileSystem->f_type = static_cast<decltype(fileSystem->f_type)>(faults().fileSystemType);
  }
  return result;
}

}  // extern "C"
