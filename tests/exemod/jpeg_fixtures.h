#pragma once

#include <string>

// JPEG pictures made for the tests with libjpeg.
namespace exemod_test {

// A baseline JPEG file of width x height pixels showing a horizontal red ramp
// over a fixed green and blue, encoded with libjpeg.
std::string encodeJpeg(int width, int height, int quality = 90);

// A grey progressive JPEG file of width x height pixels whose AC scan is sent
// repeats times in all (1: a plain, valid picture).
std::string repeatedScanJpeg(int width, int height, int repeats);

}  // namespace exemod_test
