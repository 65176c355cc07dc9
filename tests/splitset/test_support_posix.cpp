// The parts of the test support that need POSIX: mkdtemp, tmpfs mounts, permission
// bits, and a child process that holds a flock.
#include "test_support.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fs = std::filesystem;

namespace splitset_test {

std::string TempDirTest::makeTempDir() {
  const char* base = std::getenv("TMPDIR");
  // TMPDIR counts only when it is set and not empty. mkdtemp replaces the six X in place, so
  // pattern has to be a writable string.
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dezevira-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << std::strerror(errno);
    return "";
  }
  return pattern;
}

void TempDirTest::unmountAll() {
  // Goes backwards, so that a mount made inside another comes off before it. MNT_DETACH works even
  // while a file in the mount is still open.
  for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
    if (::umount2(it->c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << *it << ": " << std::strerror(errno);
    }
  }
}

bool TempDirTest::mountTmpfs(const std::string& name, const std::string& size, std::string* why,
                             const std::string& moreOptions) {
  if (!runningAsRoot()) {
    *why = "mounting a tmpfs needs root";
    return false;
  }
  const std::string target = path(name);
  fs::create_directory(target);
  // With size "1m" and moreOptions "nr_inodes=6" this gives "size=1m,mode=0755,nr_inodes=6".
  const std::string options = "size=" + size + ",mode=0755" + (moreOptions.empty() ? "" : "," + moreOptions);
  if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    *why = "mount -t tmpfs failed: " + std::string(std::strerror(errno));
    return false;
  }
  // Recorded only after success, since unmountAll reports a test failure for an entry it cannot
  // unmount.
  m_mounts.push_back(target);
  return true;
}

bool TempDirTest::remountReadOnly(const std::string& name) {
  const std::string target = path(name);
  return ::mount("tmpfs", target.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool symbolicLinksUnavailable(std::string* /*why*/) { return false; }

fs::path fsPath(const std::string& path) { return fs::path(path); }

std::string bytesOf(const fs::path& name) { return name.string(); }

void resizeFile(const std::string& path, std::uint64_t size) { fs::resize_file(path, size); }

void setReadOnly(const std::string& path, bool readOnly) {
  // Taking the bits away and giving them back is not symmetrical: 0664 becomes 0444 and then 0644,
  // because only the owner's bit returns.
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (readOnly) {
    fs::permissions(path, write, fs::perm_options::remove);
  } else {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

bool runningAsRoot() { return ::geteuid() == 0; }

bool setInodeFlag(const std::string& path, InodeFlag flag, bool set, std::string* why) {
  // Read access is enough for the flag calls, and an immutable file cannot be opened for writing.
  // O_NOFOLLOW refuses a link at path instead of changing its target.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    *why = path + ": " + std::strerror(errno);
    return false;
  }
  const int bit = flag == InodeFlag::Immutable ? FS_IMMUTABLE_FL : FS_APPEND_FL;
  int flags = 0;
  // The flags are read first so that the later call keeps the others the file has.
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = set ? (flags | bit) : (flags & ~bit);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  if (!done) {
    *why = std::string("the test folder's file system or this user cannot set chattr flags (") +
           std::strerror(errno) + ")";
  }
  ::close(fd);
  return done;
}

InodeFlagsCleared::~InodeFlagsCleared() {
  std::string why;
  for (const std::string& path : m_paths) {
    // The list does not say which flag a file was given, so both are cleared; a failure here goes
    // unreported.
    setInodeFlag(path, InodeFlag::Immutable, false, &why);
    setInodeFlag(path, InodeFlag::AppendOnly, false, &why);
  }
}

ForeignLock::ForeignLock(const std::string& path) {
  // ready carries the child's one-byte answer to the parent. No data goes through release: closing
  // its write end is the signal to finish.
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    throw std::runtime_error("pipe failed");
  }
  m_child = ::fork();
  if (m_child == 0) {
    // The child: lock, say so, wait until the parent closes its end (or dies).
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // LOCK_NB makes a file that is already locked answer 'n' at once; otherwise the child would
    // wait, and the constructor with it.
    const char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
    char ignored;
    // read returns 0 once no write end is open, which is why the child had to close its own copy
    // of release[1] above.
    while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  m_release = release[1];
  // No destructor runs for an object whose constructor throws, so the pipe ends are closed here.
  if (m_child < 0) {
    ::close(ready[0]);
    ::close(m_release);
    throw std::runtime_error("fork failed");
  }
  char answer = 'n';
  ssize_t got;
  do {
    got = ::read(ready[0], &answer, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  // A child that dies before answering closes its end of the pipe; read then gives 0 and the lock
  // counts as not held.
  m_holding = got == 1 && answer == 'y';
}

ForeignLock::~ForeignLock() {
  // Closed before the wait: the child ends only on this signal, so waiting first would hang. The
  // lock is gone once the child has ended.
  if (m_release >= 0) ::close(m_release);
  if (m_child > 0) {
    int status = 0;
    while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace splitset_test
