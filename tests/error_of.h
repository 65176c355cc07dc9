#pragma once

#include <optional>
#include <string>

#include "platform/error.h"

namespace testing_support {

// The text of the platform::Error that f raises, or "" when it raises none.
template <typename F>
std::string errorOf(F&& f) {
  try {
    f();
  } catch (const platform::Error& error) {
    return error.what();
  }
  return "";
}

// The kind of the platform::Error that f raises, or nothing when it raises none.
template <typename F>
std::optional<platform::ErrorKind> errorKindOf(F&& f) {
  try {
    f();
  } catch (const platform::Error& error) {
    return error.kind();
  }
  return std::nullopt;
}

}  // namespace testing_support
