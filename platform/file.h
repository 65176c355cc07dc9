#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/path.h"

// Files as the program sees them. Sharing follows the desktop convention the program
// was designed for: an open either lets nobody else in, lets others read, or does not
// care. It is carried out with flock(2), which binds every program that takes flock
// locks. A file without any write permission bit is read-only, and the layer itself
// refuses to replace, truncate, write or delete it, also for root.
//
// Whatever the layer creates or replaces, it never writes through a symbolic link at
// that name: the link itself is replaced by a new regular file. Reading follows links.
//
// On Windows sharing is the system's own share mode, which binds every program,
// and the read-only attribute is the real FILE_ATTRIBUTE_READONLY; the layer still
// refuses a read-only file itself, as some emulations let an administrator write
// one. Names are UTF-8 and reach the system as UTF-16; a name that is no valid
// UTF-8 is refused ("The name is not valid UTF-8"). Permission bits there stand for
// the attribute: a read-only file has 0444, any other 0666, and bits without any
// write bit make a file read-only.
//
// Every failure raises platform::Error with a text for the user that names the
// file's full path.
namespace platform {

enum class Share {
  None,     // nobody else may open the file while we hold it (exclusive lock;
            // on Windows no sharing: it fails while anyone else has it open)
  Read,     // others may read, nobody may write (shared lock; FILE_SHARE_READ)
  Any,      // no lock at all (others may read, write and delete it)
};

// What a file was when it was looked at: its size, its permission bits (07777), its
// owner and its group (the system's user and group IDs; 0 on Windows), and, from
// File::openRead only, the pseudo file system it lies on ("proc", "sysfs",
// "debugfs", ...), or "" for a file system that stores files. A file of a pseudo
// file system is made up by the kernel as it is read: its size says nothing of what
// it holds (0 for a file that reads gigabytes).
struct FileStatus {
  std::int64_t size = 0;
  unsigned mode = 0;
  std::uint32_t owner = 0;
  std::uint32_t group = 0;
  std::string pseudoFileSystem;
};

// Those whom some files all let read, as far as their owners, groups and permission
// bits tell: a file lets its owner read (who may give themselves the right at any
// time), the members of its group when its group may read, and everyone when its
// group and others may. Root, who reads every file, counts as let in always. It is
// no more than what can be told without knowing who is in which group: a user let
// in only as a member of some group is not counted as let in by name. A file's ACL is
// not looked at: its permission bits stand for it. It starts as everyone.
class Readers {
 public:
  // Narrows to those whom a file with status (as File::openRead gave it) also lets
  // read.
  void admitOnly(const FileStatus& status);

  bool letsEveryone() const { return m_everyone; }
  bool letsUser(std::uint32_t user) const;
  bool letsGroup(std::uint32_t group) const;

 private:
  bool m_everyone = true;
  std::vector<std::uint32_t> m_users;   // when not everyone
  std::vector<std::uint32_t> m_groups;  // when not everyone: their members all may
};

class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing regular file for reading, and gives what it was at the open
  // in *status when asked. Raises "Cannot open file "<path>". <reason>"; a
  // directory, a device or a pipe is refused.
  static File openRead(const std::string& path, Share share, FileStatus* status = nullptr);

  // Creates a new, empty regular file at path for writing (and reading back), holding
  // it exclusively.
  // Its permission bits are mode (07777 is not looked at beyond 0777) less the umask.
  // What is at path already is replaced, never reused: a file only once the lock on
  // it is held (so a file that someone else holds is left untouched), a symbolic link
  // without touching its target. Refused: a read-only file ("Access denied"), a
  // directory, a device or a pipe. Raises "Cannot create file "<path>". <reason>".
  static File create(const std::string& path, unsigned mode = 0666);

  bool isOpen() const { return m_handle != -1; }
  const std::string& path() const { return m_path; }
  // path() in full, taken when the file was opened: what its errors name.
  const std::string& fullPath() const { return m_fullPath; }

  // Size in bytes. Raises "Cannot read file ...".
  std::int64_t size() const;

  // Permission bits (07777) of the open file. Raises "Cannot read file ...".
  unsigned mode() const;

  // Reads until count bytes have arrived or the file ends; returns the number read,
  // which is less than count only at the end of the file. Raises on a read error.
  std::size_t read(void* buffer, std::size_t count);

  // Reads once: what one read of up to count bytes delivers, 0 only at the end of
  // the file (or for a count of 0). Fewer than count from a regular file means that
  // it ended there when it was read. Raises on a read error.
  std::size_t readSome(void* buffer, std::size_t count);

  // Writes all count bytes. Raises "Cannot write file ..." on an error or a short
  // write (a full disk).
  void write(const void* buffer, std::size_t count);

  // Copies up to count bytes from source's current position to this file's current
  // position, inside the kernel where it can (copy_file_range), else through a
  // bounded buffer. Returns the number copied, less than count only when source
  // ended. Raises "Cannot read file ..." or "Cannot write file ...".
  std::int64_t copyFrom(File& source, std::int64_t count);

  // Changes the permission bits (used to carry the mode of a replaced file over).
  void setMode(unsigned mode);

  // Flushes the file's data to the device. Raises "Cannot write file ...".
  void sync();

  // Closes the file, reporting a failure of close(2) as "Cannot write file ...".
  // The destructor closes silently.
  void close();

 private:
  // The system's handle of the open file, -1 when none: wide enough for what any
  // system hands out (a descriptor, a HANDLE). It stays inside the layer: only the
  // implementation's own NativeFile reads it.
  using Handle = std::intptr_t;
  File(Handle handle, std::string path)
      : m_handle(handle), m_path(std::move(path)), m_fullPath(platform::fullPath(m_path)) {}
  friend struct NativeFile;

  Handle m_handle = -1;
  std::string m_path;
  std::string m_fullPath;
#ifdef _WIN32
  // Where the next read or write goes. Windows moves a handle's own position also
  // for a read at a given offset, so another thread's readAt (a hash of what was
  // written) could move it under a write; the layer keeps the position here and
  // gives every read and write its offset.
  std::int64_t m_position = 0;
#endif
};

// A new file that replaces `target` only when it is complete: the one way to write a
// file whose loss would hurt. The data is written to an unnamed file in target's
// directory (O_TMPFILE), or under a hidden temporary name where the file system
// lacks unnamed files or they cannot be named later (no /proc), and commit() gives
// it the name `target` with rename(2), which replaces a symbolic link there rather
// than its target. Until commit() nothing is visible at target; if the object is
// destroyed first the new data is discarded, and so it is when the process dies:
// an unnamed file goes with it, while a hidden temporary file (no /proc) is then
// left behind.
//
// On Windows the data is written to a new file with the hidden attribute under a
// hidden temporary name beside target, marked as soon as it is made to be deleted
// when its handle closes, so that the system removes it also when the process is
// killed or crashes. commit() clears the attribute and the mark and renames the
// file over target through its open handle (FileRenameInfo, replacing what is
// there). Only a kill in the instant between making the file and marking it, or
// between clearing the mark and the rename, leaves the temporary file behind. A
// read-only target is refused by commit() too ("Access denied"), as the system
// refuses it. The rename fails while another open holds target without letting it
// be deleted; target is then left whole and the temporary file is removed.
//
// On both systems the new data is on the device before it replaces a file (see
// flush()); the rename itself is not waited for: after a power cut target is either
// the whole old file or the whole new one.
//
// On POSIX systems a named temporary file is open to its owner alone while it is
// written; commit() gives it its owner, group, permission bits and access ACL (see
// holdTarget() and limitReaders()) just before it takes its name, so nobody can open
// it on the way with more rights than the finished file gives.
class FileReplacement {
 public:
  // The new file's permission bits are mode (0777 at most) less the umask. It is
  // open for reading too, so that what was written can be read back.
  // Raises "Cannot create file "<target>". <reason>" when target's directory
  // cannot take a new file.
  explicit FileReplacement(const std::string& target, unsigned mode = 0666);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  File& file() { return m_file; }

  // The permission bits the new file is to have (0777 at most; used to give a
  // program its run bits), in place of those it was made with or takes from the
  // file it replaces (see holdTarget()). Set through here, not through file():
  // commit() gives the new file its bits. Raises "Cannot write file ...".
  void setMode(unsigned mode);

  // Checks the regular file at target the way creating a file there would (a
  // directory, a device, a pipe, a read-only file or a file that another open holds
  // is refused), holds it exclusively until commit() or destruction, and has commit()
  // give the new file its owner and group where this process may set them (root
  // may; a user only a group of theirs), its permission bits, 0777 only (never
  // set-user-ID, set-group-ID or sticky), its access ACL and its user extended
  // attributes ("user.*"), as far as limitReaders() lets them. A file system that
  // keeps no owners, modes or ACLs (FAT) keeps the new file as it was made. Nothing
  // at target, or a symbolic link there, is not an error and holds nothing. Also
  // refused, as the rename would refuse it: a file or link at target that belongs to
  // another user, in a sticky directory (/tmp) that is not this user's either, unless
  // this process is root ("It belongs to another user, in a folder where only its
  // owner may replace it"). Raises "Cannot create file
  // "<target>". <reason>"; may be called again after a failure. On Windows the hold
  // is an open without sharing, given up just before the rename, and the old file's
  // security descriptor (its owner where the process may set it, its group and its
  // access control list) is what commit() gives the new file; a new name has the
  // permissions its folder gives new files.
  void holdTarget();

  // Lets commit() leave the new file readable by nobody whom allowed leaves out:
  // the owner, group, permission bits and access ACL it would carry over from the
  // file it replaces (or that a new name got from its directory) are narrowed until
  // they let no one else read. An owner who is left out does not get the file (it
  // stays this process's own); read rights of its group, of others and of the ACL's
  // named users and groups that are left out are taken away. A new name also gets
  // no permission bits beyond newFileBits. On Windows nothing is narrowed.
  void limitReaders(const Readers& allowed, unsigned newFileBits = 0777);

  // When commit() will replace a regular file, flushes the data to the device now,
  // so that a power cut cannot leave less than either the old file or the new one.
  // The caller may then still decide not to commit. Raises "Cannot write file ..."
  // and discards the new data on failure.
  void flush();

  // Closes the data and moves it to target, after flush() when that has not run.
  // Raises "Cannot create file ..." or "Cannot write file ..." on failure; target is
  // then left as it was.
  void commit();

 private:
  void discard() noexcept;
  bool replacesAFile() const;

  // Gives the new file what it is to have once named (see holdTarget()).
  void applyAccess();

  std::string m_target;
  std::string m_tempName;  // set while a named temporary exists on disk
  File m_file;
  File m_held;             // the file at target, while holdTarget() holds it
  bool m_unnamed = false;
  bool m_flushed = false;
  Readers m_allowed;
  unsigned m_newFileBits = 0777;
  // What the new file is to get: the mode it was made with, or the held file's
  // owner, group and mode; the held file's access ACL and user attributes as the
  // system stores them ("name\0value" pairs for the attributes). On Windows the
  // held file's security descriptor.
  unsigned m_madeMode = 0;
  std::optional<unsigned> m_wantedMode;  // setMode()'s
  bool m_keepsHeld = false;
  std::uint32_t m_heldOwner = 0;
  std::uint32_t m_heldGroup = 0;
  unsigned m_heldMode = 0;
  std::string m_heldAcl;
  std::vector<std::pair<std::string, std::string>> m_heldAttributes;
};

// What the regular file at path is now (following links), without opening it; its
// pseudoFileSystem is not looked at and stays "". Raises
// what File::openRead raises for a file that is not there, a directory, a device or
// a pipe: "Cannot open file "<path>". <reason>". A file that exists may still be
// unopenable (in use, no permission).
FileStatus readableFileStatus(const std::string& path);

// Makes path read-only or writable again; links are followed. Making it writable
// adds the owner's write bit (on Windows clears the read-only attribute), making it
// read-only removes every write bit. False on failure.
bool setReadOnly(const std::string& path, bool readOnly);

// Deletes the file path. Refuses a read-only file ("Access denied") and a file
// that another open holds locked ("The file is in use by another program").
// Raises "Cannot delete file "<path>". <reason>".
void deleteFile(const std::string& path);

// Removes the file at path, when there is one, so that a new file can take its name
// later. Refuses, with the text creating a file there would give, "Cannot create
// file "<path>". <reason>", a read-only file ("Access denied"), a file that another
// open holds locked ("The file is in use by another program"), a directory, or a
// removal that the system refuses; a pipe, device or link there is removed. A missing
// file, or a name too long to hold one, is not an error.
void removeForReplacement(const std::string& path);

// How a name is to take a new file: as File::create takes it (a pipe or device
// there is refused) or after removeForReplacement (anything but a directory goes).
enum class Replacing { ByNewFile, ByRemoval };

// Checks, changing nothing, that a new file could take path's name now: raises what
// File::create or removeForReplacement would raise there, "Cannot create file
// "<path>". <reason>" (read-only, in use, a directory, ...), and also for a name too
// long to hold a file. Beyond the permission bits it asks what the removal itself
// would meet: an immutable or append-only file (chattr +i, +a), a folder that may
// not be written or lies on a read-only mount, a sticky folder where the file is
// another user's; on Windows the read-only attribute and the share modes of other
// opens. Nothing at path is fine. For an operation that must not remove anything
// before it knows that it can go through.
void checkReplaceable(const std::string& path, Replacing replacing);

// Creates one directory (mode 0777 less umask). False on failure.
bool createDirectory(const std::string& path);

}  // namespace platform
