#pragma once

#include <string>
#include <utility>
#include <vector>

// Real processes for the start-up tests. This file and its two implementations
// (process_harness_posix.cpp, process_harness_win.cpp) are the tests' only
// direct use of the system: starting, waiting for and killing processes, and
// mounting a small file system. The program under test itself goes through the
// platform layer.
namespace exemod_test {

using Environment = std::vector<std::pair<std::string, std::string>>;

// While it exists, every descendant of the processes it starts stays within its
// reach, also when its parent ends: on Linux this process adopts them (it is the
// "child subreaper"), on Windows they belong to one job object. So programs
// started detached by the programs a test starts can still be waited for. Its
// destructor kills (and reaps) whatever is left: no process outlives a test.
class ProcessTree {
 public:
  ProcessTree();
  ProcessTree(const ProcessTree&) = delete;
  ProcessTree& operator=(const ProcessTree&) = delete;
  ~ProcessTree();

  // Starts program with arguments (argv[0] is program), our environment plus
  // the given variables, in directory (when not empty). Returns the process id.
  int start(const std::string& program, const std::vector<std::string>& arguments,
            const Environment& environment, const std::string& directory = {});

  // Waits up to timeoutMs for process pid to end; its exit code, 128 + signal
  // when a signal ended it, or -1 on time-out.
  int wait(int pid, int timeoutMs);

  // Waits up to timeoutMs until no descendant is left; false on time-out (the
  // rest are then killed).
  bool waitAll(int timeoutMs);

  // Kills and reaps every descendant.
  void killAll();

 private:
#ifdef _WIN32
  void* m_job = nullptr;                        // the job object every process joins
  std::vector<std::pair<int, void*>> m_started;  // pid and handle of each process started
#else
  std::vector<std::pair<int, int>> m_ended;  // pid and status of reaped processes
#endif
};

// Mounts a fresh tmpfs of sizeMiB at directory; on failure (and always on
// Windows, which has none) returns the reason.
std::string mountTmpfs(const std::string& directory, int sizeMiB);
// Makes the mount at directory read-only; on failure returns the reason.
std::string remountReadOnly(const std::string& directory);
// Detaches the mount at directory.
void unmount(const std::string& directory);

// True when the tests run as root (never on Windows).
bool runningAsRoot();

// Sets or (with an empty value) removes a variable of our own environment.
void setEnvironmentVariable(const std::string& name, const std::string& value);

}  // namespace exemod_test
