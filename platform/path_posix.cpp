// POSIX implementation of the path services that ask the system.
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/path.h"

namespace platform {

std::string currentDirectory() {
  std::vector<char> buffer(4096);
  for (;;) {
    if (::getcwd(buffer.data(), buffer.size()) != nullptr) return std::string(buffer.data());
    // Only ERANGE, a buffer too short for the path, is worth another try; the buffer doubles from
    // 4096 bytes, and a failure at 1 MiB gives up with "".
    if (errno != ERANGE || buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

bool setCurrentDirectory(const std::string& path) {
  return !path.empty() && ::chdir(path.c_str()) == 0;
}

std::string fullPath(const std::string& given) {
  std::string path = given;
  if (path.empty() || path.front() != '/') {
    std::string base = currentDirectory();
    if (base.empty()) base.push_back('/');  // not = "/": g++ 12 -O2 warns falsely
    path = base + "/" + path;
  }
  // Noted before the split, which drops the empty piece after a last "/" and so loses it.
  const bool trailingSlash = path.size() > 1 && path.back() == '/';
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == "..") {
      // At the root there is nothing to remove, so "/../a" becomes "/a"; "/a/./b/../c/" leaves a
      // and c, giving "/a/c/".
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    start = end + 1;
  }
  std::string result;
  for (const auto& part : parts) result += "/" + part;
  // Returns before the trailing slash is added, so "/a/../" gives "/" and not "//".
  if (result.empty()) return "/";
  if (trailingSlash) result += "/";
  return result;
}

}  // namespace platform
