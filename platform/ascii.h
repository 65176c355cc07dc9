#pragma once

#include <string>

// Byte-wise text helpers that never look at a locale: the names and markers they
// serve are bytes, not text in any language.
namespace platform {

// The lower-case hexadecimal digits, by value.
inline constexpr char kHexDigits[] = "0123456789abcdef";

// The letters a to z as A to Z; every other byte as it is.
inline char asciiUpper(char byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<char>(byte - 'a' + 'A') : byte;
}

inline std::string asciiUpperCased(std::string text) {
  for (char& byte : text) byte = asciiUpper(byte);
  return text;
}

}  // namespace platform
