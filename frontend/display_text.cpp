/*
 * Turns raw bytes into UTF-8 that reads in the order it is stored. displayText walks the string
 * from the front, utf8Sequence decodes one character at each position, and changesDirection
 * decides whether that character is copied or spelled out as an escape.
 */
#include "frontend/display_text.h"

#include <cstddef>
#include <cstdio>

namespace frontend {

namespace {

bool changesDirection(char32_t c) {
  return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2066 && c <= 0x2069);
}

// The length of the valid UTF-8 sequence at bytes[at] and its character, or 0.
std::size_t utf8Sequence(const std::string& bytes, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  std::size_t length = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, c = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, c = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, c = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  // min turns away overlong forms: C0 80 decodes to 0, which is below 0x80. Surrogates and values
  // past 0x10FFFF are not characters either.
  if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string displayText(const std::string& bytes) {
  std::string shown;
  shown.reserve(bytes.size());
  char escape[16];
  for (std::size_t at = 0; at < bytes.size();) {
    char32_t c = 0;
    const std::size_t length = utf8Sequence(bytes, at, c);
    if (length == 0) {
      std::snprintf(escape, sizeof escape, "\\x%02X",
                    static_cast<unsigned>(static_cast<unsigned char>(bytes[at])));
      shown += escape;
      // Only one byte is passed over, so a valid character right behind it is kept: the bytes E2
      // 41 show as \xE2 followed by A.
      ++at;
      continue;
    }
    if (changesDirection(c)) {
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      shown += escape;
    } else {
      shown.append(bytes, at, length);
    }
    at += length;
  }
  return shown;
}

}  // namespace frontend
