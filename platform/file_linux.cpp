// Linux part of the POSIX file layer: what only Linux offers (unnamed temporary
// files, copy_file_range, /proc/self/fd, pseudo file systems, inode flags,
// extended attributes and the ACLs stored in them).
#include <fcntl.h>
#include <linux/fs.h>  // FS_IOC_GETFLAGS and its flags
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_posix_support.h"
#include "platform/native_file_posix.h"
#include "platform/path.h"
#include "platform/temp_name.h"

namespace platform {

using namespace posix;

namespace {

constexpr std::size_t kCopyBufferSize = 1u << 20;

// Whether a failed fchmod or fchown only says that the file system keeps no such
// thing (FAT, some FUSE file systems) or that this process may not set it.
bool isUnsupportedOrRefused(int error) {
  return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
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

}  // namespace

namespace posix {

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

// Raises what the removal of the open regular file fd would fail with for the flags
// chattr(1) sets: an immutable or append-only file can be neither removed nor
// replaced, by root neither. A file system that keeps no such flags has none set.
void checkInodeFlags(int fd, const char* verb, const std::string& path) {
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) return;
  if ((flags & FS_IMMUTABLE_FL) != 0) fail(verb, path, EPERM, "It is immutable (chattr +i)");
  if ((flags & FS_APPEND_FL) != 0) fail(verb, path, EPERM, "It is append-only (chattr +a)");
}

}  // namespace posix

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

}  // namespace platform
