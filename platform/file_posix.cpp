// POSIX implementation of the file layer.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"

namespace platform {

namespace {

constexpr const char* kInUse = "The file is in use by another program";
constexpr const char* kAccessDenied = "Access denied";
constexpr std::size_t kCopyBufferSize = 1u << 20;

[[noreturn]] void fail(const char* verb, const std::string& path, const std::string& reason) {
  throw Error(std::string("Cannot ") + verb + " file \"" + fullPath(path) + "\". " + reason);
}

[[noreturn]] void failErrno(const char* verb, const std::string& path, int error) {
  fail(verb, path, std::strerror(error));
}

bool isReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

// Takes a non-blocking flock; false when someone else holds a conflicting one.
bool lock(int fd, Share share) {
  if (share == Share::Any) return true;
  const int operation = (share == Share::None ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (::flock(fd, operation) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void clearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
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

}  // namespace

File::File(File&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = std::exchange(other.m_fd, -1);
    m_path = std::move(other.m_path);
  }
  return *this;
}

File::~File() {
  if (m_fd >= 0) ::close(m_fd);
}

File File::openRead(const std::string& path, Share share) {
  // O_NONBLOCK keeps a FIFO from stalling the open; it is cleared right after.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) failErrno("open", path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) failErrno("open", path, errno);
  if (S_ISDIR(info.st_mode)) failErrno("open", path, EISDIR);
  // Devices and pipes have no end to reach or may never deliver: splitting
  // /dev/zero would fill the disk, a pipe without a writer would split to nothing.
  if (!S_ISREG(info.st_mode)) fail("open", path, "Not a regular file");
  clearNonBlocking(fd.get());
  if (!lock(fd.get(), share)) fail("open", path, kInUse);
  return File(fd.release(), path);
}

File File::create(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) failErrno("create", path, EISDIR);
    if (isReadOnlyMode(info.st_mode)) fail("create", path, kAccessDenied);
  }
  // O_NONBLOCK: opening a FIFO for writing would otherwise wait for a reader forever.
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666));
  if (fd.get() < 0) failErrno("create", path, errno);
  clearNonBlocking(fd.get());
  if (!lock(fd.get(), Share::None)) fail("create", path, kInUse);
  if (::ftruncate(fd.get(), 0) != 0) failErrno("create", path, errno);
  return File(fd.release(), path);
}

File File::openWrite(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) failErrno("open", path, errno);
  if (S_ISDIR(info.st_mode)) failErrno("open", path, EISDIR);
  if (isReadOnlyMode(info.st_mode)) fail("open", path, kAccessDenied);
  Descriptor fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) failErrno("open", path, errno);
  clearNonBlocking(fd.get());
  if (!lock(fd.get(), Share::None)) fail("open", path, kInUse);
  return File(fd.release(), path);
}

std::int64_t File::size() const {
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) failErrno("read", m_path, errno);
  return static_cast<std::int64_t>(info.st_size);
}

unsigned File::mode() const {
  struct stat info {};
  if (::fstat(m_fd, &info) != 0) failErrno("read", m_path, errno);
  return static_cast<unsigned>(info.st_mode & 07777);
}

std::size_t File::read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(m_fd, bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno("read", m_path, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void File::write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(m_fd, bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      failErrno("write", m_path, errno);
    }
    // A write that takes nothing is a full device that did not say so.
    if (put == 0) failErrno("write", m_path, ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

std::int64_t File::copyFrom(File& source, std::int64_t count) {
  std::int64_t done = 0;
  bool kernelCopy = true;
  std::unique_ptr<unsigned char[]> buffer;
  while (done < count) {
    const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count - done, 1LL << 30));
    if (kernelCopy) {
      const ssize_t got = ::copy_file_range(source.m_fd, nullptr, m_fd, nullptr, want, 0);
      if (got > 0) {
        done += got;
        continue;
      }
      if (got < 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error == ENOSPC || error == EDQUOT || error == EFBIG) failErrno("write", m_path, error);
        if (error != EXDEV && error != ENOSYS && error != EINVAL && error != EOPNOTSUPP &&
            error != EBADF && error != ETXTBSY && error != EPERM) {
          failErrno("read", source.m_path, error);
        }
      }
      // Either the kernel cannot copy between these files, or it reported the end
      // of the source; some file systems report 0 for files that do have data, so
      // the buffered path below confirms the end with a plain read.
      kernelCopy = false;
    }
    // Not zero-filled: most calls end here only to confirm the end of the source.
    if (!buffer) buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyBufferSize);
    const std::size_t got = source.read(buffer.get(), std::min(want, kCopyBufferSize));
    if (got == 0) break;
    write(buffer.get(), got);
    done += static_cast<std::int64_t>(got);
  }
  return done;
}

void File::setMode(unsigned mode) {
  if (::fchmod(m_fd, static_cast<mode_t>(mode)) != 0) failErrno("write", m_path, errno);
}

void File::sync() {
  if (::fsync(m_fd) != 0) failErrno("write", m_path, errno);
}

void File::close() {
  if (m_fd < 0) return;
  const int fd = std::exchange(m_fd, -1);
  // Linux releases the descriptor even when close reports an error; no retry.
  if (::close(fd) != 0 && errno != EINTR) failErrno("write", m_path, errno);
}

// --- FileReplacement -------------------------------------------------------

namespace {

std::string randomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kDigits[generator() % 36];
  return suffix;
}

std::string hiddenTempName(const std::string& target) {
  // Only a prefix of the target's name: the whole name plus the additions could pass
  // the file system's limit on a name (255 bytes) for a target that is just below it.
  constexpr std::size_t kNamePrefix = 200;
  return directoryPart(target) + "." + fileNamePart(target).substr(0, kNamePrefix) +
         ".dezevira-" + randomSuffix();
}

}  // namespace

FileReplacement::FileReplacement(const std::string& target) : m_target(target) {
  std::string directory = directoryPart(target);
  if (directory.empty()) directory.push_back('.');  // not = ".": g++ 12 -O2 warns falsely
  int fd = ::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  if (fd >= 0) {
    m_unnamed = true;
  } else if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
      std::string name = hiddenTempName(target);
      fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) m_tempName = std::move(name);
      else if (errno != EEXIST) break;
    }
  }
  if (fd < 0) failErrno("create", target, errno);
  m_file = File(fd, target);
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() noexcept {
  m_file = File();
  if (!m_tempName.empty()) {
    ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }
}

void FileReplacement::commit() {
  if (m_unnamed) {
    // Give the unnamed file a hidden name first: linkat cannot replace a file.
    const std::string self = "/proc/self/fd/" + std::to_string(m_file.descriptor());
    for (int attempt = 0; m_tempName.empty(); ++attempt) {
      std::string name = hiddenTempName(m_target);
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        m_tempName = std::move(name);
      } else if (errno != EEXIST || attempt >= 100) {
        const int error = errno;
        discard();
        failErrno("create", m_target, error);
      }
    }
  }
  try {
    m_file.close();
  } catch (...) {
    discard();
    throw;
  }
  if (::rename(m_tempName.c_str(), m_target.c_str()) != 0) {
    const int error = errno;
    discard();
    failErrno("create", m_target, error);
  }
  m_tempName.clear();
}

// --- attributes and directory entries --------------------------------------

std::optional<std::uint32_t> fileAttributes(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  std::uint32_t attributes = 0;
  if (isReadOnlyMode(info.st_mode)) attributes |= kAttributeReadOnly;
  if (S_ISDIR(info.st_mode)) attributes |= kAttributeDirectory;
  return attributes;
}

bool setFileAttributes(const std::string& path, std::uint32_t attributes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  if ((attributes & kAttributeReadOnly) != 0) {
    mode &= static_cast<mode_t>(~0222);
  } else if (isReadOnlyMode(mode)) {
    mode |= S_IWUSR;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

bool fileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool directoryExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

namespace {

// Removes path as deleteFile promises; errors say "Cannot <verb> file ...". A file
// that is already gone counts as removed when missingIsFine.
void removeFile(const std::string& path, const char* verb, bool missingIsFine) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT && missingIsFine) return;
    failErrno(verb, path, errno);
  }
  if (S_ISDIR(info.st_mode)) failErrno(verb, path, EISDIR);
  const bool regular = S_ISREG(info.st_mode);
  if (regular && isReadOnlyMode(info.st_mode)) fail(verb, path, kAccessDenied);
  // A file that someone holds open under a lock is in use and stays. Our lock is
  // held across the unlink, so nobody can take the file between the check and it.
  const Descriptor fd(regular ? ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK) : -1);
  if (fd.get() >= 0 && !lock(fd.get(), Share::None)) fail(verb, path, kInUse);
  if (::unlink(path.c_str()) != 0 && !(errno == ENOENT && missingIsFine)) {
    failErrno(verb, path, errno);
  }
}

}  // namespace

void deleteFile(const std::string& path) { removeFile(path, "delete", false); }

void removeForReplacement(const std::string& path) { removeFile(path, "create", true); }

bool createDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

}  // namespace platform
