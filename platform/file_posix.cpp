// POSIX implementation of the file layer; what only Linux offers is in
// file_linux.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_posix_support.h"
#include "platform/native_file_posix.h"
#include "platform/path.h"

namespace platform {

using namespace posix;

namespace {

enum class Removal {
  Delete,       // deleteFile: a missing file is an error
  ForNewFile,   // a new file takes the name: nothing there is fine, a device or pipe stays
  ForReplacing, // removeForReplacement: nothing there is fine
};

void removeFile(const std::string& path, const char* verb, Removal removal);

}  // namespace

File::File(File&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_path(std::move(other.m_path)),
      m_fullPath(std::move(other.m_fullPath)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::close(NativeFile::descriptor(*this));
    m_handle = std::exchange(other.m_handle, -1);
    m_path = std::move(other.m_path);
    m_fullPath = std::move(other.m_fullPath);
  }
  return *this;
}

File::~File() {
  if (isOpen()) ::close(NativeFile::descriptor(*this));
}

namespace {

// Refuses, as "Cannot open file ...", what a file to read may not be. Devices and
// pipes have no end to reach or may never deliver: splitting /dev/zero would fill
// the disk, a pipe without a writer would split to nothing.
FileStatus readableStatus(const struct stat& info, const std::string& path) {
  if (S_ISDIR(info.st_mode)) failErrno("open", path, EISDIR);
  if (!S_ISREG(info.st_mode)) fail("open", path, EINVAL, kNotRegular);
  return FileStatus{static_cast<std::int64_t>(info.st_size), static_cast<unsigned>(info.st_mode & 07777),
                    static_cast<std::uint32_t>(info.st_uid), static_cast<std::uint32_t>(info.st_gid), {}};
}

}  // namespace

File File::openRead(const std::string& path, Share share, FileStatus* status) {
  // O_NONBLOCK keeps a FIFO from stalling the open; it is cleared right after.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) failErrno("open", path, errno);
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) failErrno("open", path, errno);
  FileStatus seen = readableStatus(info, path);
  if (status != nullptr) seen.pseudoFileSystem = pseudoFileSystemOf(fd.get(), info, path);
  // O_NONBLOCK stays: it has no effect on a regular file, and one call less counts
  // when a set has a hundred thousand small segments.
  lockOrFail(fd.get(), share, "open", path);
  if (status != nullptr) *status = std::move(seen);
  return NativeFile::adopt(fd.release(), path);
}

FileStatus readableFileStatus(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) failErrno("open", path, errno);
  return readableStatus(info, path);
}

File File::create(const std::string& path, unsigned mode) {
  // A new file every time: O_EXCL never follows a link at the name, and the file
  // gets exactly the bits asked for, whatever an old one had.
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    // Readable too, so that what was written can be read back (hashed) through the
    // same open file, whatever happens to the name meanwhile. A file created by
    // this open is opened whatever its permission bits say.
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         static_cast<mode_t>(mode & 0777)));
    if (fd.get() >= 0) {
      try {
        lockOrFail(fd.get(), Share::None, "create", path);
      } catch (const Error&) {
        ::unlink(path.c_str());  // the empty file just made would be left behind
        throw;
      }
      return NativeFile::adopt(fd.release(), path);
    }
    if (errno != EEXIST) failErrno("create", path, errno);
    removeFile(path, "create", Removal::ForNewFile);
  }
  failErrno("create", path, EEXIST);  // someone keeps putting a file there
}

std::int64_t File::size() const {
  struct stat info {};
  if (::fstat(NativeFile::descriptor(*this), &info) != 0) failErrno("read", *this, errno);
  return static_cast<std::int64_t>(info.st_size);
}

unsigned File::mode() const {
  struct stat info {};
  if (::fstat(NativeFile::descriptor(*this), &info) != 0) failErrno("read", *this, errno);
  return static_cast<unsigned>(info.st_mode & 07777);
}

std::size_t File::read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(NativeFile::descriptor(*this), bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno("read", *this, errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t File::readSome(void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t got = ::read(NativeFile::descriptor(*this), buffer, count);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) failErrno("read", *this, errno);
  }
}

void File::write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(NativeFile::descriptor(*this), bytes + done, count - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      failErrno("write", *this, errno);
    }
    // A write that takes nothing is a full device that did not say so.
    if (put == 0) failErrno("write", *this, ENOSPC);
    done += static_cast<std::size_t>(put);
  }
}

void File::setMode(unsigned mode) {
  if (::fchmod(NativeFile::descriptor(*this), static_cast<mode_t>(mode)) != 0) failErrno("write", *this, errno);
}

void File::sync() {
  if (::fsync(NativeFile::descriptor(*this)) != 0) failErrno("write", *this, errno);
}

void File::close() {
  if (!isOpen()) return;
  const int fd = NativeFile::descriptor(*this);
  m_handle = -1;
  // Linux releases the descriptor even when close reports an error; no retry.
  if (::close(fd) != 0 && errno != EINTR) failErrno("write", *this, errno);
}

// --- the read-only state and removal --------------------------------------

bool setReadOnly(const std::string& path, bool readOnly) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return false;
  mode_t mode = info.st_mode & 07777;
  if (readOnly) {
    mode &= static_cast<mode_t>(~0222);
  } else if (isReadOnlyMode(mode)) {
    mode |= S_IWUSR;
  }
  return ::chmod(path.c_str(), mode) == 0;
}

namespace {

// Raises what unlink(2) of the name path, whose lstat is info, would fail with for
// reasons of its folder: a folder this process may not write ("Permission denied"),
// one on a read-only mount ("Read-only file system"), or a sticky folder (/tmp) in
// which only the owner of a file, the owner of the folder or root may remove it.
void checkFolderLetsRemove(const std::string& path, const struct stat& info, const char* verb) {
  std::string folder = directoryPart(path);
  if (folder.empty()) folder.push_back('.');
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
    failErrno(verb, path, errno);
  }
  checkStickyFolder(path, info, verb);
}

// Looks at what lstat found at path (info) as removing it would, and raises what that
// removal would refuse ("Cannot <verb> file ..."). Returns a regular file there held
// under an exclusive lock, or -1 for a link, a pipe or a device, or a file gone (or
// switched for a link, which is not followed) since it was looked at.
int holdForRemoval(const std::string& path, const struct stat& info, const char* verb,
                   Removal removal) {
  if (S_ISDIR(info.st_mode)) failErrno(verb, path, EISDIR);
  const bool regular = S_ISREG(info.st_mode);
  if (!regular && !S_ISLNK(info.st_mode) && removal == Removal::ForNewFile) {
    fail(verb, path, EINVAL, kNotRegular);
  }
  checkFolderLetsRemove(path, info, verb);
  if (!regular) return -1;
  if (isReadOnlyMode(info.st_mode)) fail(verb, path, EACCES, kAccessDenied);
  // A file that someone holds open under a lock is in use and stays.
  Descriptor fd(openToHold(path));
  if (fd.get() < 0 && errno != ENOENT && errno != ELOOP) failErrno(verb, path, errno);
  if (fd.get() >= 0) {
    holdOpened(fd.get(), verb, path);
    checkInodeFlags(fd.get(), verb, path);
  }
  return fd.release();
}

// Removes path as deleteFile promises; errors say "Cannot <verb> file ...".
void removeFile(const std::string& path, const char* verb, Removal removal) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    // A name too long for the file system cannot hold a file either.
    if ((errno == ENOENT || errno == ENAMETOOLONG) && removal != Removal::Delete) return;
    failErrno(verb, path, errno);
  }
  // Our lock is held across the unlink, so nobody can take the file between the
  // check and it.
  const Descriptor held(holdForRemoval(path, info, verb, removal));
  if (::unlink(path.c_str()) != 0 && !(errno == ENOENT && removal != Removal::Delete)) {
    failErrno(verb, path, errno);
  }
}

}  // namespace

void deleteFile(const std::string& path) { removeFile(path, "delete", Removal::Delete); }

void removeForReplacement(const std::string& path) {
  removeFile(path, "create", Removal::ForReplacing);
}

void checkReplaceable(const std::string& path, Replacing replacing) {
  const Removal removal =
      replacing == Replacing::ByNewFile ? Removal::ForNewFile : Removal::ForReplacing;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    failErrno("create", path, errno);  // a name too long for the file system, among others
  }
  const Descriptor held(holdForRemoval(path, info, "create", removal));
}

bool createDirectory(const std::string& path) { return ::mkdir(path.c_str(), 0777) == 0; }

}  // namespace platform
