#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.h"

// JPEG pictures decoded in memory with libjpeg.
namespace exemod {

// A decoded picture: rows from top to bottom, three bytes (red, green, blue) per
// pixel, no padding.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
};

// The largest picture decoded, in pixels (1024 x 1024). The banner shows in an
// area of 241 x 57 pixels; this leaves room for four times that on each side
// (crisp on a high-density screen) and for pictures of other proportions, while
// a decode at the limit stays within about 12 MiB (3 MiB of pixels, as much
// again for the window's copy, and up to 6 MiB of coefficients that a
// progressive picture keeps whole). Anything larger is refused before memory
// is taken for it.
inline constexpr std::int64_t kMaxPicturePixels = 1024 * 1024;

// The most scans a picture may have. A progressive picture may send the same
// scan again and again, each one walking every block of the picture once more;
// the usual scripts use about ten. Past this the decoder stops.
inline constexpr int kMaxPictureScans = 100;

// A picture the decoder could not read: what() is "JPEG error #<n>" with the
// decoder's message number (messageNumber(); code() stays 0: no system error);
// text() is the decoder's own wording of the problem.
class JpegError : public platform::Error {
 public:
  JpegError(int messageNumber, std::string text)
      : platform::Error("JPEG error #" + std::to_string(messageNumber)),
        m_messageNumber(messageNumber),
        m_text(std::move(text)) {}
  int messageNumber() const { return m_messageNumber; }
  const std::string& text() const { return m_text; }

 private:
  int m_messageNumber;
  std::string m_text;
};

// Decodes the whole JPEG file held in data. A picture the decoder cannot read
// raises JpegError; so does one it could only read with a warning (damaged or
// truncated picture data, which the decoder would otherwise fill with grey), so
// that a broken picture is found here and not half shown. A picture of more
// than kMaxPicturePixels pixels or kMaxPictureScans scans raises
// platform::Error saying so. The decoder never writes to the terminal and never
// ends the process.
Picture decodeJpeg(const std::string& data);

// What an error of decodeJpeg says, with the decoder's own wording added after
// a JPEG error's number (for tools that want to say more than the number).
std::string describedJpegError(const platform::Error& error);

}  // namespace exemod
