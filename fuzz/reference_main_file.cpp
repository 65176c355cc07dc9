/*
 * Cuts the text before the first zero byte into lines and takes its result from three of them: the
 * first must be the marker, the fourth gives the file name, the fifth the count, which convert()
 * reads as a number. A check that fails gives nullopt with no reason told. Only the result type
 * and the name's length limit come from splitset.
 */
#include "reference_main_file.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

namespace {

bool isHex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Takes leading spaces, one sign, then a hex prefix, in that order: "-$1F" gives -31. A space
// after the sign or after the digits refuses the line.
std::optional<std::int32_t> convert(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  std::string rest = line.substr(i);
  bool hex = false;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) {
    hex = true;
    rest = rest.substr(1);
  } else if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
    hex = true;
    rest = rest.substr(2);
  }
  if (rest.empty()) return std::nullopt;
  for (const char c : rest) {
    if (hex ? !isHex(c) : !isDigit(c)) return std::nullopt;
  }
  // Leading zeros don't count towards the length limits below.
  const std::size_t firstSignificant = rest.find_first_not_of('0');
  const std::string digits =
      firstSignificant == std::string::npos ? "0" : rest.substr(firstSignificant);
  if (hex) {
    // Eight hex digits just fill 32 bits, and they wrap instead of being refused: $FFFFFFFF is -1,
    // -$FFFFFFFF is 1.
    if (digits.size() > 8) return std::nullopt;
    auto value = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    if (negative) value = ~value + 1;
    return static_cast<std::int32_t>(value);
  }
  // Ten digits can't overflow long long; the range check follows the sign, so -2147483648 passes
  // and 2147483648 doesn't.
  if (digits.size() > 10) return std::nullopt;
  long long value = std::stoll(digits);
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<splitset::MainFileInfo> referenceMainFile(std::string_view bytes) {
  const std::string_view text = bytes.substr(0, bytes.find('\0'));
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    while (i < text.size() && text[i] != '\r' && text[i] != '\n') ++i;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF ends one line, LF CR two.
    if (i < text.size() && text[i] == '\r') ++i;
    if (i < text.size() && text[i] == '\n') ++i;
  }
  if (lines.size() < 5) return std::nullopt;

  std::string upper = lines[0];
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (upper != "DADO DEZEVIRA") return std::nullopt;

  const std::string& line4 = lines[3];
  std::size_t first = 0;
  std::size_t last = line4.size();
  while (first < last && static_cast<unsigned char>(line4[first]) <= 0x20) ++first;
  while (last > first && static_cast<unsigned char>(line4[last - 1]) <= 0x20) --last;
  // Measured after trimming; an empty name passes.
  if (last - first > splitset::kMaxFileNameLength) return std::nullopt;

  const std::optional<std::int32_t> count = convert(lines[4]);
  if (!count) return std::nullopt;
  return splitset::MainFileInfo{line4.substr(first, last - first), *count};
}

}  // namespace fuzz
