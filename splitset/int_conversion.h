#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace splitset {

// The value of a number the user writes: decimal digits only, at least one, with
// any number of leading zeros; no sign, no blank, no other byte. Nothing when text
// is anything else or its value exceeds max. A sign, and the range a caller wants
// beyond max, are the caller's to read. Never overflows, however long the text.
std::optional<std::uint64_t> decimalValue(std::string_view text, std::uint64_t max);

// Converts text to a signed 32-bit integer, one byte at a time, by the rules of a
// main file's segment count. Looser than decimalValue on purpose, since the count
// is read back as the set's format allows it to be written:
//   any number of leading blanks (0x20 only), at most one "+" or "-", then either
//   decimal digits whose value lies in the signed 32-bit range, or a hexadecimal
//   prefix ("$", "x", "X", "0x", "0X") and at most eight significant hexadecimal
//   digits (either case), taken as a 32-bit two's-complement value; a "-" before a
//   hexadecimal number negates that value modulo 2^32.
// The digits must run to the end: any other byte, a trailing blank, an empty text,
// a sign or prefix without digits, or a decimal value out of range fails. Memory
// stays constant however long the text is.
class Int32Converter {
 public:
  // Takes the next byte. Once the text can no longer convert, failed() is true and
  // further bytes change nothing.
  void add(char byte);
  void add(std::string_view text);

  bool failed() const { return m_state == State::Failed; }

  // The value of the text so far, or nothing when it does not convert.
  std::optional<std::int32_t> result() const;

 private:
  enum class State {
    Blanks,       // only blanks so far (or nothing)
    Sign,         // after the sign
    Zero,         // a "0" that may start "0x" (and is a decimal 0 so far)
    Decimal,      // decimal digits
    HexPrefix,    // a prefix, no digit yet
    Hex,          // hexadecimal digits
    Failed,
  };

  State m_state = State::Blanks;
  bool m_negative = false;
  std::uint64_t m_magnitude = 0;  // decimal: capped just above 2^31; hex: 32 bits
  int m_significantHexDigits = 0;
};

// The whole text converted at once.
std::optional<std::int32_t> convertInt32(std::string_view text);

// The value of a hexadecimal digit (either case), or -1 for any other byte.
// Inline, through a table: a checksum list asks it 64 times a line.
inline int hexDigitValue(char byte) {
  static constexpr auto kValues = [] {
    std::array<signed char, 256> values{};
    values.fill(-1);
    for (std::size_t digit = 0; digit < 10; ++digit) {
      values['0' + digit] = static_cast<signed char>(digit);
    }
    for (std::size_t letter = 0; letter < 6; ++letter) {
      values['a' + letter] = values['A' + letter] = static_cast<signed char>(10 + letter);
    }
    return values;
  }();
  return kValues[static_cast<unsigned char>(byte)];
}

}  // namespace splitset
