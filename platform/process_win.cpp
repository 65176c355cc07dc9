// Windows implementation of the process services.
#include <windows.h>
#include <knownfolders.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/path.h"
#include "platform/process.h"
#include "platform/text_win.h"

namespace platform {

namespace {

// The longest command line CreateProcessW takes, in UTF-16 units with its NUL.
constexpr std::size_t kMaxCommandLine = 32767;
constexpr DWORD kMaxModulePath = 32768;  // the longest path the system handles

std::optional<std::wstring> environmentVariable(const wchar_t* name) {
  const DWORD needed = ::GetEnvironmentVariableW(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(name, value.data(), needed);
  if (length == 0 || length >= needed) return std::nullopt;
  value.resize(length);
  return value;
}

bool isAbsoluteWide(const std::wstring& path) {
  const std::string text = win::utf8FromWide(path);
  return isAbsolutePath(text);
}

std::string withoutTrailingSeparators(std::string path) {
  while (path.size() > 3 && isPathSeparator(path.back())) path.pop_back();
  return path;
}

bool isRegularFile(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The file to start for program: itself when it holds a separator or a drive,
// else the first match in a folder of PATH, tried as given and with ".exe". Only
// absolute folders of PATH count, and never the current directory or our own
// program's folder, which the system's own search would try first: a file planted
// there cannot stand in for the program. Empty when nothing matches.
std::wstring resolveProgram(const std::wstring& program) {
  if (program.empty()) return {};
  if (program.find_first_of(L"\\/:") != std::wstring::npos) return program;
  const std::optional<std::wstring> searchPath = environmentVariable(L"PATH");
  if (!searchPath) return {};
  std::size_t start = 0;
  while (start <= searchPath->size()) {
    std::size_t end = searchPath->find(L';', start);
    if (end == std::wstring::npos) end = searchPath->size();
    std::wstring directory = searchPath->substr(start, end - start);
    start = end + 1;
    if (directory.size() >= 2 && directory.front() == L'"' && directory.back() == L'"') {
      directory = directory.substr(1, directory.size() - 2);
    }
    if (directory.empty() || !isAbsoluteWide(directory)) continue;
    if (directory.back() != L'\\' && directory.back() != L'/') directory += L'\\';
    for (const wchar_t* suffix : {L"", L".exe"}) {
      const std::wstring candidate = directory + program + suffix;
      if (isRegularFile(candidate)) return candidate;
    }
  }
  return {};
}

// One argument as the C runtime's parser (and CommandLineToArgvW) reads it back:
// quoted when empty or holding a blank, a tab or a quote; inside the quotes a
// quote is escaped with a backslash, and the backslashes before a quote or before
// the closing quote are doubled. Backslashes elsewhere stand for themselves.
std::wstring quotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      quoted.append(backslashes * 2 + 1, L'\\');
    } else {
      quoted.append(backslashes, L'\\');
    }
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  quoted += L'"';
  return quoted;
}

}  // namespace

std::string ownProgramPath() {
  for (DWORD size = MAX_PATH; size <= kMaxModulePath; size *= 2) {
    std::wstring buffer(size, L'\0');
    const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), size);
    if (length == 0) return {};
    if (length < size) {
      buffer.resize(length);
      return win::utf8FromWide(buffer);
    }
  }
  return {};
}

File openOwnProgramFile() { return File::openRead(ownProgramPath(), Share::Read); }

std::vector<std::string> commandLineArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> items(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                              &::LocalFree);
  if (!items) return arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(win::utf8FromWide(items.get()[i]));
  return arguments;
}

std::vector<std::string> programArguments(int, char**) { return commandLineArguments(); }

bool startDetached(const std::string& program, const std::vector<std::string>& arguments) {
  const std::optional<std::wstring> name = win::wideFromUtf8(program);
  if (!name) return false;
  const std::wstring path = resolveProgram(*name);
  if (path.empty()) return false;
  std::wstring commandLine = quotedArgument(path);
  for (const std::string& argument : arguments) {
    const std::optional<std::wstring> wide = win::wideFromUtf8(argument);
    if (!wide) return false;
    commandLine += L' ';
    commandLine += quotedArgument(*wide);
  }
  if (commandLine.size() >= kMaxCommandLine) return false;
  // The program is named on its own, so the system searches for nothing; the
  // command line is only what the program reads back as its arguments.
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(path.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                       DETACHED_PROCESS | CREATE_NEW_PROCESS_GROUP, nullptr, nullptr,
                       &startup, &process) == 0) {
    return false;
  }
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  return true;
}

std::uint32_t tickCountMs() { return static_cast<std::uint32_t>(::GetTickCount64()); }

std::string userDataDirectory() {
  if (const std::optional<std::wstring> local = environmentVariable(L"LOCALAPPDATA"); local && isAbsoluteWide(*local)) {
    return withoutTrailingSeparators(win::utf8FromWide(*local));
  }
  PWSTR folder = nullptr;
  const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
  std::string directory;
  if (SUCCEEDED(result) && folder != nullptr) directory = withoutTrailingSeparators(win::utf8FromWide(folder));
  ::CoTaskMemFree(folder);
  return directory;
}

std::string systemDrive() {
  wchar_t buffer[MAX_PATH + 1] = {};
  const UINT length = ::GetSystemWindowsDirectoryW(buffer, MAX_PATH + 1);
  if (length < 2 || length > MAX_PATH) return {};
  const wchar_t letter = buffer[0];
  const bool isLetter = (letter >= L'A' && letter <= L'Z') || (letter >= L'a' && letter <= L'z');
  if (!isLetter || buffer[1] != L':') return {};
  return std::string(1, static_cast<char>(letter)) + ":";
}

std::string_view loadedProgramHeader() {
  // The loader maps the file's headers (the DOS header, the PE header and the
  // section table) at the image's base, as they lie in the file; their size is in
  // the PE header. Nothing past them is a copy of the file.
  const auto* base = reinterpret_cast<const char*>(::GetModuleHandleW(nullptr));
  if (base == nullptr) return {};
  IMAGE_DOS_HEADER dos{};
  std::memcpy(&dos, base, sizeof dos);
  std::size_t headerSize = sizeof dos;
  if (dos.e_magic == IMAGE_DOS_SIGNATURE && dos.e_lfanew > 0) {
    IMAGE_NT_HEADERS nt{};
    std::memcpy(&nt, base + dos.e_lfanew, sizeof nt);
    if (nt.Signature == IMAGE_NT_SIGNATURE) headerSize = nt.OptionalHeader.SizeOfHeaders;
  }
  return std::string_view(base, headerSize);
}

}  // namespace platform
