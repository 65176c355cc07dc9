// POSIX implementation of the process services; what only Linux offers is in
// process_linux.cpp.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/error.h"
#include "platform/process.h"

namespace platform {

namespace {

std::string withoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

bool isExecutableFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         ::access(path.c_str(), X_OK) == 0;
}

// The file execve should run for program: itself when it names a path, else the
// first executable match on PATH, as a shell would find it. Empty when none.
std::string resolveProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos) return program;
  const char* pathVariable = std::getenv("PATH");
  const std::string searchPath =
      pathVariable != nullptr ? pathVariable : "/usr/local/bin:/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= searchPath.size()) {
    std::size_t end = searchPath.find(':', start);
    if (end == std::string::npos) end = searchPath.size();
    std::string directory = searchPath.substr(start, end - start);
    if (directory.empty()) directory.push_back('.');
    std::string candidate = directory + "/" + program;
    if (isExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return {};
}

void writeErrorCode(int fd, int error) {
  // The pipe is empty and the value is a few bytes, so the write is whole or fails.
  [[maybe_unused]] const ssize_t ignored = ::write(fd, &error, sizeof error);
}

}  // namespace

std::vector<std::string> programArguments(int argc, char** argv) {
  if (argc < 1 || argv == nullptr) return {};
  return std::vector<std::string>(argv + 1, argv + argc);
}

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  const std::string path = resolveProgram(program);
  if (path.empty()) return false;

  // Everything the children need is prepared here: between fork and execve only
  // async-signal-safe calls are allowed.
  std::vector<std::string> items;
  items.reserve(arguments.size() + 1);
  items.push_back(program);
  items.insert(items.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(items.size() + 1);
  for (auto& item : items) argv.push_back(item.data());
  argv.push_back(nullptr);
  char** environment = environ;

  // The grandchild reports a failed execve through this pipe; a successful one
  // closes it (close-on-exec), and so does the intermediate child's exit.
  int report[2];
  if (::pipe(report) != 0) return false;
  ::fcntl(report[0], F_SETFD, FD_CLOEXEC);
  ::fcntl(report[1], F_SETFD, FD_CLOEXEC);

  const pid_t child = ::fork();
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild == 0) {
      sigset_t none;
      ::sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      ::execve(path.c_str(), argv.data(), environment);
      writeErrorCode(report[1], errno);
      ::_exit(127);
    }
    if (grandchild < 0) writeErrorCode(report[1], errno);
    ::_exit(0);
  }
  ::close(report[1]);
  if (child < 0) {
    ::close(report[0]);
    return false;
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t got = 0;
  do {
    got = ::read(report[0], &error, sizeof error);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  return got == 0;
}

std::uint32_t tickCountMs() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const auto ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                  static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

std::string userDataDirectory() {
  const char* dataHome = std::getenv("XDG_DATA_HOME");
  if (dataHome != nullptr && dataHome[0] == '/') return withoutTrailingSlashes(dataHome);
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') {
    std::string base = withoutTrailingSlashes(home);
    if (base == "/") base.clear();
    return base + "/.local/share";
  }
  return {};
}

std::string systemDrive() { return {}; }

}  // namespace platform
