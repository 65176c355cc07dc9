#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

// Inside the Windows implementation only: names cross the layer as UTF-8 and reach
// the system as UTF-16, and the system's error numbers become the user's text.
namespace platform::win {

// text as UTF-16; nothing when it is not valid UTF-8 (a stray byte, an overlong
// form, an encoded surrogate), which no Windows name can be.
std::optional<std::wstring> wideFromUtf8(std::string_view text);

// text, UTF-8 as far as it is, as UTF-16 to show: each byte that is no UTF-8
// becomes U+FFFD.
std::wstring wideFromText(std::string_view text);

// text as UTF-8. A lone surrogate, which a name on disk may hold but UTF-8 cannot,
// becomes U+FFFD.
std::string utf8FromWide(std::wstring_view text);

// path as the wide name to hand the system, or raises "Cannot <verb> file "<path>".
// The name is not valid UTF-8". A long absolute path (beyond the system's classic
// limit of 260 characters) gets the "\\?\" prefix that lifts that limit; it is made
// full first, as the system makes nothing of "." or ".." after that prefix.
std::wstring widePath(const std::string& path, const char* verb);

// The user's text for a Win32 error number: our own wording for the common ones
// (the same as on other systems where the meaning is the same), else the system's
// message without its closing full stop and line break.
std::string errorText(DWORD code);

// Closes a HANDLE on scope exit unless released.
class Handle {
 public:
  explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : m_handle(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }
  HANDLE get() const { return m_handle; }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }
  HANDLE release() {
    HANDLE handle = m_handle;
    m_handle = INVALID_HANDLE_VALUE;
    return handle;
  }
  void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
    if (valid()) ::CloseHandle(m_handle);
    m_handle = handle;
  }

 private:
  HANDLE m_handle;
};

}  // namespace platform::win
