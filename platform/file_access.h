#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file.h"

// File services beyond the sequential reads and writes of File.
namespace platform {

// Reads up to count bytes at offset without moving file's position; returns the
// number read, less than count only at the end of the file. Raises
// "Cannot read file ..." on a read error.
std::size_t readAt(File& file, std::int64_t offset, void* buffer, std::size_t count);

// Where the next bytes of file that may be other than zero begin, at or after
// offset: past a hole of a sparse file, which reads as zeros without being
// stored. offset itself where the file system does not tell; the file's size
// when only a hole follows. It moves the file's position (lseek), so it is for
// files read with readAt, by offset. On Windows it gives offset itself: no hole is
// looked for, and a sparse file reads its zeros.
std::int64_t nextDataOffset(File& file, std::int64_t offset);

// The whole content of the regular file path, opened with share. Raises
// "Cannot open file ..." / "Cannot read file ..." also when the file is larger
// than limit bytes or ends before its size was read.
std::string readWholeFile(const std::string& path, Share share, std::int64_t limit);

// Which file a name leads to: two names of one file (a hard link, a symbolic link,
// on Windows also another spelling of the name) give the same identity, two files
// never do. The device and inode number; on Windows the volume's serial number
// and the file's index on it.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  bool operator==(const FileIdentity&) const = default;
};

// What identifies a file and tells whether it has changed: its identity, its size,
// and when its data or status last changed (the ctime; on Windows the later of the
// last write and the last change). Equal stamps of one file taken at two moments
// mean that nobody wrote to it in between, as far as the file system can tell.
struct FileStamp {
  FileIdentity identity;
  std::int64_t size = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FileStamp&) const = default;
  // Whether both stamps are of one file (one name or two links to it). An unknown
  // identity (both numbers 0, which no file has) is of no file.
  bool sameFile(const FileStamp& other) const { return identity == other.identity && identity != FileIdentity{}; }
};

// The stamp of the open file. Raises "Cannot read file ...".
FileStamp fileStamp(const File& file);

// The name the open file has in its directory, the last part of its path: the name
// it was opened by, except on Windows, where the system's own record of it is
// read from the open file, so that "X.BIN" or "x.bin." (the system drops the
// dot) gives "x.bin" and a short name ("REPORT~1.TXT") the long one. A file opened
// through a link gives the link's name. The name it was opened by when the system
// does not tell.
std::string realFileName(const File& file);

// Raises what opening path would raise when the system cannot take it as a name at
// all (on Windows a name that is not valid UTF-8: "Cannot open file "<path>". The
// name is not valid UTF-8"); fileFacts() only says that nothing is there. Does
// nothing for any other name.
void checkUsableName(const std::string& path);

// What a name in the file system is, the name itself looked at: a symbolic link
// is a link, whatever it points to.
enum class FileKind {
  Regular,
  Directory,
  SymbolicLink,
  CharacterDevice,
  BlockDevice,
  Fifo,
  Socket,
  Other,
};

// Whether a look at a name that is a symbolic link tells of the link itself or of
// what it leads to.
enum class Links { Follow, NoFollow };

// What one look at a name in the file system tells of what is there.
struct FileFacts {
  // With Links::NoFollow a symbolic link is a SymbolicLink, whatever it points to;
  // on Windows so is every reparse point (a junction too).
  FileKind kind = FileKind::Other;
  std::int64_t size = 0;
  // When its data was last written, in nanoseconds since 1970 (UTC).
  std::int64_t modifiedNs = 0;
  // No write permission bit is set (on Windows the read-only attribute): the layer
  // refuses to replace, write or delete it.
  bool readOnly = false;
  // The permission bits (mode & 07777) that a file made in its place carries over;
  // on Windows 0444 for a read-only file, 0666 for any other.
  unsigned mode = 0;
  // Its identity and when it last changed (see FileStamp). On Windows a file that
  // the system lets nobody open, not even for its attributes (one being deleted,
  // some system files), is told by its directory entry: its identity is then
  // unknown, and its stamp is the same file as no other stamp.
  FileStamp stamp;
};

// The facts of what is at path (stat(2) or lstat(2)); nothing when there is
// nothing at path or it cannot be looked at (an attempt to create or open it then
// says why). One call of the system, cheaper than opening the file.
std::optional<FileFacts> fileFacts(const std::string& path, Links links);

// The text of the symbolic link at path, as stored; nothing when path is no link
// or it cannot be read.
std::optional<std::string> linkTarget(const std::string& path);

// Calls visit with the name of each entry of the directory folder (following a
// link to it), as the name's own bytes, in the order the system lists them; "."
// and ".." are left out. One name at a time: no list of a folder, however large,
// is held. True once every entry has been visited (none for an empty folder);
// false when folder cannot be opened as a directory (there is none, it is a file,
// no permission) or reading it fails part-way, visit having seen some entries.
bool forEachDirectoryEntry(const std::string& folder,
                           const std::function<void(const std::string& name)>& visit);

// The bytes that files written by this process may still take in the file system
// that holds folder (statvfs: the blocks free for unprivileged users; on Windows
// GetDiskFreeSpaceEx's figure for the caller, quotas included). Nothing when
// folder cannot be looked at or its file system tells no figure (it reports no
// blocks at all, as some FUSE and network file systems do).
std::optional<std::int64_t> freeSpace(const std::string& folder);

// Whether a new file can be made in folder: false when the system says that it
// cannot (a read-only file system such as a CD or a read-only mount or share, or no
// permission to write there); true when it can, and also when folder cannot be
// looked at (what then goes wrong is for the operation itself to say). On POSIX
// the access check of the effective user; on Windows a try, with a hidden file
// that is gone again at once.
bool folderWritable(const std::string& folder);

// Whether copying the file at from into a file in folder may share blocks instead
// of taking new ones (a reflink: both on XFS, Btrfs or another file system that
// clones extents), so that the free space says nothing of whether the copy fits.
// True when it cannot be ruled out; false on Windows, whose copies take new blocks.
bool mayShareBlocks(const std::string& from, const std::string& folder);

}  // namespace platform
