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

// The permission bits (mode & 07777) of path, following symbolic links; nothing
// when they cannot be read.
std::optional<unsigned> fileMode(const std::string& path);

// The size of the file at path, following symbolic links; nothing when there is no
// such file or it cannot be looked at. Cheaper than opening it.
std::optional<std::int64_t> fileSize(const std::string& path);

// When the file at path was last written, in nanoseconds since 1970 (UTC), following
// symbolic links; nothing when there is no such file or it cannot be looked at.
std::optional<std::int64_t> fileModifiedNs(const std::string& path);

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
  // Whether both stamps are of one file (one name or two links to it).
  bool sameFile(const FileStamp& other) const { return identity == other.identity; }
};

// The stamp of the open file. Raises "Cannot read file ...".
FileStamp fileStamp(const File& file);

// The stamp of the file at path, following a symbolic link when followLinks (else of
// the link itself); nothing when there is nothing at path or it cannot be looked at.
std::optional<FileStamp> fileStampAt(const std::string& path, bool followLinks);

// The identity of the file at path, following symbolic links; nothing when there
// is none or it cannot be looked at.
std::optional<FileIdentity> fileIdentity(const std::string& path);

// The name the open file has in its directory, the last part of its path: the name
// it was opened by, except on Windows, where the system's own record of it is
// read from the open file, so that "X.BIN" or "x.bin." (the system drops the
// dot) gives "x.bin" and a short name ("REPORT~1.TXT") the long one. A file opened
// through a link gives the link's name. The name it was opened by when the system
// does not tell.
std::string realFileName(const File& file);

// Raises what opening path would raise when the system cannot take it as a name at
// all (on Windows a name that is not valid UTF-8: "Cannot open file "<path>". The
// name is not valid UTF-8"); fileKind() and the other look-ups only say that
// nothing is there. Does nothing for any other name.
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

// The kind of path itself (lstat(2)); nothing when there is nothing at path or it
// cannot be looked at (an attempt to create or open it then says why). On Windows
// every reparse point (a symbolic link, a junction) is a SymbolicLink.
std::optional<FileKind> fileKind(const std::string& path);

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

}  // namespace platform
