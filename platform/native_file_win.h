#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/file.h"

// Inside the Windows implementation only: a File's handle is a HANDLE.
namespace platform {

struct NativeFile {
  static HANDLE handle(const File& file) { return reinterpret_cast<HANDLE>(file.m_handle); }
  static File adopt(HANDLE handle, std::string path) {
    return File(reinterpret_cast<std::intptr_t>(handle), std::move(path));
  }
};

namespace win {

// The permission bits the program's other systems would show for attributes: a
// read-only file 0444, any other 0666.
unsigned modeOfAttributes(DWORD attributes);

// The last part of the open file's path as the system records it: its long name,
// in the letter case it has on disk. Nothing when the system does not tell.
std::optional<std::wstring> recordedName(HANDLE handle);

inline std::int64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
}

// An OVERLAPPED that names offset: a read or write of a synchronous handle then
// goes there, whatever the handle's own position.
inline OVERLAPPED offsetOf(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return at;
}

}  // namespace win

}  // namespace platform
