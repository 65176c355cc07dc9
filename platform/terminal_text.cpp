#include "platform/terminal.h"

#include "platform/ascii.h"

namespace platform {

std::string visibleText(const std::string& text) {
  std::string visible;
  visible.reserve(text.size());
  const auto escape = [&visible](unsigned char byte) {
    visible += "\\x";
    visible += kHexDigits[byte >> 4];
    visible += kHexDigits[byte & 0x0F];
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const unsigned char next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0U;
    if (isControlByte(byte)) {
      escape(byte);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080 to U+009F in UTF-8: the C1 controls, which terminals obey as well
      // (U+009B starts a control sequence as ESC [ does).
      escape(byte);
      escape(next);
      ++i;
    } else {
      visible += text[i];
    }
  }
  return visible;
}

}  // namespace platform
