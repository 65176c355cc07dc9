#pragma once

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

}  // namespace testing_support
