// Windows: UTF-8 and UTF-16, and the texts of the system's error numbers.
#include "platform/text_win.h"

#include <climits>

#include "platform/error.h"
#include "platform/path.h"

namespace platform::win {

namespace {

// The name lengths beyond which a path needs the "\\?\" prefix: MAX_PATH less the
// room the system keeps for a file name added to a directory's path.
constexpr std::size_t kClassicPathLimit = MAX_PATH - 12;

// The separator after the colon is what makes the path full: "C:\x" counts, while "C:x" is
// relative to the current directory of drive C and does not.
bool isDriveAbsolute(std::wstring_view path) {
  return path.size() >= 3 && ((path[0] >= L'A' && path[0] <= L'Z') || (path[0] >= L'a' && path[0] <= L'z')) &&
         path[1] == L':' && (path[2] == L'\\' || path[2] == L'/');
}

// Two separators and then a server's name. A "?" or "." in third place means the path already
// begins with "\\?\" or "\\.\", so it must not be given a prefix again.
bool isUncPath(std::wstring_view path) {
  return path.size() >= 3 && (path[0] == L'\\' || path[0] == L'/') &&
         (path[1] == L'\\' || path[1] == L'/') && path[2] != L'?' && path[2] != L'.';
}

}  // namespace

namespace {

std::optional<std::wstring> wideFrom(std::string_view text, DWORD flags) {
  if (text.empty()) return std::wstring();
  if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const int length = static_cast<int>(text.size());
  // This call only measures. The length is passed outright, so no terminator is counted, and the
  // second call must write exactly as many units. Empty text is answered before, because the
  // system takes a length of 0 as an error.
  const int wide = ::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, nullptr, 0);
  if (wide <= 0) return std::nullopt;
  std::wstring result(static_cast<std::size_t>(wide), L'\0');
  if (::MultiByteToWideChar(CP_UTF8, flags, text.data(), length, result.data(), wide) != wide) return std::nullopt;
  return result;
}

}  // namespace

std::optional<std::wstring> wideFromUtf8(std::string_view text) { return wideFrom(text, MB_ERR_INVALID_CHARS); }

// Without the strict flag bad bytes do not fail the conversion, so an empty result for text that
// is not empty means it could not be converted; writeText tells the two apart that way.
std::wstring wideFromText(std::string_view text) { return wideFrom(text, 0).value_or(std::wstring()); }

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
  const int length = static_cast<int>(text.size());
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string result(static_cast<std::size_t>(bytes), '\0');
  const int written = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), length, result.data(), bytes, nullptr, nullptr);
  result.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
  return result;
}

std::wstring widePath(const std::string& path, const char* verb) {
  std::optional<std::wstring> wide = wideFromUtf8(path);
  if (!wide) throw Error(std::string(verb) + " file", path, fullPath(path), static_cast<int>(ERROR_INVALID_NAME),
                           "The name is not valid UTF-8");
  // With MAX_PATH at 260 the limit is 248, so a path of 247 units, or a relative one of whatever
  // length, is returned unchanged.
  if (wide->size() < kClassicPathLimit || !(isDriveAbsolute(*wide) || isUncPath(*wide))) return *wide;
  // Given no room, the system returns the size with the terminator; the second call returns the
  // length without it, so a length that reaches needed means full was not filled. If either call
  // fails, the path is returned unprefixed.
  const DWORD needed = ::GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
  if (needed == 0) return *wide;
  std::wstring full(needed, L'\0');
  const DWORD length = ::GetFullPathNameW(wide->c_str(), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return *wide;
  full.resize(length);
  // "\\server\share\a" becomes "\\?\UNC\server\share\a". GetFullPathNameW has already turned each
  // "/" into "\", which the system no longer does behind the prefix.
  if (isUncPath(full)) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::string errorText(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "No such file or directory";
    case ERROR_ACCESS_DENIED:
      return "Access denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "The file is in use by another program";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "File exists";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "No space left on device";
    case ERROR_WRITE_PROTECT:
      return "Read-only file system";
    case ERROR_FILENAME_EXCED_RANGE:
      return "File name too long";
    default:
      break;
  }
  wchar_t* message = nullptr;
  // With ALLOCATE_BUFFER the system stores a pointer to its own memory in message, hence the cast
  // and the LocalFree below. IGNORE_INSERTS leaves marks such as %1 alone, as there are no
  // arguments to fill them.
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<wchar_t*>(&message), 0, nullptr);
  std::string text;
  if (length != 0 && message != nullptr) text = utf8FromWide(std::wstring_view(message, length));
  if (message != nullptr) ::LocalFree(message);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // The full stop stands before the line break, so it can be found only once the loop above has
  // run.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (text.empty()) text = "Error " + std::to_string(code);
  return text;
}

}  // namespace platform::win
