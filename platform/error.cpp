/*
 * Composes the texts of errors and sorts system error numbers into kinds. A file error's message
 * is built once, in its constructor, from the reason that reasonOf() picks, so adding a note means
 * making a new Error. The Windows and POSIX branches each define systemErrorText() and
 * errorKindOf(); a change to the kinds has to be made in both.
 */
#include "platform/error.h"

#include <cerrno>
#include <cstring>
#include <utility>

#ifdef _WIN32
#include "platform/text_win.h"
#endif

namespace platform {

namespace {

// "Cannot <operation> "<full path>"", then the reason after ". " or ": ".
std::string composedText(const std::string& operation, const std::string& fullPath,
                         const std::string& reason, ReasonForm form) {
  std::string text = "Cannot " + operation + " \"" + fullPath + "\"";
  // With no reason the message ends at the closing quote.
  if (reason.empty()) return text;
  return text + (form == ReasonForm::Sentence ? ". " : ": ") + reason;
}

// A detail wins over the system's text; code 0 without one gives "".
std::string reasonOf(int code, const std::string& detail) {
  if (!detail.empty()) return detail;
  return code != 0 ? systemErrorText(code) : std::string();
}

}  // namespace

// The base class is initialised before the members, so the message is composed before the strings
// are moved from.
Error::Error(std::string operation, std::string path, std::string fullPath, int code,
             std::string detail, ReasonForm form)
    : std::runtime_error(composedText(operation, fullPath, reasonOf(code, detail), form)),
      m_operation(std::move(operation)),
      m_path(std::move(path)),
      m_fullPath(std::move(fullPath)),
      m_code(code),
      m_kind(errorKindOf(code)),
      m_detail(std::move(detail)),
      m_form(form) {}

Error::Error(std::string operation, std::string path, std::string fullPath, ErrorKind kind,
             std::string detail, ReasonForm form, int code)
    : Error(std::move(operation), std::move(path), std::move(fullPath), code, std::move(detail), form) {
  // Set in the body, since a delegating constructor can't initialise members; it replaces the kind
  // derived from code.
  m_kind = kind;
}

Error::Error(const std::string& text, ErrorKind kind)
    : std::runtime_error(text), m_kind(kind), m_detail(text) {}

std::string Error::reason() const { return reasonOf(m_code, m_detail); }

Error Error::withNote(const std::string& note) const {
  // An error told by text alone has no operation or path to compose from, so the note goes after
  // the whole text.
  if (!aboutFile()) return Error(what() + note, m_kind);
  // The old reason and the note together become the new detail, so the system's text stays in the
  // message although a detail hides it.
  Error noted(m_operation, m_path, m_fullPath, m_code, reason() + note, m_form);
  // The constructor derived the kind from the code again; without this line, a kind given by the
  // caller would be lost.
  noted.m_kind = m_kind;
  return noted;
}

#ifdef _WIN32
std::string systemErrorText(int code) { return win::errorText(static_cast<DWORD>(code)); }

namespace {

// ERROR_DIRECTORY_NOT_SUPPORTED, which MinGW's headers lack.
constexpr DWORD kDirectoryNotSupported = 336;

}  // namespace

ErrorKind errorKindOf(int systemCode) {
  switch (static_cast<DWORD>(systemCode)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return ErrorKind::NotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
      return ErrorKind::AccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return ErrorKind::InUse;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ErrorKind::NoSpace;
    case ERROR_WRITE_PROTECT:
      return ErrorKind::ReadOnly;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return ErrorKind::Exists;
    case kDirectoryNotSupported:
      return ErrorKind::IsDirectory;
    case ERROR_FILENAME_EXCED_RANGE:
      return ErrorKind::NameTooLong;
    case ERROR_OPERATION_ABORTED:
      return ErrorKind::Interrupted;
    default:
      return ErrorKind::Other;
  }
}
#else
// Copied into a string at once, as a later strerror call may overwrite its buffer.
std::string systemErrorText(int code) { return std::strerror(code); }

ErrorKind errorKindOf(int systemCode) {
  switch (systemCode) {
    case ENOENT:
    // A part of the path is no folder, so nothing can exist under it.
    case ENOTDIR:
      return ErrorKind::NotFound;
    case EACCES:
    case EPERM:
      return ErrorKind::AccessDenied;
    case EBUSY:
    case ETXTBSY:
    // What flock(2) gives for a non-blocking request when another open holds the lock. EAGAIN has
    // the same value on Linux, where a case of its own would not compile.
    case EWOULDBLOCK:
      return ErrorKind::InUse;
    case ENOSPC:
    case EDQUOT:
      return ErrorKind::NoSpace;
    case EROFS:
      return ErrorKind::ReadOnly;
    case EEXIST:
    case ENOTEMPTY:
      return ErrorKind::Exists;
    case EISDIR:
      return ErrorKind::IsDirectory;
    case ENAMETOOLONG:
      return ErrorKind::NameTooLong;
    case EINTR:
      return ErrorKind::Interrupted;
    default:
      return ErrorKind::Other;
  }
}
#endif

}  // namespace platform
