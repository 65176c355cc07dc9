// Decoding the banner picture with libjpeg.
#include <gtest/gtest.h>

#include <chrono>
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
  const std::string small = encodeJpeg(8, 8);
  // The frame header (SOF0: FF C0, length, precision, height, width).
  const std::size_t frame = small.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  const std::string tooLarge = "JPEG picture too large (";
  const struct {
    unsigned width;
    unsigned height;
    std::string error;
  } cases[] = {
      // At the limit the header passes, and the decoder finds the 8 x 8
      // picture's data too short.
      {1024, 1024, "JPEG error #"},
      {1025, 1024, tooLarge + "1025 x 1024 pixels; at most 1048576)"},
      {8193, 128, tooLarge + "8193 x 128 pixels; at most 1048576)"},
      {60000, 60000, tooLarge + "60000 x 60000 pixels; at most 1048576)"},
  };
  for (const auto& c : cases) {
    std::string data = small;
    data[frame + 5] = static_cast<char>(c.height >> 8);
    data[frame + 6] = static_cast<char>(c.height & 0xFF);
    data[frame + 7] = static_cast<char>(c.width >> 8);
    data[frame + 8] = static_cast<char>(c.width & 0xFF);
    EXPECT_EQ(decodeError(data).substr(0, c.error.size()), c.error) << c.width << " x " << c.height;
  }
}

// A progressive picture may send one scan again and again; each repetition
// walks the whole picture once more. The decoder stops past the scan limit, at
// once.
TEST(JpegPicture, StopsAPictureThatRepeatsItsScans) {
  const std::string tooManyScans = "JPEG picture with more than 100 scans";
  const struct {
    int repeats;  // of the AC scan, after one DC scan
    std::string error;
  } cases[] = {
      {1, "decoded"},
      {99, "decoded"},
      {100, tooManyScans},
      {20000, tooManyScans},
  };
  for (const auto& c : cases) {
    const std::string data = repeatedScanJpeg(1024, 1024, c.repeats);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(decodeError(data), c.error) << c.repeats << " repeats";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.repeats << " repeats";
  }
}

TEST(JpegPicture, DescriptionAddsTheDecodersWords) {
  try {
    exemod::decodeJpeg("GIF89a not a picture");
    FAIL() << "decoded";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()), jpegError(JERR_NO_SOI));
    EXPECT_EQ(exemod::describedJpegError(error),
              jpegError(JERR_NO_SOI) + ": Not a JPEG file: starts with 0x47 0x49");
  }
  // Errors of ours have no number to explain.
  EXPECT_EQ(exemod::describedJpegError(platform::Error("other")), "other");
}

}  // namespace
}  // namespace exemod_test
