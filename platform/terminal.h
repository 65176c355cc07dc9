#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// True when the process's standard error goes to a terminal.
bool standardErrorIsTerminal();

// True when the process's standard output goes to a terminal (a console).
bool standardOutputIsTerminal();

// True when the process's standard input comes from a terminal (a console).
bool standardInputIsTerminal();

// Reads once from standard input, as bytes (on Windows in binary mode): what one
// read of up to count bytes delivers, 0 only at its end. A read cut short by a
// signal is made again. Raises "Cannot read standard input. <reason>"
// (platform::Error) when it fails.
std::size_t readStandardInput(void* buffer, std::size_t count);

// Makes standard output carry bytes as they are: on Windows the C library would
// turn each "\n" into "\r\n"; elsewhere there is nothing to do.
void useBinaryStandardOutput();

// Lets the pipe at standard output (or at standard input) hold up to 1 MiB at once
// where the system allows (Linux, as far as its limits for pipes go), so that this
// program and the one at the other end take turns less often while a stream of
// bytes passes. A descriptor that is no pipe, or one that holds that much already,
// is left as it is, and so is one that cannot be widened; elsewhere there is
// nothing to do.
void widenStandardOutputPipe();
void widenStandardInputPipe();

// Readies standard output and standard error for a program that reports each
// write that fails: a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process (SIGPIPE is ignored), and descriptor 1 or 2, when
// it was closed at start, is taken by /dev/null opened for reading only, so that
// no file the program opens can take its place and a write there fails with
// EBADF as on the closed one. What cannot be done is left as it was. On Windows
// there is nothing to ready (see the implementation).
void guardStandardStreams();

// Writes the UTF-8 text to stream, all of it, as a reader of the stream sees
// text: on Windows, when stream is a console, as UTF-16 (WriteConsoleW) after what
// stream has buffered, since the console would read the bytes in its own code page
// and garble every name beyond ASCII; everywhere else the bytes as they are. False
// when the write fails, with errno set.
bool writeText(std::FILE* stream, std::string_view text);

// Hands what stream has buffered to the system. False when that fails, with errno
// set; on every system a reader that has gone is EPIPE.
bool flushText(std::FILE* stream);

// True for the control bytes: below 0x20, and 0x7F.
constexpr bool isControlByte(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// text with each control byte written as a visible escape, "\x1b" for ESC, and
// each C1 control in UTF-8 (U+0080 to U+009F) as its two bytes' escapes, so that
// printing it cannot drive a terminal.
std::string visibleText(const std::string& text);

}  // namespace platform
