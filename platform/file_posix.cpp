// POSIX implementation of the file layer.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>  // FS_IOC_GETFLAGS and its flags
#endif

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/native_file_posix.h"
#include "platform/path.h"
#include "platform/temp_name.h"

namespace platform {

namespace {

constexpr const char* kInUse = "The file is in use by another program";
constexpr const char* kAccessDenied = "Access denied";
constexpr const char* kNotRegular = "Not a regular file";
constexpr const char* kNotYours =
    "It belongs to another user, in a folder where only its owner may replace it";
constexpr std::size_t kCopyBufferSize = 1u << 20;
constexpr int kCreateAttempts = 100;

// "Cannot <verb> file ...": reason says why where the system's text for error
// would not (in use, read-only, no regular file).
[[noreturn]] void fail(const char* verb, const std::string& path, int error, const char* reason) {
  throw Error(std::string(verb) + " file", path, error, reason);
}

[[noreturn]] void failErrno(const char* verb, const std::string& path, int error) {
  throw Error(std::string(verb) + " file", path, error);
}

bool isReadOnlyMode(mode_t mode) { return (mode & 0222) == 0; }

bool isReadOnlyDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) == O_RDONLY;
}

// Takes a non-blocking flock. Returns 0, or the errno of the failure: EWOULDBLOCK
// when someone else holds a conflicting lock.
int lock(int fd, Share share) {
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
void lockOrFail(int fd, Share share, const char* verb, const std::string& path) {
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
mode_t checkWritableRegularFile(int fd, const char* verb, const std::string& path) {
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
int openToHold(const std::string& path) {
  const int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(path.c_str(), O_RDONLY | flags);
  if (fd >= 0 || errno != EACCES) return fd;
  return ::open(path.c_str(), O_WRONLY | flags);
}

// Holds the file opened by openToHold under an exclusive lock, after checking it on
// the descriptor (the name may have been switched since it was looked at): a
// regular file that may be written and that nobody else holds. Returns its st_mode.
mode_t holdOpened(int fd, const char* verb, const std::string& path) {
  const mode_t mode = checkWritableRegularFile(fd, verb, path);
  lockOrFail(fd, Share::None, verb, path);
  return mode;
}

enum class Removal {
  Delete,       // deleteFile: a missing file is an error
  ForNewFile,   // a new file takes the name: nothing there is fine, a device or pipe stays
  ForReplacing, // removeForReplacement: nothing there is fine
};

void removeFile(const std::string& path, const char* verb, Removal removal);

// Whether a failed fchmod or fchown only says that the file system keeps no such
// thing (FAT, some FUSE file systems) or that this process may not set it.
bool isUnsupportedOrRefused(int error) {
  return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

}  // namespace

File::File(File&& other) noexcept
    : m_handle(std::exchange(other.m_handle, -1)), m_path(std::move(other.m_path)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (isOpen()) ::close(NativeFile::descriptor(*this));
    m_handle = std::exchange(other.m_handle, -1);
    m_path = std::move(other.m_path);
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

// The pseudo file systems whose files the kernel makes up as they are read, so that
// their sizes say nothing of their content: procfs files say 0 and read on (a
// process's page map reads hundreds of gigabytes), sysfs files say 4096.
struct PseudoFileSystem {
  std::uint32_t magic;  // every f_type is a 32-bit number
  const char* name;
};
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},         {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},         {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},   {SELINUX_MAGIC, "selinuxfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},     {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {BPF_FS_MAGIC, "bpf"},              {BINFMTFS_MAGIC, "binfmt_misc"},
    {0x62656570, "configfs"},  // CONFIGFS_MAGIC, which <linux/magic.h> lacks
};

// The name of the pseudo file system the open file fd (described by info) lies on,
// or "". Pseudo file systems have no device: they get an anonymous device number,
// of major 0, as tmpfs, NFS and Btrfs do too. Only such a file costs the fstatfs
// call, which a set of small segments on a disk would otherwise pay for each one.
std::string pseudoFileSystemOf(int fd, const struct stat& info, const std::string& path) {
  if (major(info.st_dev) != 0) return {};
  struct statfs fileSystem {};
  if (::fstatfs(fd, &fileSystem) != 0) failErrno("open", path, errno);
  for (const PseudoFileSystem& pseudo : kPseudoFileSystems) {
    if (static_cast<std::uint32_t>(fileSystem.f_type) == pseudo.magic) return pseudo.name;
  }
  return {};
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
  if (::fstat(NativeFile::descriptor(*this), &info) != 0) failErrno("read", m_path, errno);
  return static_cast<std::int64_t>(info.st_size);
}

unsigned File::mode() const {
  struct stat info {};
  if (::fstat(NativeFile::descriptor(*this), &info) != 0) failErrno("read", m_path, errno);
  return static_cast<unsigned>(info.st_mode & 07777);
}

std::size_t File::read(void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = ::read(NativeFile::descriptor(*this), bytes + done, count - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      failErrno("read", m_path, errno);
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
    if (errno != EINTR) failErrno("read", m_path, errno);
  }
}

void File::write(const void* buffer, std::size_t count) {
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(NativeFile::descriptor(*this), bytes + done, count - done);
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
      const ssize_t got = ::copy_file_range(NativeFile::descriptor(source), nullptr, NativeFile::descriptor(*this), nullptr, want, 0);
      if (got > 0) {
        done += got;
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      // The kernel cannot copy between these files, or it failed, or it reported the
      // end of the source. The buffered path goes on from the same positions: its
      // read and write tell which of the two files fails (an EIO or ENOSPC of
      // copy_file_range could be either), and some file systems report 0 for files
      // that do have data, so a plain read confirms the end.
      kernelCopy = false;
    }
    // Most calls end here only to confirm the end of the source: a small read does
    // that without the large buffer (a join of many small segments ends every one
    // here).
    if (!buffer) {
      unsigned char probe[4096];
      const std::size_t got = source.read(probe, std::min(want, sizeof probe));
      if (got == 0) break;
      write(probe, got);
      done += static_cast<std::int64_t>(got);
      buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyBufferSize);
      continue;
    }
    const std::size_t got = source.read(buffer.get(), std::min(want, kCopyBufferSize));
    if (got == 0) break;
    write(buffer.get(), got);
    done += static_cast<std::int64_t>(got);
  }
  return done;
}

void File::setMode(unsigned mode) {
  if (::fchmod(NativeFile::descriptor(*this), static_cast<mode_t>(mode)) != 0) failErrno("write", m_path, errno);
}

void File::sync() {
  if (::fsync(NativeFile::descriptor(*this)) != 0) failErrno("write", m_path, errno);
}

void File::close() {
  if (!isOpen()) return;
  const int fd = NativeFile::descriptor(*this);
  m_handle = -1;
  // Linux releases the descriptor even when close reports an error; no retry.
  if (::close(fd) != 0 && errno != EINTR) failErrno("write", m_path, errno);
}

// --- FileReplacement -------------------------------------------------------

namespace {

// Whether the unnamed file fd can be given a name later: linkat reaches it only
// through /proc/self/fd, which a chroot or a small container may lack.
bool canBeNamed(int fd) {
  struct stat through {}, direct {};
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return ::stat(self.c_str(), &through) == 0 && ::fstat(fd, &direct) == 0 &&
         through.st_dev == direct.st_dev && through.st_ino == direct.st_ino;
}

// The value of the extended attribute name of fd; nothing when there is none or the
// file system keeps none.
std::optional<std::string> attributeOf(int fd, const char* name) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(fd, name, value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile
  }
  return std::nullopt;
}

// The user extended attributes ("user.*") of fd, as name and value; none where the
// file system keeps none.
std::vector<std::pair<std::string, std::string>> userAttributesOf(int fd) {
  std::vector<std::pair<std::string, std::string>> attributes;
  const ssize_t size = ::flistxattr(fd, nullptr, 0);
  if (size <= 0) return attributes;
  std::string names(static_cast<std::size_t>(size), '\0');
  const ssize_t got = ::flistxattr(fd, names.data(), names.size());
  if (got <= 0) return attributes;
  names.resize(static_cast<std::size_t>(got));
  for (std::size_t at = 0; at < names.size();) {
    const std::string name(names.c_str() + at);
    at += name.size() + 1;
    if (!name.starts_with("user.")) continue;
    if (std::optional<std::string> value = attributeOf(fd, name.c_str())) {
      attributes.emplace_back(name, std::move(*value));
    }
  }
  return attributes;
}

// An access ACL as Linux stores it in the attribute "system.posix_acl_access": a
// version (2), then entries of a tag, permission bits (4 read, 2 write, 1 execute)
// and a user or group ID, little-endian.
constexpr const char* kAccessAcl = "system.posix_acl_access";
constexpr std::uint32_t kAclVersion = 2;
enum AclTag : std::uint16_t {
  kAclUserObj = 0x01,
  kAclUser = 0x02,
  kAclGroupObj = 0x04,
  kAclGroup = 0x08,
  kAclMask = 0x10,
  kAclOther = 0x20,
};

struct AclEntry {
  std::uint16_t tag = 0;
  std::uint16_t perm = 0;
  std::uint32_t id = 0;
};

std::uint32_t littleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

void appendLittleEndian(std::string& bytes, std::uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The entries of a stored ACL; nothing for one of another version or size.
std::optional<std::vector<AclEntry>> parseAcl(const std::string& bytes) {
  if (bytes.size() < 4 || (bytes.size() - 4) % 8 != 0 || littleEndian(bytes, 0, 4) != kAclVersion) {
    return std::nullopt;
  }
  std::vector<AclEntry> entries;
  for (std::size_t at = 4; at < bytes.size(); at += 8) {
    entries.push_back(AclEntry{static_cast<std::uint16_t>(littleEndian(bytes, at, 2)),
                               static_cast<std::uint16_t>(littleEndian(bytes, at + 2, 2)),
                               littleEndian(bytes, at + 4, 4)});
  }
  return entries;
}

std::string storedAcl(const std::vector<AclEntry>& entries) {
  std::string bytes;
  appendLittleEndian(bytes, kAclVersion, 4);
  for (const AclEntry& entry : entries) {
    appendLittleEndian(bytes, entry.tag, 2);
    appendLittleEndian(bytes, entry.perm, 2);
    appendLittleEndian(bytes, entry.id, 4);
  }
  return bytes;
}

bool hasAclTag(const std::vector<AclEntry>& entries, std::uint16_t tag) {
  return std::any_of(entries.begin(), entries.end(), [&](const AclEntry& e) { return e.tag == tag; });
}

// The permission bits that stand for acl: the owner's entry, the mask (or, without
// one, the group's entry) and the others' entry.
unsigned modeOfAcl(const std::vector<AclEntry>& acl) {
  const bool masked = hasAclTag(acl, kAclMask);
  unsigned mode = 0;
  for (const AclEntry& entry : acl) {
    const unsigned bits = entry.perm & 7u;
    if (entry.tag == kAclUserObj) mode |= bits << 6;
    if (entry.tag == (masked ? kAclMask : kAclGroupObj)) mode |= bits << 3;
    if (entry.tag == kAclOther) mode |= bits;
  }
  return mode;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& target, unsigned mode) : m_target(target) {
  const auto bits = static_cast<mode_t>(mode & 0777);
  std::string directory = directoryPart(target);
  if (directory.empty()) directory.push_back('.');  // not = ".": g++ 12 -O2 warns falsely
  // Readable too: a caller may read back what it wrote (to hash what landed).
  int fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, bits);
  if (fd >= 0 && canBeNamed(fd)) {
    m_unnamed = true;
  } else if (fd >= 0 || errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
    if (fd >= 0) ::close(fd);
    fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kCreateAttempts; ++attempt) {
      std::string name = hiddenTempName(target);
      fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, bits);
      if (fd >= 0) m_tempName = std::move(name);
      else if (errno != EEXIST) break;
    }
  }
  if (fd < 0) failErrno("create", target, errno);
  m_file = NativeFile::adopt(fd, target);
  // The bits the umask (or the directory's default ACL) left; commit() gives them
  // back. Until then a file with a name is its owner's alone: whoever opened it now
  // could read whatever is written to it later.
  struct stat made {};
  if (::fstat(fd, &made) != 0) {
    const int error = errno;
    discard();
    failErrno("create", target, error);
  }
  m_madeMode = static_cast<unsigned>(made.st_mode & 0777);
  if (!m_unnamed) ::fchmod(fd, static_cast<mode_t>(m_madeMode & 0700));
}

FileReplacement::~FileReplacement() { discard(); }

void FileReplacement::discard() noexcept {
  m_file = File();
  m_held = File();
  if (!m_tempName.empty()) {
    ::unlink(m_tempName.c_str());
    m_tempName.clear();
  }
}

namespace {

// In a sticky folder (/tmp) only the owner of a file, the owner of the folder or root
// may remove the file or rename another over it; raises that refusal for the name
// path, whose lstat is info, before anything is done that would need it.
void checkStickyFolder(const std::string& path, const struct stat& info, const char* verb) {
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

}  // namespace

void FileReplacement::holdTarget() {
  m_held = File();
  m_keepsHeld = false;
  // A link at target is replaced, so what it leads to is no concern. A device is
  // refused without being opened: opening some has effects of its own.
  struct stat info {};
  if (::lstat(m_target.c_str(), &info) != 0) {
    if (errno == ENOENT) return;
    failErrno("create", m_target, errno);
  }
  // The rename at the end would fail after all the work.
  if (!S_ISDIR(info.st_mode)) checkStickyFolder(m_target, info, "create");
  if (S_ISLNK(info.st_mode)) return;
  if (S_ISDIR(info.st_mode)) failErrno("create", m_target, EISDIR);
  if (!S_ISREG(info.st_mode)) fail("create", m_target, EINVAL, kNotRegular);
  // The old file is never written, only kept from others until it goes.
  Descriptor fd(openToHold(m_target));
  if (fd.get() < 0) failErrno("create", m_target, errno);
  holdOpened(fd.get(), "create", m_target);
  struct stat held {};
  if (::fstat(fd.get(), &held) != 0) failErrno("create", m_target, errno);
  // What the new file is to keep of it, as it is while held; given to the new file
  // by commit().
  m_heldOwner = static_cast<std::uint32_t>(held.st_uid);
  m_heldGroup = static_cast<std::uint32_t>(held.st_gid);
  m_heldMode = static_cast<unsigned>(held.st_mode & 0777);
  m_heldAcl = attributeOf(fd.get(), kAccessAcl).value_or(std::string());
  m_heldAttributes = userAttributesOf(fd.get());
  m_keepsHeld = true;
  m_held = NativeFile::adopt(fd.release(), m_target);
}

void FileReplacement::setMode(unsigned mode) {
  m_wantedMode = mode & 0777;
  // Now already where nobody else can reach the file, so that a caller's sync()
  // covers the bits; a named file stays its owner's alone until commit().
  const unsigned now = m_unnamed ? *m_wantedMode : *m_wantedMode & 0700;
  m_file.setMode(now);
}

void FileReplacement::limitReaders(const Readers& allowed, unsigned newFileBits) {
  m_allowed = allowed;
  m_newFileBits = newFileBits & 0777;
}

void FileReplacement::applyAccess() {
  const int out = NativeFile::descriptor(m_file);
  unsigned mode = 0;
  std::optional<std::vector<AclEntry>> acl;
  bool aclChanged = false;
  if (m_keepsHeld) {
    // The owner and group first: a change of owner may clear mode bits. Only root may
    // give a file away, and a user only to a group of theirs; a file system without
    // owners (FAT) refuses. An owner whom the segments did not let read does not
    // get the file: it stays the joiner's.
    const bool ownerLetIn = m_allowed.letsUser(m_heldOwner);
    const auto owner = ownerLetIn ? static_cast<uid_t>(m_heldOwner) : static_cast<uid_t>(-1);
    const auto group = static_cast<gid_t>(m_heldGroup);
    if (::fchown(out, owner, group) != 0 && errno == EPERM && owner != static_cast<uid_t>(-1) &&
        ::fchown(out, static_cast<uid_t>(-1), group) != 0) {
      // Not even the group: the new file stays the joiner's alone.
    }
    // Kept where the file system takes them; they let nobody read.
    for (const auto& [name, value] : m_heldAttributes) {
      ::fsetxattr(out, name.c_str(), value.data(), value.size(), 0);
    }
    mode = m_wantedMode.value_or(m_heldMode);
    if (!m_heldAcl.empty()) {
      acl = parseAcl(m_heldAcl);
      aclChanged = true;
    } else if (::fremovexattr(out, kAccessAcl) != 0) {
      // None was given to it by its directory's default ACL, or the file system
      // keeps none.
    }
  } else {
    mode = m_wantedMode ? *m_wantedMode : m_madeMode & m_newFileBits;
    // What the directory's default ACL gave it, if anything, its owner's, mask and
    // others' bits being those of mode.
    if (std::optional<std::string> stored = attributeOf(out, kAccessAcl)) acl = parseAcl(*stored);
  }
  struct stat now {};
  if (::fstat(out, &now) != 0) failErrno("create", m_target, errno);
  const auto group = static_cast<std::uint32_t>(now.st_gid);
  if (acl && !acl->empty()) {
    const bool masked = hasAclTag(*acl, kAclMask);
    const unsigned mask = masked ? (mode >> 3) & 7u : 7u;
    for (AclEntry& entry : *acl) {
      bool letIn = true;
      switch (entry.tag) {
        case kAclUserObj: entry.perm = static_cast<std::uint16_t>((mode >> 6) & 7u); break;
        case kAclMask: entry.perm = static_cast<std::uint16_t>(mask); break;
        case kAclOther:
          entry.perm = static_cast<std::uint16_t>(mode & 7u);
          letIn = m_allowed.letsEveryone();
          break;
        case kAclGroupObj:
          if (!masked) entry.perm = static_cast<std::uint16_t>((mode >> 3) & 7u);
          letIn = m_allowed.letsGroup(group);
          break;
        case kAclUser: letIn = m_allowed.letsUser(entry.id); break;
        case kAclGroup: letIn = m_allowed.letsGroup(entry.id); break;
        default: break;
      }
      if (!letIn && (entry.perm & 4u) != 0) {
        entry.perm = static_cast<std::uint16_t>(entry.perm & ~4u);
        aclChanged = true;
      }
    }
    mode = modeOfAcl(*acl);
    if (aclChanged) {
      const std::string bytes = storedAcl(*acl);
      if (::fsetxattr(out, kAccessAcl, bytes.data(), bytes.size(), 0) != 0) {
        // The file system keeps no ACLs (the new file may lie where the old one did
        // not, under a mount on the way): its group gets no more than the old ACL
        // gave the group, and the named users and groups nothing.
        unsigned groupBits = 0;
        for (const AclEntry& entry : *acl) {
          if (entry.tag == kAclGroupObj) groupBits = entry.perm & mask;
        }
        mode = (mode & ~070u) | (groupBits << 3);
      }
    }
  } else {
    if ((mode & 0040) != 0 && !m_allowed.letsGroup(group)) mode &= ~0040u;
    if ((mode & 0004) != 0 && !m_allowed.letsEveryone()) mode &= ~0004u;
  }
  if (::fchmod(out, static_cast<mode_t>(mode)) != 0 && !isUnsupportedOrRefused(errno)) {
    failErrno("create", m_target, errno);
  }
}

bool FileReplacement::replacesAFile() const {
  if (m_held.isOpen()) return true;
  struct stat info {};
  return ::lstat(m_target.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

void FileReplacement::flush() {
  if (m_flushed) return;
  // Without this, XFS (or ext4 mounted noauto_da_alloc) can put the new name on
  // the device before the new data: a power cut soon after would leave an empty or
  // partial file where the complete old one was. A new name replaces nothing and
  // needs no flush.
  if (replacesAFile() && ::fdatasync(NativeFile::descriptor(m_file)) != 0) {
    const int error = errno;
    discard();
    failErrno("write", m_target, error);
  }
  m_flushed = true;
}

void FileReplacement::commit() {
  try {
    flush();
    // Before the file has a name that others may reach: nobody can open it with
    // more than it is to let them.
    applyAccess();
    if (m_unnamed) {
      // Give the unnamed file a hidden name first: linkat cannot replace a file.
      const std::string self = "/proc/self/fd/" + std::to_string(NativeFile::descriptor(m_file));
      for (int attempt = 0; m_tempName.empty(); ++attempt) {
        std::string name = hiddenTempName(m_target);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          m_tempName = std::move(name);
        } else if (errno != EEXIST || attempt >= kCreateAttempts) {
          failErrno("create", m_target, errno);
        }
      }
    }
    m_file.close();
    if (::rename(m_tempName.c_str(), m_target.c_str()) != 0) failErrno("create", m_target, errno);
  } catch (...) {
    discard();
    throw;
  }
  m_tempName.clear();
  m_held = File();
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

// Raises what the removal of the open regular file fd would fail with for the flags
// chattr(1) sets: an immutable or append-only file can be neither removed nor
// replaced, by root neither. A file system that keeps no such flags has none set.
void checkInodeFlags([[maybe_unused]] int fd, [[maybe_unused]] const char* verb,
                     [[maybe_unused]] const std::string& path) {
#ifdef FS_IOC_GETFLAGS
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  if ((flags & FS_IMMUTABLE_FL) != 0) fail(verb, path, EPERM, "It is immutable (chattr +i)");
  if ((flags & FS_APPEND_FL) != 0) fail(verb, path, EPERM, "It is append-only (chattr +a)");
#endif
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
