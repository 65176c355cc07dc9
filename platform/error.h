#pragma once

#include <stdexcept>
#include <string>

namespace platform {

// The one error type of the project. what() is the text the user sees, e.g.
//   Cannot open file "/home/ann/movie.avi". No such file or directory
class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& text) : std::runtime_error(text) {}
};

// The text of the general error report for an error message: the message with a
// full stop appended when its last byte sorts after "." (a letter, a digit, "?"),
// and unchanged when it ends in "!", ")", "." or is empty.
std::string errorReportText(const std::string& message);

}  // namespace platform
