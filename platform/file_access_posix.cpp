// POSIX implementation of the extra file services; what only Linux offers is in
// file_access_linux.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error.h"
#include "platform/file_access.h"
#include "platform/native_file_posix.h"
#include "platform/path.h"

namespace platform {

// Answers questions about files and folders through direct POSIX calls. readAt and fileStamp work
// on the descriptor of an open File and raise Error with errno, while the lookups by path report
// failure through their return value. fileStamp and fileFacts both build stamps with stampOf, so
// one taken from an open file compares with one taken by path.
std::size_t readAt(File& file, std::int64_t offset, void* buffer, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(buffer);
  std::size_t done = 0;
  while (done < count) {
    // pread may return less than asked, so each round resumes after the bytes already there: with
    // 30 of 50 read from offset 100, the next asks for 20 at 130.
    const ssize_t got = ::pread(NativeFile::descriptor(file), bytes + done, count - done,
                                static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw Error("read file", file.path(), file.fullPath(), errno);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::string realFileName(const File& file) { return fileNamePart(file.path()); }

void checkUsableName(const std::string&) {}

// Making an entry in a folder needs search permission as well as write permission, so both are
// asked together.
bool folderWritable(const std::string& folder) {
  const std::string name = folder.empty() ? "." : folder;
  // Asked for the effective user, as the program's own creates are checked. A
  // read-only mount answers EROFS even to root.
  if (::faccessat(AT_FDCWD, name.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return true;
  // Only a refusal gives false; ENOENT for a missing folder, say, gives true.
  return errno != EROFS && errno != EACCES && errno != EPERM;
}

namespace {

// Takes ctime, not mtime, because a program can set mtime back. Seconds are widened to 64 bits
// before the multiplication: 2 s and 5 ns give 2000000005.
FileStamp stampOf(const struct stat& info) {
  return FileStamp{{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)},
                   static_cast<std::int64_t>(info.st_size),
                   static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1'000'000'000 + info.st_ctim.tv_nsec};
}

FileKind kindOf(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileKind::Regular;
    case S_IFDIR: return FileKind::Directory;
    case S_IFLNK: return FileKind::SymbolicLink;
    case S_IFCHR: return FileKind::CharacterDevice;
    case S_IFBLK: return FileKind::BlockDevice;
    case S_IFIFO: return FileKind::Fifo;
    case S_IFSOCK: return FileKind::Socket;
    default: return FileKind::Other;
  }
}

}  // namespace

FileStamp fileStamp(const File& file) {
  struct stat info {};
  if (::fstat(NativeFile::descriptor(file), &info) != 0) throw Error("read file", file.path(), file.fullPath(), errno);
  return stampOf(info);
}

std::optional<FileFacts> fileFacts(const std::string& path, Links links) {
  struct stat info {};
  if ((links == Links::Follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    return std::nullopt;
  }
  FileFacts facts;
  facts.kind = kindOf(info.st_mode);
  facts.size = static_cast<std::int64_t>(info.st_size);
  facts.modifiedNs = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
  // One write bit of owner, group or others is enough to clear this: 0444 is read-only, 0464 is
  // not.
  facts.readOnly = (info.st_mode & 0222) == 0;
  facts.mode = static_cast<unsigned>(info.st_mode & 07777);
  facts.stamp = stampOf(info);
  return facts;
}

std::optional<std::string> linkTarget(const std::string& path) {
  // A link's text is at most PATH_MAX in practice; grow once or twice if not.
  for (std::size_t size = 4096; size <= (1u << 20); size *= 4) {
    std::string target(size, '\0');
    const ssize_t length = ::readlink(path.c_str(), target.data(), target.size());
    if (length < 0) return std::nullopt;
    // readlink cuts a longer text without an error, so a full buffer may hold only part of it. A
    // text of exactly 4096 bytes is therefore read again with 16384.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
  }
  return std::nullopt;
}

bool forEachDirectoryEntry(const std::string& folder,
                           const std::function<void(const std::string& name)>& visit) {
  // The owning pointer closes the directory on each way out, also when visit throws.
  const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
  if (!directory) return false;
  for (;;) {
    errno = 0;  // the only way to tell the end of the entries from a failed read
    const dirent* entry = ::readdir(directory.get());
    if (entry == nullptr) return errno == 0;
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    visit(std::string(name));
  }
}

}  // namespace platform
