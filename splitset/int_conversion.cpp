/*
 * Reads integers from text in two ways: a strict decimal parse bounded by the caller's limit, and
 * a state machine fed byte by byte. The machine keeps sign and magnitude apart and joins them only
 * in result(), because the same digits are judged differently by sign and base. Failed is never
 * left, so feeding can stop there.
 */
#include "splitset/int_conversion.h"

#include "platform/ascii.h"

namespace splitset {

namespace {

constexpr std::uint64_t kNegativeLimit = 2'147'483'648ULL;  // magnitude of INT32_MIN

using platform::isDecimalDigit;

}  // namespace

std::optional<std::uint64_t> decimalValue(std::string_view text, std::uint64_t max) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (const char byte : text) {
    if (!isDecimalDigit(byte)) return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(byte - '0');
    // The first test keeps max - digit from wrapping. With max 255 and value 25, a 5 passes (250 /
    // 10 = 25) but a 6 does not (249 / 10 = 24).
    if (digit > max || value > (max - digit) / 10) return std::nullopt;  // value * 10 + digit > max
    value = value * 10 + digit;
  }
  return value;
}

void Int32Converter::add(char byte) {
  switch (m_state) {
    case State::Blanks:
      if (byte == ' ') return;
      if (byte == '+' || byte == '-') {
        m_negative = byte == '-';
        m_state = State::Sign;
        return;
      }
      // The first byte that is neither blank nor sign is judged as a number's start; after a sign,
      // another blank or sign fails.
      [[fallthrough]];
    case State::Sign:
      if (byte == '0') {
        m_state = State::Zero;
      } else if (isDecimalDigit(byte)) {
        m_magnitude = static_cast<std::uint64_t>(byte - '0');
        m_state = State::Decimal;
      } else if (byte == '$' || byte == 'x' || byte == 'X') {
        m_state = State::HexPrefix;
      } else {
        m_state = State::Failed;
      }
      return;
    case State::Zero:
      if (byte == 'x' || byte == 'X') {
        m_state = State::HexPrefix;
        return;
      }
      // The magnitude is still 0 here, so "007" reads as 7.
      m_state = State::Decimal;
      [[fallthrough]];
    case State::Decimal:
      if (!isDecimalDigit(byte)) {
        m_state = State::Failed;
        return;
      }
      // At most 2^31 before this step, so the product cannot overflow 64 bits.
      m_magnitude = m_magnitude * 10 + static_cast<std::uint64_t>(byte - '0');
      // Beyond the largest magnitude either sign allows: no later digit can help.
      if (m_magnitude > kNegativeLimit) m_state = State::Failed;
      return;
    case State::HexPrefix:
    case State::Hex: {
      const int digit = hexDigitValue(byte);
      if (digit < 0) {
        m_state = State::Failed;
        return;
      }
      m_state = State::Hex;
      // The state is already Hex, so "x0" gives 0 while a bare "x" gives nothing.
      if (m_significantHexDigits == 0 && digit == 0) return;  // leading zeros do not count
      if (++m_significantHexDigits > 8) {
        m_state = State::Failed;
        return;
      }
      m_magnitude = (m_magnitude << 4) | static_cast<std::uint64_t>(digit);
      return;
    }
    case State::Failed:
      return;
  }
}

void Int32Converter::add(std::string_view text) {
  for (const char byte : text) {
    if (m_state == State::Failed) return;
    add(byte);
  }
}

std::optional<std::int32_t> Int32Converter::result() const {
  switch (m_state) {
    case State::Zero:
      return 0;
    case State::Decimal:
      if (m_negative) {
        if (m_magnitude > kNegativeLimit) return std::nullopt;
        // Negated in 64 bits, since 2147483648 itself does not fit an int32_t.
        return static_cast<std::int32_t>(-static_cast<std::int64_t>(m_magnitude));
      }
      if (m_magnitude >= kNegativeLimit) return std::nullopt;
      return static_cast<std::int32_t>(m_magnitude);
    case State::Hex: {
      auto bits = static_cast<std::uint32_t>(m_magnitude);
      // Unsigned arithmetic wraps: "-x1" becomes 0xFFFFFFFF, which is -1.
      if (m_negative) bits = 0u - bits;
      return static_cast<std::int32_t>(bits);  // two's complement (C++20)
    }
    // Nothing, a lone sign or a bare prefix holds no digits yet.
    default:
      return std::nullopt;
  }
}

std::optional<std::int32_t> convertInt32(std::string_view text) {
  Int32Converter converter;
  converter.add(text);
  return converter.result();
}

}  // namespace splitset
