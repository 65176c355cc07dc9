// Decoding the banner picture with libjpeg.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>
#include <jerror.h>

#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "platform/error.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

std::string decodeError(const std::string& data) {
  try {
    exemod::decodeJpeg(data);
  } catch (const platform::Error& error) {
    return error.what();
  }
  return "decoded";
}

std::string jpegError(int code) { return "JPEG error #" + std::to_string(code); }

TEST(JpegPicture, DecodesAWholePictureToRgb) {
  const exemod::Picture picture = exemod::decodeJpeg(encodeJpeg(17, 5, 100));
  EXPECT_EQ(picture.width, 17);
  EXPECT_EQ(picture.height, 5);
  ASSERT_EQ(picture.rgb.size(), 17u * 5u * 3u);
  // The encoder drew a red ramp over fixed green and blue; JPEG is lossy, so
  // the check allows a little.
  auto near = [](int actual, int expected) { return std::abs(actual - expected) <= 12; };
  const std::size_t lastRow = 4 * 17 * 3;
  EXPECT_TRUE(near(picture.rgb[lastRow + 0], 0)) << int{picture.rgb[lastRow]};
  EXPECT_TRUE(near(picture.rgb[lastRow + 1], 40));
  EXPECT_TRUE(near(picture.rgb[lastRow + 2], 200));
  EXPECT_TRUE(near(picture.rgb[lastRow + 16 * 3], 255));
}

TEST(JpegPicture, UnreadableDataRaisesTheDecodersMessageNumber) {
  const std::string good = encodeJpeg(64, 48);
  // The same picture scrambled once more, as with a program built with another key.
  std::string otherKey = good;
  for (char& c : otherKey) c = static_cast<char>(c ^ 0x33);
  const struct {
    const char* name;
    std::string data;
    int code;
  } cases[] = {
      {"not a JPEG", "GIF89a not a picture", JERR_NO_SOI},
      {"empty", "", JERR_INPUT_EMPTY},
      {"scrambled with another key", otherKey, JERR_NO_SOI},
      {"start of image only", good.substr(0, 2), JWRN_JPEG_EOF},
      // A truncated file: libjpeg would fill the rest with grey and warn; the
      // warning counts as an error so that the damage is reported.
      {"truncated picture data", good.substr(0, good.size() * 2 / 3), JWRN_JPEG_EOF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(decodeError(c.data), jpegError(c.code)) << c.name;
  }
}

TEST(JpegPicture, RefusesAPictureTooLargeToHoldBeforeDecodingIt) {
  std::string data = encodeJpeg(8, 8);
  // Patch the frame header (SOF0: FF C0, length, precision, height, width).
  const std::size_t frame = data.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  for (std::size_t i : {frame + 5, frame + 7}) {
    data[i] = static_cast<char>(0xEA);
    data[i + 1] = static_cast<char>(0x60);
  }
  EXPECT_EQ(decodeError(data), "JPEG picture too large (60000 x 60000 pixels)");
}

TEST(JpegPicture, MessageTextNamesTheProblem) {
  EXPECT_NE(exemod::jpegMessageText(JERR_NO_SOI).find("Not a JPEG file"), std::string::npos);
}

}  // namespace
}  // namespace exemod_test
