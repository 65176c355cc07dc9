#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

// File services beyond the sequential reads and writes of File.
namespace platform {

// Reads up to count bytes at offset without moving file's position; returns the
// number read, less than count only at the end of the file. Raises
// "Cannot read file ..." on a read error.
std::size_t readAt(File& file, std::int64_t offset, void* buffer, std::size_t count);

// The whole content of the regular file path, opened with share. Raises
// "Cannot open file ..." / "Cannot read file ..." also when the file is larger
// than limit bytes or ends before its size was read.
std::string readWholeFile(const std::string& path, Share share, std::int64_t limit);

// The permission bits (mode & 07777) of path, following symbolic links; nothing
// when they cannot be read.
std::optional<unsigned> fileMode(const std::string& path);

}  // namespace platform
