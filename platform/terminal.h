#pragma once

#include <string>

namespace platform {

// True when the process's standard error goes to a terminal.
bool standardErrorIsTerminal();

// Readies standard output and standard error for a program that reports each
// write that fails: a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process (SIGPIPE is ignored), and descriptor 1 or 2, when
// it was closed at start, is taken by /dev/null opened for reading only, so that
// no file the program opens can take its place and a write there fails with
// EBADF as on the closed one. What cannot be done is left as it was.
void guardStandardStreams();

// True for the control bytes: below 0x20, and 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// text with each control byte written as a visible escape, "\x1b" for ESC, and
// each C1 control in UTF-8 (U+0080 to U+009F) as its two bytes' escapes, so that
// printing it cannot drive a terminal.
std::string visibleText(const std::string& text);

}  // namespace platform
