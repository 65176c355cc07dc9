#pragma once

#include <exception>
#include <string>

#include <cstdint>

#include "frontend/digit_grouping.h"
#include "platform/error.h"
#include "splitset/progress.h"
#include "splitset/split_set.h"

// How the front ends word an error that ended an operation. The rule for how a text
// ends is said here once, for both front ends.
namespace frontend {

// Who reads an error's text.
enum class ErrorReader {
  // dezevira-cli's error lines: the message as it is. Messages and reasons end
  // without a full stop, and so does every line the command line prints for an
  // error, its usage errors included.
  CommandLine,
  // The window's general error report: a full stop is appended when the message's
  // last character sorts after "." (a letter, a digit, "?"); a message ending in
  // "!", ")", ".", a quotation mark or nothing stays as it is.
  Window,
};

// The message of an error that ended an operation, without a closing full stop: a
// stop's words (interruptedText), a platform::Error's text composed of its facts,
// any other exception's what().
std::string errorMessage(const std::exception& error);

// message as reader reads it.
std::string errorText(const std::string& message, ErrorReader reader);
std::string errorText(const std::exception& error, ErrorReader reader);

// What a stopped operation left, said from what the core tells of it:
//   Split of "<source>" interrupted: the segments it wrote are removed[, and the
//     earlier set of that name was removed too | , and of the earlier set of that
//     name only the segments that could not be removed are left]
//   Join of "<main file>" interrupted: nothing was written
//   Verify of "<main file>" interrupted
std::string interruptedText(const splitset::Interrupted& stopped);

// A size as people read it: "512 bytes" below 1 KB, else in KB, MB, GB or TB of
// 1024 with one decimal ("1.5 MB"), rounded up (roundUp) or down, so that what is
// needed never reads as what is free. The whole part's digits grouped as grouping
// says ("1,023 bytes").
std::string readableSize(std::int64_t bytes, bool roundUp, const DigitGrouping& grouping = {});

// A folder as the messages name it: without a final separator, except for "/" and
// "C:\" ("/mnt/stick/" reads "/mnt/stick").
std::string folderText(std::string folder);

// The details of a box that tells, in the program's own words, a failure about a
// file: why (the reason as a sentence), a blank line, and which file, in full:
//   The file is in use by another program.
//
//   File: /home/ann/big.iso
// Only the reason for an error about no one file; only the file when the system
// gave no reason.
std::string fileErrorDetails(const platform::Error& error);

// "Not enough free space in <folder>: it needs <X>, <Y> are free", the folder in
// full, the sizes as readableSize gives them.
std::string notEnoughSpaceText(const splitset::NotEnoughSpaceError& error);

}  // namespace frontend
