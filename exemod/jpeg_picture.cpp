#include "exemod/jpeg_picture.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <csetjmp>
#include <cstdio>
#include <string>
#include <utility>

#include <jpeglib.h>

#include "platform/error.h"

namespace exemod {

namespace {

// libjpeg reports errors by calling error_exit, which must not return. Ours jumps
// back to the decode call with the message number and its text; a warning
// (emit_message at level -1) does the same, since it means the picture data is
// damaged.
struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  int code = 0;
  char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void onError(j_common_ptr info) {
  auto* manager = reinterpret_cast<ErrorManager*>(info->err);
  manager->code = info->err->msg_code;
  info->err->format_message(info, manager->text);
  std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
  if (level < 0) onError(info);
  // Trace messages are dropped.
}

void onOutput(j_common_ptr) {}

// Called by the decoder between rows of blocks. A progressive picture may repeat
// its scans without end, and libjpeg takes each repetition without a warning;
// this is the guard that libjpeg-turbo's documentation advises for pictures
// from elsewhere.
struct ProgressManager {
  jpeg_progress_mgr base;
  std::jmp_buf* jump = nullptr;
  bool tooManyScans = false;
};

void onProgress(j_common_ptr info) {
  auto* manager = reinterpret_cast<ProgressManager*>(info->progress);
  if (info->is_decompressor &&
      reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxPictureScans) {
    manager->tooManyScans = true;
    std::longjmp(*manager->jump, 1);
  }
}

struct Decoder {
  Decoder() = default;
  Decoder(const Decoder&) = delete;
  Decoder& operator=(const Decoder&) = delete;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&info);
  }

  jpeg_decompress_struct info{};
  ErrorManager error;
  ProgressManager progress;
  bool created = false;
  bool tooLarge = false;
  Picture picture;
};

// Runs libjpeg over the bytes. Holds no object with a destructor in its frame, so
// the jump back from an error skips nothing that needs cleaning up: all state
// lives in *decoder, which the caller releases. False when the decoder gave up.
bool runDecoder(Decoder* decoder, const unsigned char* bytes, unsigned long size) {
  if (setjmp(decoder->error.jump) != 0) return false;
  decoder->created = true;
  jpeg_CreateDecompress(&decoder->info, JPEG_LIB_VERSION, sizeof(jpeg_decompress_struct));
  // Set after creation, which clears everything but the error manager.
  decoder->info.progress = &decoder->progress.base;
  jpeg_mem_src(&decoder->info, bytes, size);
  jpeg_read_header(&decoder->info, TRUE);
  const auto pixels = static_cast<std::int64_t>(decoder->info.image_width) *
                      static_cast<std::int64_t>(decoder->info.image_height);
  if (pixels > kMaxPicturePixels) {
    decoder->tooLarge = true;
    return false;
  }
  decoder->info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&decoder->info);
  const auto width = static_cast<std::size_t>(decoder->info.output_width);
  const auto height = static_cast<std::size_t>(decoder->info.output_height);
  const std::size_t stride = width * 3;
  decoder->picture.width = static_cast<int>(width);
  decoder->picture.height = static_cast<int>(height);
  decoder->picture.rgb.assign(stride * height, 0);
  while (decoder->info.output_scanline < decoder->info.output_height) {
    JSAMPROW row = decoder->picture.rgb.data() + stride * decoder->info.output_scanline;
    jpeg_read_scanlines(&decoder->info, &row, 1);
  }
  jpeg_finish_decompress(&decoder->info);
  return true;
}

}  // namespace

Picture decodeJpeg(const std::string& data) {
  Decoder decoder;
  decoder.info.err = jpeg_std_error(&decoder.error.base);
  decoder.error.base.error_exit = onError;
  decoder.error.base.emit_message = onMessage;
  decoder.error.base.output_message = onOutput;
  decoder.progress.base.progress_monitor = onProgress;
  decoder.progress.jump = &decoder.error.jump;
  const bool decoded =
      runDecoder(&decoder, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
  if (decoder.tooLarge) {
    throw platform::Error("JPEG picture too large (" + std::to_string(decoder.info.image_width) +
                          " x " + std::to_string(decoder.info.image_height) + " pixels; at most " +
                          std::to_string(kMaxPicturePixels) + ")");
  }
  if (decoder.progress.tooManyScans) {
    throw platform::Error("JPEG picture with more than " + std::to_string(kMaxPictureScans) + " scans");
  }
  if (!decoded) throw JpegError(decoder.error.code, decoder.error.text);
  return std::move(decoder.picture);
}

std::string describedJpegError(const platform::Error& error) {
  const auto* jpeg = dynamic_cast<const JpegError*>(&error);
  if (jpeg == nullptr || jpeg->text().empty()) return error.what();
  return std::string(error.what()) + ": " + jpeg->text();
}

}  // namespace exemod
