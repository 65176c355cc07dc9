// The parts of the test support that Windows does its own way: a directory under
// the user's temporary folder, the read-only attribute, and an open without sharing
// as the other program that holds a file.
#include "test_support.h"

#include <windows.h>
#include <winioctl.h>

#include <atomic>
#include <optional>
#include <string>
#include <stdexcept>
#include <system_error>

#include "platform/file.h"
#include "platform/file_access.h"

namespace fs = std::filesystem;

namespace splitset_test {

std::string TempDirTest::makeTempDir() {
  static std::atomic<unsigned> counter{0};
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  if (error) {
    ADD_FAILURE() << "no temporary folder: " << error.message();
    return "";
  }
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const fs::path candidate = base / ("dezevira-test-" + std::to_string(::GetCurrentProcessId()) + "-" +
                                       std::to_string(counter++));
    if (fs::create_directory(candidate, error)) return bytesOf(fs::absolute(candidate));
    if (error) break;  // not an existing name: the folder cannot take one
  }
  ADD_FAILURE() << "cannot make a directory in " << bytesOf(base) << ": " << error.message();
  return "";
}

void TempDirTest::unmountAll() {}

bool TempDirTest::mountTmpfs(const std::string& /*name*/, const std::string& /*size*/, std::string* why,
                             const std::string& /*moreOptions*/) {
  *why = "a small file system of a test's own needs tmpfs, which Windows does not have";
  return false;
}

bool TempDirTest::remountReadOnly(const std::string& /*name*/) { return false; }

bool symbolicLinksUnavailable(std::string* why) {
  *why = "symbolic links need a privilege on Windows, and Wine's CreateSymbolicLinkW makes none";
  return true;
}

fs::path fsPath(const std::string& path) {
  fs::path name(std::u8string(path.begin(), path.end()));
  // Past 260 characters only the "\\?\" form of a full path reaches the file.
  if (path.size() >= MAX_PATH && name.is_absolute() && path.rfind("\\\\", 0) != 0) {
    name = fs::path(L"\\\\?\\" + name.make_preferred().wstring());
  }
  return name;
}

std::string bytesOf(const fs::path& name) {
  const std::u8string text = name.u8string();
  return std::string(text.begin(), text.end());
}

void resizeFile(const std::string& path, std::uint64_t size) {
  const HANDLE file = ::CreateFileW(fsPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  DWORD ignored = 0;
  // Where the file system keeps no holes the size is still set, only slower.
  ::DeviceIoControl(file, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  const BOOL resized = ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
  ::CloseHandle(file);
  if (resized == 0) throw std::runtime_error("cannot resize " + path);
}

void setReadOnly(const std::string& path, bool readOnly) {
  if (!platform::fileFacts(path, platform::Links::Follow)) throw std::runtime_error("no attributes of " + path);
  if (!platform::setReadOnly(path, readOnly)) throw std::runtime_error("cannot change the attributes of " + path);
}

bool runningAsRoot() { return false; }

bool setInodeFlag(const std::string&, InodeFlag, bool, std::string* why) {
  *why = "Windows has no immutable or append-only flag";
  return false;
}

InodeFlagsCleared::~InodeFlagsCleared() = default;

ForeignLock::ForeignLock(const std::string& path) {
  const fs::path name = fsPath(path);
  const HANDLE handle =
      ::CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  m_holding = handle != INVALID_HANDLE_VALUE;
  if (m_holding) m_handle = handle;
}

ForeignLock::~ForeignLock() {
  if (m_holding) ::CloseHandle(static_cast<HANDLE>(m_handle));
}

}  // namespace splitset_test
