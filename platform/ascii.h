#pragma once

#include <algorithm>
#include <string>
#include <string_view>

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

inline bool isDecimalDigit(char byte) { return byte >= '0' && byte <= '9'; }

// Three kinds of "blank", each the rule of the text it serves:

// A space or a tab: what separates the digest from the name in a checksum line.
inline bool isSpaceOrTab(char byte) { return byte == ' ' || byte == '\t'; }

// A control byte or a space, 0x00 to 0x20: what a file name is trimmed of (the
// main file's line 4, a name typed by the user).
inline bool isControlOrSpace(char byte) { return static_cast<unsigned char>(byte) <= 0x20; }

// The same without the zero byte, 0x01 to 0x20: what separates the fields of the
// program's text record, where a zero byte is part of a field.
inline bool isNonZeroControlOrSpace(char byte) { return byte != '\0' && isControlOrSpace(byte); }

// True when text holds nothing but control bytes and spaces (or nothing at all).
inline bool isAllControlOrSpace(std::string_view text) {
  return std::all_of(text.begin(), text.end(), isControlOrSpace);
}

}  // namespace platform
