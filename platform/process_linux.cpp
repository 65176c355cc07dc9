// Linux part of the process services: the program's own file and command line
// (/proc/self) and its header as loaded (__ehdr_start).
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/process.h"

// The ELF header of the main program as mapped by the loader; GNU ld and lld
// define this symbol whenever the header lies in a loaded segment.
extern "C" {
extern const unsigned char __ehdr_start[] __attribute__((visibility("hidden")));
}

namespace platform {

namespace {

constexpr const char* kOwnExe = "/proc/self/exe";
constexpr const char* kOwnCommandLine = "/proc/self/cmdline";
constexpr std::size_t kMaxCommandLine = 16u << 20;

}  // namespace

std::string ownProgramPath() {
  std::string buffer(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink(kOwnExe, buffer.data(), buffer.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(length));
      return buffer;
    }
    if (buffer.size() >= (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

File openOwnProgramFile() { return File::openRead(kOwnExe, Share::Read); }

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> arguments;
  std::string content;
  try {
    File file = File::openRead(kOwnCommandLine, Share::Any);
    char chunk[4096];
    for (;;) {
      const std::size_t got = file.read(chunk, sizeof chunk);
      content.append(chunk, got);
      if (got < sizeof chunk || content.size() > kMaxCommandLine) break;
    }
  } catch (const Error&) {
    return arguments;
  }
  // NUL-separated items, each one terminated; the first is the program name.
  std::size_t start = 0;
  bool first = true;
  while (start < content.size()) {
    std::size_t end = content.find('\0', start);
    if (end == std::string::npos) end = content.size();
    if (!first) arguments.push_back(content.substr(start, end - start));
    first = false;
    start = end + 1;
  }
  return arguments;
}

std::string_view loadedProgramHeader() {
  // e_ident[EI_CLASS] says which header layout is mapped: 64 bytes or 52.
  const std::size_t headerSize = __ehdr_start[4] == 2 ? 64 : 52;
  return std::string_view(reinterpret_cast<const char*>(__ehdr_start), headerSize);
}

}  // namespace platform
