#pragma once

#include <cstdint>
#include <string>
#include <vector>

// JPEG pictures decoded in memory with libjpeg.
namespace exemod {

// A decoded picture: rows from top to bottom, three bytes (red, green, blue) per
// pixel, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// The largest picture decoded, in pixels; anything larger is refused before
// memory is taken for it.
inline constexpr std::int64_t kMaxPicturePixels = 40'000'000;

// Decodes the whole JPEG file held in data. A picture the decoder cannot read
// raises platform::Error("JPEG error #<n>") with the decoder's message number;
// so does one it could only read with a warning (damaged or truncated picture
// data, which the decoder would otherwise fill with grey), so that a broken
// picture is found here and not half shown. The decoder never writes to the
// terminal and never ends the process.
Picture decodeJpeg(const std::string& data);

// The decoder's own wording of message number code (for tools that want to say
// more than the number).
std::string jpegMessageText(int code);

}  // namespace exemod
