/*
 * Encodes test pictures in memory with libjpeg and returns them as strings of bytes. Both public
 * functions fill an Encoder with pixels and settings and pass it to runEncoder, which turns a
 * libjpeg error into false; they then throw. The Encoder owns the libjpeg state and the output
 * buffer and releases them on success and failure alike. The picture with repeated scans is made
 * by encoding two scans and copying the bytes of the second.
 */
#include "tests/exemod/jpeg_fixtures.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <jpeglib.h>

namespace exemod_test {

namespace {

struct EncoderError {
  // Must stay the first member: libjpeg knows only the address of base, and onEncoderError casts
  // it back to the whole struct.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

// libjpeg does not expect error_exit to return, so this jumps back to the setjmp in runEncoder,
// which then returns false.
[[noreturn]] void onEncoderError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<EncoderError*>(info->err)->jump, 1);
}

struct Encoder {
  jpeg_compress_struct info{};
  int components = 3;
  const jpeg_scan_info* scans = nullptr;
  int scanCount = 0;
  EncoderError error;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  std::vector<unsigned char> pixels;
  bool created = false;
  ~Encoder() {
    if (created) jpeg_destroy_compress(&info);
    std::free(buffer);
  }
};

// A longjmp skips destructors, so whatever needs releasing lives in the caller's Encoder and not
// in locals here.
bool runEncoder(Encoder* encoder, int width, int height, int quality) {
  if (setjmp(encoder->error.jump) != 0) return false;
  encoder->created = true;
  jpeg_CreateCompress(&encoder->info, JPEG_LIB_VERSION, sizeof(jpeg_compress_struct));
  jpeg_mem_dest(&encoder->info, &encoder->buffer, &encoder->size);
  encoder->info.image_width = static_cast<JDIMENSION>(width);
  encoder->info.image_height = static_cast<JDIMENSION>(height);
  encoder->info.input_components = encoder->components;
  encoder->info.in_color_space = encoder->components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  // The defaults depend on the input colour space, so that is set first; the quality and scan
  // script follow, because this call would overwrite them.
  jpeg_set_defaults(&encoder->info);
  jpeg_set_quality(&encoder->info, quality, TRUE);
  if (encoder->scans != nullptr) {
    encoder->info.scan_info = encoder->scans;
    encoder->info.num_scans = encoder->scanCount;
  }
  jpeg_start_compress(&encoder->info, TRUE);
  const auto stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(encoder->components);
  while (encoder->info.next_scanline < encoder->info.image_height) {
    JSAMPROW row = encoder->pixels.data() + stride * encoder->info.next_scanline;
    jpeg_write_scanlines(&encoder->info, &row, 1);
  }
  jpeg_finish_compress(&encoder->info);
  return true;
}

}  // namespace

std::string encodeJpeg(int width, int height, int quality) {
  Encoder encoder;
  encoder.info.err = jpeg_std_error(&encoder.error.base);
  // The standard handler ends the process, so it is replaced after jpeg_std_error has filled in
  // the struct.
  encoder.error.base.error_exit = onEncoderError;
  encoder.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      unsigned char* pixel = &encoder.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3];
      // For a width of 17, x runs from 0 to 16 and red from 0 to 255. A width of 1 would divide by
      // zero and gets 0.
      pixel[0] = static_cast<unsigned char>(width > 1 ? x * 255 / (width - 1) : 0);
      pixel[1] = 40;
      pixel[2] = 200;
    }
  }
  if (!runEncoder(&encoder, width, height, quality)) throw std::runtime_error("JPEG encoding failed");
  return std::string(reinterpret_cast<const char*>(encoder.buffer), encoder.size);
}

std::string repeatedScanJpeg(int width, int height, int repeats) {
  // A DC scan, then one AC scan for all 63 coefficients at full precision: sent
  // again, that scan refines nothing, and libjpeg reads it without a warning.
  static const jpeg_scan_info kScans[] = {
      {1, {0, 0, 0, 0}, 0, 0, 0, 0},
      {1, {0, 0, 0, 0}, 1, 63, 0, 0},
  };
  Encoder encoder;
  encoder.info.err = jpeg_std_error(&encoder.error.base);
  encoder.error.base.error_exit = onEncoderError;
  encoder.components = 1;
  encoder.scans = kScans;
  encoder.scanCount = 2;
  encoder.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 128);
  if (!runEncoder(&encoder, width, height, 90)) throw std::runtime_error("JPEG encoding failed");
  const std::string picture(reinterpret_cast<const char*>(encoder.buffer), encoder.size);

  // The AC scan runs from its Huffman tables (or its scan header) to the end of
  // image marker; scan headers cannot occur inside the coded data.
  const std::size_t firstScan = picture.find("\xff\xda");
  const std::size_t acScan = picture.find("\xff\xda", firstScan + 2);
  if (acScan == std::string::npos) throw std::runtime_error("no second scan");
  std::size_t from = picture.rfind("\xff\xc4", acScan);
  // A table found before the first scan belongs to the DC scan, so the copy then starts at the AC
  // scan header.
  if (from == std::string::npos || from < firstScan) from = acScan;
  const std::size_t end = picture.size() - 2;
  std::string repeated = picture.substr(0, end);
  // Counts from 1 because the picture already holds one AC scan: 100 repeats add 99 copies, which
  // makes 101 scans with the DC scan.
  for (int i = 1; i < repeats; ++i) repeated.append(picture, from, end - from);
  return repeated + picture.substr(end);
}

}  // namespace exemod_test
