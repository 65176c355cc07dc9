#include "platform/error.h"

#include <cstring>
#include <utility>

#include "platform/path.h"
#ifdef _WIN32
#include "platform/text_win.h"
#endif

namespace platform {

namespace {

// "Cannot <operation> "<path in full>"", then the reason: as a sentence of its own
// when it is one (it begins with a capital, as the system's texts do), else after a
// colon.
std::string composedText(const std::string& operation, const std::string& path,
                         const std::string& reason) {
  std::string text = "Cannot " + operation + " \"" + fullPath(path) + "\"";
  if (reason.empty()) return text;
  const bool sentence = reason.front() >= 'A' && reason.front() <= 'Z';
  return text + (sentence ? ". " : ": ") + reason;
}

std::string reasonOf(int code, const std::string& detail) {
  if (!detail.empty()) return detail;
  return code != 0 ? systemErrorText(code) : std::string();
}

}  // namespace

Error::Error(std::string operation, std::string path, int code, std::string detail)
    : std::runtime_error(composedText(operation, path, reasonOf(code, detail))),
      m_operation(std::move(operation)),
      m_path(std::move(path)),
      m_code(code),
      m_detail(std::move(detail)) {}

Error::Error(const std::string& text) : std::runtime_error(text), m_detail(text) {}

std::string Error::reason() const { return reasonOf(m_code, m_detail); }

#ifdef _WIN32
std::string systemErrorText(int code) { return win::errorText(static_cast<DWORD>(code)); }
#else
std::string systemErrorText(int code) { return std::strerror(code); }
#endif

std::string errorReportText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace platform
