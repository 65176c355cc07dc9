/*
 * Starts and tracks processes on Windows by means of a job object. start creates a process
 * suspended, puts it into the job and only then lets it run. wait uses the process handle kept in
 * m_started, while waitAll and killAll go by the job's count of active processes, which takes in
 * descendants too. The helpers at the top turn UTF-8 text into the wide command line and
 * environment block that CreateProcessW takes. Mounting is not offered here: those functions
 * return a reason or do nothing.
 */
#include "tests/exemod/process_harness.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cwchar>
#include <stdexcept>
#include <thread>

namespace exemod_test {

namespace {

std::wstring wide(const std::string& text) {
  // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures. The length is given explicitly, so no terminator is counted in
  // size.
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

// One argument as CommandLineToArgvW and the C runtime read it back: quoted when
// it holds a blank or a quote, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring& argument) {
  // An empty argument must be quoted as well, or it would vanish from the command line.
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are held back until the next character shows what they mean. Before a quote they
    // are doubled and one more escapes the quote: one backslash and a quote become three
    // backslashes and a quote. Before other characters they stay as they were.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result += c;
  }
  // The closing quote follows, so trailing backslashes are doubled too: the folder "my dir\" ends
  // in two backslashes, and the quote after them still closes the argument.
  result.append(backslashes * 2, L'\\');
  result += L'"';
  return result;
}

// Our environment block with the given variables put in; names are compared
// without regard to case, as Windows compares them.
std::wstring environmentBlock(const Environment& environment) {
  std::wstring block;
  const LPWCH strings = ::GetEnvironmentStringsW();
  // The block is a run of null-terminated strings, and an empty string ends it.
  for (LPWCH item = strings; item != nullptr && *item != L'\0'; item += std::wcslen(item) + 1) {
    const std::wstring text = item;
    // Names such as "=C:" (a drive's current folder) begin with "=".
    const std::wstring name = text.substr(0, text.find(L'=', 1));
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const auto& pair) {
      return ::_wcsicmp(wide(pair.first).c_str(), name.c_str()) == 0;
    });
    if (!replaced) block.append(text).push_back(L'\0');
  }
  if (strings != nullptr) ::FreeEnvironmentStringsW(strings);
  for (const auto& [name, value] : environment) block.append(wide(name + "=" + value)).push_back(L'\0');
  // This extra null is the empty string that ends the block.
  block.push_back(L'\0');
  return block;
}

DWORD activeProcesses(HANDLE job) {
  JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info{};
  if (::QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) == 0) {
    return 0;
  }
  return info.ActiveProcesses;
}

bool waitUntilEmpty(HANDLE job, std::chrono::steady_clock::time_point deadline) {
  // The count is read before the clock, so a job that is already empty gives true even with a
  // time-out of 0.
  while (activeProcesses(job) != 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

ProcessTree::ProcessTree() {
  m_job = ::CreateJobObjectW(nullptr, nullptr);
  if (m_job == nullptr) throw std::runtime_error("cannot create a job object");
  // Should this process end first, the system ends the rest.
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  // With this limit, closing the last handle to the job ends the processes in it.
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  ::SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

ProcessTree::~ProcessTree() {
  killAll();
  // The handles were kept open since start so that wait could use them; they are released once the
  // processes have been killed.
  for (const auto& started : m_started) ::CloseHandle(started.second);
  ::CloseHandle(m_job);
}

int ProcessTree::start(const std::string& program, const std::vector<std::string>& arguments,
                       const Environment& environment, const std::string& directory) {
  const std::wstring name = wide(program);
  std::wstring commandLine = quoted(name);
  for (const std::string& argument : arguments) commandLine += L' ' + quoted(wide(argument));
  // The block and the command line live in local strings because CreateProcessW takes writable
  // buffers and may change the command line in place.
  std::wstring block = environmentBlock(environment);
  const std::wstring folder = wide(directory);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(name.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, block.data(),
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process) == 0) {
    throw std::runtime_error("cannot start " + program + ": error " + std::to_string(::GetLastError()));
  }
  // In the job before it runs at all, so that whatever it starts is in it too.
  if (::AssignProcessToJobObject(m_job, process.hProcess) == 0) {
    // Saved at once, as the clean-up calls below may overwrite the last error.
    const DWORD error = ::GetLastError();
    ::TerminateProcess(process.hProcess, 1);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    throw std::runtime_error("cannot put " + program + " into a job: error " + std::to_string(error));
  }
  ::ResumeThread(process.hThread);
  ::CloseHandle(process.hThread);
  const int pid = static_cast<int>(process.dwProcessId);
  // The thread handle is closed, but the process handle is kept: while it is open, the exit code
  // can still be read after the process has ended, and Windows does not give its id to another
  // process.
  m_started.emplace_back(pid, process.hProcess);
  return pid;
}

int ProcessTree::wait(int pid, int timeoutMs) {
  const auto found = std::find_if(m_started.begin(), m_started.end(),
                                  [&](const auto& started) { return started.first == pid; });
  // Only processes begun by start have an entry; for the pid of a descendant they started, the
  // answer is -1 at once.
  if (found == m_started.end()) return -1;
  if (::WaitForSingleObject(found->second, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) return -1;
  DWORD code = 0;
  if (::GetExitCodeProcess(found->second, &code) == 0) return -1;
  return static_cast<int>(code);
}

bool ProcessTree::waitAll(int timeoutMs) {
  // The job is watched rather than m_started, so programs started by the started programs are
  // waited for too.
  if (waitUntilEmpty(m_job, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs))) return true;
  killAll();
  return false;
}

// The exit code 137 is what the POSIX side reports for a process ended by SIGKILL. Termination may
// still be under way when the call returns, so the job is watched until it is empty, for at most
// 10 seconds.
void ProcessTree::killAll() {
  ::TerminateJobObject(m_job, 128 + 9);
  waitUntilEmpty(m_job, std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

// Callers take a non-empty text as failure, so this reason tells them that nothing was mounted.
std::string mountTmpfs(const std::string&, int) { return "Windows has no tmpfs"; }

std::string remountReadOnly(const std::string&) { return "Windows has no tmpfs"; }

void unmount(const std::string&) {}

bool runningAsRoot() { return false; }

void setEnvironmentVariable(const std::string& name, const std::string& value) {
  // An empty value removes the variable.
  ::_putenv_s(name.c_str(), value.c_str());
}

}  // namespace exemod_test
