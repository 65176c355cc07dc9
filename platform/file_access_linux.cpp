// Linux part of the extra file services: the holes of a sparse file (SEEK_DATA),
// free space and the file systems that share blocks between copies.
#include <linux/magic.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "platform/file_access.h"
#include "platform/native_file_posix.h"

namespace platform {

std::int64_t nextDataOffset(File& file, std::int64_t offset) {
  const off_t next = ::lseek(NativeFile::descriptor(file), static_cast<off_t>(offset), SEEK_DATA);
  if (next >= 0) return static_cast<std::int64_t>(next);
  if (errno == ENXIO) return std::max(offset, file.size());  // a hole up to the end
  return offset;
}

namespace {

// File systems whose copy_file_range may clone extents rather than copy them.
constexpr std::uint32_t kBlockSharingFileSystems[] = {
    XFS_SUPER_MAGIC,
    BTRFS_SUPER_MAGIC,
    0x7461636f,  // OCFS2
    0xca451a4e,  // bcachefs
    0x2fc12fc1,  // ZFS (block cloning)
};

bool sharesBlocks(const std::string& path) {
  struct statfs fileSystem {};
  if (::statfs(path.c_str(), &fileSystem) != 0) return false;
  const auto type = static_cast<std::uint32_t>(fileSystem.f_type);
  return std::find(std::begin(kBlockSharingFileSystems), std::end(kBlockSharingFileSystems), type) !=
         std::end(kBlockSharingFileSystems);
}

}  // namespace

std::optional<std::int64_t> freeSpace(const std::string& folder) {
  struct statvfs fileSystem {};
  if (::statvfs(folder.empty() ? "." : folder.c_str(), &fileSystem) != 0) return std::nullopt;
  if (fileSystem.f_blocks == 0 || fileSystem.f_frsize == 0) return std::nullopt;
  const std::uint64_t blocks = fileSystem.f_bavail;
  const std::uint64_t blockSize = fileSystem.f_frsize;
  constexpr auto kMost = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (blocks > kMost / blockSize) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(blocks * blockSize);
}

bool mayShareBlocks(const std::string& from, const std::string& folder) {
  // Two such file systems may be one (Btrfs gives each subvolume a device of its
  // own, and clones between them): when both can share, the copy may.
  return sharesBlocks(from) && sharesBlocks(folder.empty() ? "." : folder);
}

}  // namespace platform
