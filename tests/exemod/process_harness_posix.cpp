/*
 * Starts and tracks processes on Linux, and mounts small file systems. The constructor makes this
 * process the subreaper, so orphaned descendants become its children and waitpid(-1) can collect
 * them. wait, waitAll and killAll share the reaping: whichever of them collects a process stores
 * its status in m_ended, where a later wait for that pid finds it. They poll with WNOHANG and
 * sleep 2 ms between idle rounds, which lets wait and waitAll check their deadlines; killAll goes
 * on until no child is left.
 */
#include "tests/exemod/process_harness.h"

#include <dirent.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace exemod_test {

namespace {

// Exit code 3 gives 3; death by SIGKILL (9) gives 128 + 9 = 137.
int decodeStatus(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// The processes whose parent is this process, read from /proc.
std::vector<pid_t> ownChildren() {
  std::vector<pid_t> children;
  const pid_t self = ::getpid();
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return children;
  while (const dirent* entry = ::readdir(proc)) {
    const char* name = entry->d_name;
    // Process folders have numeric names; entries such as "self" and "meminfo" are passed over.
    if (name[0] < '0' || name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + name + "/stat");
    std::string line;
    // A process can end between the listing and this read; it is then left out.
    if (!std::getline(stat, line)) continue;
    // "pid (comm) state ppid ...": comm may hold blanks and parentheses.
    const auto close = line.rfind(')');
    // The parent's pid begins four characters after the last ")": in "42 (a) b) S 7 1" a blank,
    // the state letter and a blank lie between, so rest starts at "7".
    if (close == std::string::npos || close + 4 > line.size()) continue;
    const std::string rest = line.substr(close + 4);
    const pid_t parent = static_cast<pid_t>(std::atol(rest.c_str()));
    if (parent == self) children.push_back(static_cast<pid_t>(std::atol(name)));
  }
  ::closedir(proc);
  return children;
}

}  // namespace

ProcessTree::ProcessTree() { ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0); }

ProcessTree::~ProcessTree() { killAll(); }

int ProcessTree::start(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment, const std::string& directory) {
  std::vector<std::string> argvItems{program};
  argvItems.insert(argvItems.end(), arguments.begin(), arguments.end());
  std::vector<std::string> envItems;
  for (char** item = environ; *item != nullptr; ++item) {
    const std::string text = *item;
    const std::string name = text.substr(0, text.find('='));
    const bool replaced = std::any_of(environment.begin(), environment.end(),
                                      [&](const auto& pair) { return pair.first == name; });
    // Our own value is left out when the caller gives one, so the two never stand side by side in
    // the list.
    if (!replaced) envItems.push_back(text);
  }
  for (const auto& [name, value] : environment) envItems.push_back(name + "=" + value);

  // These pointers lead into argvItems and envItems, so both must stay alive and unchanged until
  // posix_spawn has returned. A null pointer ends each list.
  std::vector<char*> argv;
  for (auto& item : argvItems) argv.push_back(item.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& item : envItems) envp.push_back(item.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (!directory.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = 0;
  const int error = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns the error number itself, so errno is not consulted.
  if (error != 0) throw std::runtime_error("cannot start " + program + ": " + std::strerror(error));
  return pid;
}

int ProcessTree::wait(int pid, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The system hands out an exit status once, and an earlier call may have reaped pid already,
    // so the record is searched before waiting.
    const auto found = std::find_if(m_ended.begin(), m_ended.end(),
                                    [&](const auto& entry) { return entry.first == pid; });
    if (found != m_ended.end()) return decodeStatus(found->second);
    int status = 0;
    // This reaps whichever child has ended, not just pid. Its status is recorded and the search
    // repeated without a sleep.
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      m_ended.emplace_back(ended, status);
      continue;
    }
    // No child is left and pid is not in the record, so no status can come any more; waiting for
    // the deadline would be pointless.
    if (ended < 0 && errno == ECHILD) return -1;
    if (std::chrono::steady_clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

bool ProcessTree::waitAll(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      m_ended.emplace_back(ended, status);
      continue;
    }
    // Orphans are adopted by this process, so having no child means that no descendant is left.
    if (ended < 0 && errno == ECHILD) return true;
    if (std::chrono::steady_clock::now() >= deadline) {
      killAll();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

void ProcessTree::killAll() {
  for (;;) {
    // The list is read anew in each round: when a parent dies, its children pass to this process
    // and only then appear here.
    for (const pid_t child : ownChildren()) ::kill(child, SIGKILL);
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      m_ended.emplace_back(ended, status);
      continue;
    }
    if (ended < 0 && errno == ECHILD) return;  // nobody left
    // A killed process may take a moment to end, and an orphan to reach us.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::string mountTmpfs(const std::string& directory, int sizeMiB) {
  const std::string options = "size=" + std::to_string(sizeMiB) + "m";
  if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) != 0) return std::strerror(errno);
  return {};
}

std::string remountReadOnly(const std::string& directory) {
  // A remount takes the existing mount from the directory alone, so source and type may be null.
  if (::mount(nullptr, directory.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    return std::strerror(errno);
  }
  return {};
}

// MNT_DETACH takes the mount out of the tree at once, even while something in it is still in use.
void unmount(const std::string& directory) { ::umount2(directory.c_str(), MNT_DETACH); }

bool runningAsRoot() { return ::geteuid() == 0; }

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  if (value.empty()) {
    ::unsetenv(name.c_str());
  } else {
    ::setenv(name.c_str(), value.c_str(), 1);
  }
}

}  // namespace exemod_test
