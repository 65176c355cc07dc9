#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// The fault-injection test binary is linked with --wrap for a few system calls
// (see CMakeLists.txt), so that every call the program's own code makes to them
// passes through here first. Unarmed, each wrapper just makes the real call.
namespace fault_injection {

// The name of the file the descriptor fd is open on, as the kernel shows it; "" when
// it cannot be told.
std::string openFileName(int fd);

// XFS's f_type: a file system whose files may share blocks.
inline constexpr long kBlockSharingType = 0x58465342;

struct Faults {
  // flock as Linux emulates it over NFS: an exclusive lock needs a descriptor
  // open for writing and a shared one a descriptor open for reading; otherwise
  // the call fails with EBADF.
  bool nfsLocks = false;
  int flockError = 0;        // every flock fails with this errno
  int copyRangeError = 0;    // every copy_file_range fails with this errno
  int readErrorFd = -1;      // reads (read, pread) of this descriptor fail with readError
  int readError = 0;
  // Reads (read, pread) of any descriptor open on a file whose name ends with this
  // fail with readError when they reach past its first readErrorAfter bytes (a disk
  // sector that cannot be read).
  std::string readErrorName;
  off_t readErrorAfter = 0;
  int writeErrorFd = -1;     // writes to this descriptor fail with writeError
  // Writes to any descriptor open on a file whose name ends with this fail with
  // writeError.
  std::string writeErrorName;
  int writeError = 0;
  // close of any descriptor open on a file whose name ends with this fails with
  // closeError after it closed the descriptor, as Linux does for a write error that
  // shows only then (NFS, a full quota).
  std::string closeErrorName;
  int closeError = 0;
  // With closeError, the close of every descriptor open for writing fails so too:
  // also a file that has no name yet (a join's unnamed new file).
  bool closeErrorForWriters = false;
  int syncError = 0;         // fdatasync and fsync fail with this errno
  int renameError = 0;       // rename fails with this errno
  int modeError = 0;         // fchmod and fchown fail with this errno
  // When above zero, read, pread, write and copy_file_range are each asked for at
  // most this many bytes, so that every one of them delivers short counts.
  std::size_t shortCount = 0;
  // Every other call of read, pread, write and copy_file_range fails with EINTR
  // before it does anything.
  bool interruptEveryOther = false;
  // Called after each copy_file_range that copied bytes, with its descriptors and
  // how many it copied: a test may change either file there, as another program
  // could between the copy and a later read.
  std::function<void(int in, int out, ssize_t copied)> afterCopy;
  // When not 0, statfs tells this file system type (f_type) for every path:
  // kBlockSharingType makes the program treat any file system as one that shares
  // blocks between files (a join then copies inside the kernel and reads back).
  long fileSystemType = 0;
  // Called after each flock that took a lock, with its descriptor: a test may change
  // the file there, as a program that ignores locks could right after an open.
  std::function<void(int fd)> afterFlock;
  // Called after each fdatasync and fsync that succeeded.
  std::function<void()> afterSync;
  // While true, the calls that make a file durable or give it its name are
  // logged in order: "fdatasync", "fsync", "linkat", "rename <new name's last part>".
  bool recording = false;
  std::vector<std::string> log;
};

// The faults in force. Tests arm them through ArmedFaults.
Faults& faults();

// Arms faults for its lifetime; everything is back to normal after it.
class ArmedFaults {
 public:
  ArmedFaults() { faults() = Faults(); }
  ArmedFaults(const ArmedFaults&) = delete;
  ArmedFaults& operator=(const ArmedFaults&) = delete;
  ~ArmedFaults() { faults() = Faults(); }
  Faults* operator->() { return &faults(); }
};

}  // namespace fault_injection
