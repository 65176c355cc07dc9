#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// What went wrong, in terms every system has; the layer sets it from the system's
// own error number (errno, GetLastError), and code outside the layer asks this
// rather than comparing those numbers.
enum class ErrorKind {
  Other,         // none of the below, or no system error at all
  NotFound,      // no such file or folder
  AccessDenied,  // the system refuses the access asked for
  InUse,         // another program holds the file
  NoSpace,       // the disk or the quota is full
  ReadOnly,      // the file system (or the medium) takes no writes
  Exists,        // something is at the name already
  IsDirectory,   // a folder where a file was needed
  NameTooLong,   // the name or the path is longer than the system takes
  Interrupted,   // a signal or a cancel cut the call short
};

// The kind of a system error number: an errno value, on Windows a GetLastError
// value; Other for 0.
ErrorKind errorKindOf(int systemCode);

// How an error's reason follows "Cannot <operation> "<path>"": as a sentence of its
// own ("Access denied", the system's texts), or continuing it after a colon ("line 3
// is too long").
enum class ReasonForm { Sentence, Continuation };

// The one error type of the project. A failure about a file carries what was being
// done to it, its path (as given and in full, taken when the operation began), the
// system's error number and its kind, and what else there is to say. what() is the
// message composed of them, the reason after ". " or ": " as reasonForm() says:
//   Cannot open file "/home/ann/movie.avi". No such file or directory
//   Cannot read checksum list "/home/ann/movie.avi.sha256sums": line 3 is too long
// Neither a message nor a reason ends with a full stop: how a text ends is the front
// end's rule (frontend/error_text.h); code that acts on an error asks kind().
class Error : public std::runtime_error {
 public:
  // A failure about the file at path (as the program used it, relative or not),
  // whose full path was taken when the operation began: operation names what
  // failed and the kind of file ("open file", "read checksum list"); code is the
  // system's error number (errno; on Windows the number GetLastError gives), 0 when
  // it gave none, and sets kind(); detail, when not empty, is the reason told
  // instead of the system's text for code.
  Error(std::string operation, std::string path, std::string fullPath, int code,
        std::string detail = {}, ReasonForm form = ReasonForm::Sentence);
  // The same of the kind given, beside the system's number code when there is one
  // (the layer's own reading of it: a folder where Windows only says "access denied").
  Error(std::string operation, std::string path, std::string fullPath, ErrorKind kind,
        std::string detail, ReasonForm form = ReasonForm::Sentence, int code = 0);
  // A failure about no one file (a value out of range, a limit, a resource of the
  // system), told by its text alone, which is also its detail.
  explicit Error(const std::string& text, ErrorKind kind = ErrorKind::Other);

  const std::string& operation() const { return m_operation; }
  // "" for a failure about no one file.
  const std::string& path() const { return m_path; }
  // path() in full as it was when the operation began; "" with path().
  const std::string& fullPath() const { return m_fullPath; }
  int code() const { return m_code; }
  ErrorKind kind() const { return m_kind; }
  const std::string& detail() const { return m_detail; }
  ReasonForm reasonForm() const { return m_form; }
  // Why it failed: the detail, else the system's text for the code, else "".
  std::string reason() const;
  // Whether it is about a file (operation and path), not told by a text alone.
  bool aboutFile() const { return !m_operation.empty() || !m_path.empty(); }

  // The same error with note said right after its reason (", and ...").
  Error withNote(const std::string& note) const;

 protected:
  void setKind(ErrorKind kind) { m_kind = kind; }

 private:
  std::string m_operation;
  std::string m_path;
  std::string m_fullPath;
  int m_code = 0;
  ErrorKind m_kind = ErrorKind::Other;
  std::string m_detail;
  ReasonForm m_form = ReasonForm::Sentence;
};

// The system's text for an error number, e.g. "No such file or directory" (on
// Windows for a GetLastError number, without the closing full stop).
std::string systemErrorText(int code);

}  // namespace platform
