#pragma once

#include <cstdio>
#include <string_view>

// What the programs print on standard output for the user to read goes through an
// OutputStream, which remembers the first write that failed (a full disk, a closed
// descriptor, a reader that has gone). Such a failure loses a report, not the work
// it reports: the program goes on, and only at its end says so and exits with 1.
namespace frontend {

class OutputStream {
 public:
  explicit OutputStream(std::FILE* file) : m_file(file) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void write(std::string_view text);
  // Hands the buffered text to the system, where a failure shows.
  void flush();
  // The errno of the first write or flush that failed; 0 while none has.
  int error() const { return m_error; }
  // Flushes and returns error(), also counting a failure the stream saw elsewhere.
  int finish();

 private:
  void failed(int error);

  std::FILE* m_file;
  int m_error = 0;
};

// The program's standard output.
OutputStream& standardOutput();

// The exit status to end with when the work ended with status: out is finished,
// and when a write to it failed, "<program>: standard output: <reason>" goes to
// err (whose own failure cannot be reported anywhere) and 0 becomes 1; any other
// status stays as it is.
int finishStandardOutput(const char* program, int status, OutputStream& out = standardOutput(),
                         std::FILE* err = stderr);

}  // namespace frontend
