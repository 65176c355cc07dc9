#include "platform/path.h"

#include <string>
#include <string_view>

#include "platform/ascii.h"

namespace platform {

namespace {

// Where the directory part of path ends: after its last separator, and on Windows
// also after a drive's ":" ("C:movie.avi" names movie.avi in C:'s current folder).
std::size_t directoryPartLength(const std::string& path) {
#ifdef _WIN32
  const auto last = path.find_last_of("\\/:");
#else
  const auto last = path.rfind('/');
#endif
  return last == std::string::npos ? 0 : last + 1;
}

#ifdef _WIN32
bool hasDrive(const std::string& path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}
#endif

}  // namespace

bool isAbsolutePath(const std::string& path) {
#ifdef _WIN32
  // "C:\x", "\\server\share\x" and "\x" (the root of the current drive). "C:x"
  // depends on C:'s current folder, so it is not.
  if (hasDrive(path)) return path.size() >= 3 && isPathSeparator(path[2]);
  return !path.empty() && isPathSeparator(path.front());
#else
  return !path.empty() && path.front() == '/';
#endif
}

std::string directoryPart(const std::string& path) { return path.substr(0, directoryPartLength(path)); }

std::string fileNamePart(const std::string& path) { return path.substr(directoryPartLength(path)); }

std::string pathFrom(const std::string& folder, const std::string& name) {
  if (folder.empty() || isAbsolutePath(name)) return name;
#ifdef _WIN32
  if (hasDrive(name)) return name;  // "C:x" lies on its own drive, not in folder
#endif
  std::string_view rest = name;
  while (rest.size() >= 2 && rest[0] == '.' && isPathSeparator(rest[1])) rest.remove_prefix(2);
  return folder + (isPathSeparator(folder.back()) ? "" : std::string(1, kPathSeparator)) + std::string(rest);
}

std::string whyNotOwnName([[maybe_unused]] const std::string& name) {
#ifdef _WIN32
  if (name == "." || name == "..") return {};  // no names of files, but steps of a path
  if (name.find(':') != std::string::npos) return "holds \":\", which names a drive or a stream";
  if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
    return "ends in a dot or a blank, which Windows drops";
  }
  // The device names count with any extension, and before it the system also drops
  // blanks ("CON .txt"): only what precedes the first dot, less trailing blanks, is
  // looked at.
  std::string stem = asciiUpperCased(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  const bool device = stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL" || [&] {
    if (stem.size() < 4 || (stem.compare(0, 3, "COM") != 0 && stem.compare(0, 3, "LPT") != 0)) return false;
    const std::string_view digit = std::string_view(stem).substr(3);
    // 1 to 9, and the superscripts the system takes for them: U+00B9, U+00B2, U+00B3.
    return (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') || digit == "\xC2\xB9" ||
           digit == "\xC2\xB2" || digit == "\xC2\xB3";
  }();
  if (device) return "is reserved for a device";
#endif
  return {};
}

}  // namespace platform
