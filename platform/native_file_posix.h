#pragma once

#include "platform/file.h"

// Inside the POSIX implementation only: a File's handle is its descriptor.
namespace platform {

struct NativeFile {
  static int descriptor(const File& file) { return static_cast<int>(file.m_handle); }
  static File adopt(int descriptor, std::string path) { return File(descriptor, std::move(path)); }
};

}  // namespace platform
