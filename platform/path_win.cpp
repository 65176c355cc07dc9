// Windows implementation of the path services that ask the system.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/path.h"
#include "platform/text_win.h"

namespace platform {

std::string currentDirectory() {
  const DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring buffer(needed, L'\0');
  const DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  buffer.resize(length);
  return win::utf8FromWide(buffer);
}

bool setCurrentDirectory(const std::string& path) {
  const std::optional<std::wstring> wide = win::wideFromUtf8(path);
  return !path.empty() && wide && ::SetCurrentDirectoryW(wide->c_str()) != 0;
}

std::string fullPath(const std::string& given) {
  if (given.empty()) return currentDirectory();
  // The system's own reading: it knows each drive's current folder ("C:x"), resolves
  // "." and ".." by the names alone and writes "\" for "/".
  if (const std::optional<std::wstring> wide = win::wideFromUtf8(given)) {
    const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (needed != 0) {
      std::wstring full(needed, L'\0');
      const DWORD length = ::GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
      if (length != 0 && length < needed) {
        full.resize(length);
        std::string result = win::utf8FromWide(full);
        // The system drops the dots and blanks that end a name ("notes." is
        // notes); a text about the name as given still shows them.
        const std::string name = fileNamePart(given);
        const std::size_t kept = name.find_last_not_of(". ");
        if (kept != std::string::npos && kept + 1 < name.size() &&
            fileNamePart(result) == name.substr(0, kept + 1)) {
          result += name.substr(kept + 1);
        }
        return result;
      }
    }
  }
  // A name that is no UTF-8 names no file here; it is told as given, against the
  // current directory.
  if (isAbsolutePath(given)) return given;
  const std::string base = currentDirectory();
  return base.empty() ? given : pathFrom(base, given);
}

}  // namespace platform
