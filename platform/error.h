#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The one error type of the project. A failure about a file carries what was being
// done to it, its path, the system's error number and what else there is to say;
// what() is the text composed of them, the one the user sees, e.g.
//   Cannot open file "/home/ann/movie.avi". No such file or directory
//   Cannot read checksum list "/home/ann/movie.avi.sha256sums": line 3 is too long
// Front ends that word a failure their own way take the fields instead.
class Error : public std::runtime_error {
 public:
  // A failure about the file at path (as the program used it, relative or not):
  // operation names what failed and the kind of file ("open file", "read checksum
  // list"); code is the system's error number (errno; on Windows the number
  // GetLastError gives), 0 when it gave none; detail, when not
  // empty, is the reason told instead of the system's text for code.
  Error(std::string operation, std::string path, int code, std::string detail = {});
  // A failure about no one file (a value out of range, a limit, a resource of the
  // system), told by its text alone, which is also its detail.
  explicit Error(const std::string& text);

  const std::string& operation() const { return m_operation; }
  // "" for a failure about no one file.
  const std::string& path() const { return m_path; }
  int code() const { return m_code; }
  const std::string& detail() const { return m_detail; }
  // Why it failed: the detail, else the system's text for the code, else "".
  std::string reason() const;

 private:
  std::string m_operation;
  std::string m_path;
  int m_code = 0;
  std::string m_detail;
};

// The system's text for an error number, e.g. "No such file or directory" (on
// Windows for a GetLastError number, without the closing full stop).
std::string systemErrorText(int code);

// The text of the general error report for an error message: the message with a
// full stop appended when its last byte sorts after "." (a letter, a digit, "?"),
// and unchanged when it ends in "!", ")", "." or is empty.
std::string errorReportText(const std::string& message);

}  // namespace platform
