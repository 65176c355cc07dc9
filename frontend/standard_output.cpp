/*
 * Wraps a C stream so that a failed write or flush is remembered instead of ending the program,
 * and finishStandardOutput turns it into a message and an exit status at the end.
 */
#include "frontend/standard_output.h"

#include <cerrno>
#include <cstring>

#include "frontend/usage.h"
#include "platform/terminal.h"

namespace frontend {

void OutputStream::write(std::string_view text) {
  if (!platform::writeText(m_file, text)) failed(errno);
}

void OutputStream::flush() {
  if (!platform::flushText(m_file)) failed(errno);
}

int OutputStream::finish() {
  flush();
  // Every write here is checked; this is for one made around this object.
  if (std::ferror(m_file) != 0) failed(EIO);
  return m_error;
}

void OutputStream::failed(int error) {
  // Only the first failure is kept; an errno of 0 becomes EIO, since 0 in m_error would read as
  // success.
  if (m_error == 0) m_error = error != 0 ? error : EIO;
}

OutputStream& standardOutput() {
  static OutputStream out(stdout);
  return out;
}

int finishStandardOutput(const char* program, int status, OutputStream& out, std::FILE* err) {
  const int error = out.finish();
  if (error == 0) return status;
  std::fprintf(err, "%s: standard output: %s\n", program, std::strerror(error));
  std::fflush(err);
  return status == kExitOk ? kExitError : status;
}

}  // namespace frontend
