// Linux part of the extra file services: the holes of a sparse file (SEEK_DATA).
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_access.h"
#include "platform/native_file_posix.h"

namespace platform {

std::int64_t nextDataOffset(File& file, std::int64_t offset) {
  const off_t next = ::lseek(NativeFile::descriptor(file), static_cast<off_t>(offset), SEEK_DATA);
  if (next >= 0) return static_cast<std::int64_t>(next);
  if (errno == ENXIO) return std::max(offset, file.size());  // a hole up to the end
  return offset;
}

}  // namespace platform
