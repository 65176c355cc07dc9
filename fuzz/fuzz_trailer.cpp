// Feeds arbitrary bytes to the trailer reader and the banner path. The first
// byte picks what the rest is:
//  - even: a whole program file. Its text record is read and split, and its
//    banner block is found both at once and piece by piece (the rest of the
//    first byte picks the piece size);
//  - odd: the bytes between the banner's markers, unscrambled: they are put
//    into a program file as the writer would, and read back the same way.
// An even input's program part is also measured as a program file (ELF or PE,
// headers read from untrusted bytes): it must end inside the file or be refused
// cleanly, and what follows it is told apart from other data. An odd
// input's trailer, laid out as the writer lays it out, must be taken for ours.
// Every banner must decode, fail cleanly with platform::Error, or be refused;
// libFuzzer's -timeout and -rss_limit_mb bound the time and memory each takes
// (fuzz/run.sh sets them). Besides crashes and sanitizer reports, it stops on a
// record text that breaks the reader's promises, on texts the writer accepts
// that do not come back the same, and on any difference between the two block
// searches.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/program_image.h"
#include "exemod/trailer.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "platform/terminal.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

// The reader gives lines ended by CR LF, without zero bytes, within the cap.
void checkRecordText(const exemod::TrailerText& record) {
  const std::string& text = record.text;
  if (!record.found) {
    check(text.empty());
    return;
  }
  check(text.find('\0') == std::string::npos);
  check(text.empty() || text.ends_with("\r\n"));
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') check(i + 1 < text.size() && text[i + 1] == '\n');
    if (text[i] == '\n') check(i > 0 && text[i - 1] == '\r');
  }
  // Each byte of the record gives at most two (a lone CR or LF becomes CR LF).
  check(static_cast<std::int64_t>(text.size()) <= 2 * exemod::kMaxTrailerRecordBytes + 2);
}

// Fields the writer takes come back unchanged through its record.
void checkRoundTrip(const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    if (std::any_of(field.begin(), field.end(),
                    [](char c) { return platform::isControlByte(static_cast<unsigned char>(c)); })) {
      return;
    }
  }
  std::string record;
  try {
    record = exemod::trailerRecord(fields);
  } catch (const platform::Error&) {
    return;  // longer than the reader takes
  }
  const exemod::TrailerText back = exemod::trailerTextOf(record);
  check(back.found);
  std::vector<std::string> again;
  exemod::SplitDelimited('|', back.text, again);
  check(again == fields);
}

void readTexts(std::string_view image) {
  const exemod::TrailerText record = exemod::trailerTextOf(image);
  checkRecordText(record);
  std::vector<std::string> fields;
  exemod::SplitDelimited('|', record.text, fields);
  checkRoundTrip(fields);
  for (const std::string& field : exemod::trailerFields(record.text)) {
    const std::string shown = exemod::shownText(field);
    check(shown.size() <= exemod::kMaxShownTextBytes);
    check(std::none_of(shown.begin(), shown.end(),
                       [](char c) { return platform::isControlByte(static_cast<unsigned char>(c)); }));
  }
}

void readBanner(const std::string& image, std::size_t pieceSize) {
  const std::string block = exemod::findMarkedBlock(image, exemod::kBannerTag);
  exemod::MarkedBlockScanner scanner(exemod::kBannerTag);
  for (std::size_t at = 0; at < image.size(); at += pieceSize) {
    if (!scanner.feed(std::string_view(image).substr(at, pieceSize))) break;
  }
  const exemod::MarkedBlockScanner::Span span = scanner.block();
  check(image.substr(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.size)) == block);

  if (block.empty() || static_cast<std::int64_t>(block.size()) > exemod::kMaxBannerBytes) return;
  try {
    const exemod::Picture picture = exemod::decodeJpeg(exemod::ScrambleBytes(block));
    check(picture.width > 0 && picture.height > 0);
    check(static_cast<std::int64_t>(picture.width) * picture.height <= exemod::kMaxPicturePixels);
    check(picture.rgb.size() == static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3);
  } catch (const platform::Error&) {
    // A clean refusal.
  }
}

void measureProgram(const std::string& image) {
  try {
    const std::uint64_t end = exemod::programImageEnd(image);
    check(end <= image.size());
    exemod::otherDataSize(image, end);
  } catch (const platform::Error&) {
    // Not a program file, a damaged or a signed one: a clean refusal.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  std::string image;
  if (data[0] % 2 == 0) {
    image = rest;
    measureProgram(image);
    exemod::isOwnTrailer(rest);
  } else {
    const std::string scrambled = exemod::ScrambleBytes(rest);
    const std::string trailer = exemod::startMarker(exemod::kBannerTag) + scrambled +
                                exemod::endMarker(exemod::kBannerTag) +
                                exemod::trailerRecord({"Title", "Caption", "http://x/"});
    image = "\x7f" "ELF program" + trailer;
    // Laid out as the writer lays it out, it is a trailer of ours unless the
    // banner holds the end marker, which the writer refuses.
    check(exemod::isOwnTrailer(trailer) ==
          (scrambled.find(exemod::endMarker(exemod::kBannerTag)) == std::string::npos));
  }
  readTexts(image);
  readBanner(image, std::size_t{data[0]} / 2 % 64 + 1);
  return 0;
}
