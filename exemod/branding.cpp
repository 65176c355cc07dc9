#include "exemod/branding.h"

#include <cstdlib>
#include <exception>

#include "exemod/exe_mod.h"
#include "exemod/trailer.h"
#include "platform/process.h"
#include "platform/terminal.h"

namespace exemod {

namespace {

constexpr std::size_t kBrandingFields = 3;

bool isUtf8Continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

std::string shownText(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    if (!platform::isControlByte(static_cast<unsigned char>(c))) shown += c;
  }
  if (shown.size() > kMaxShownTextBytes) {
    std::size_t cut = kMaxShownTextBytes;
    // Back to the first byte of the character the limit falls into.
    while (cut > 0 && isUtf8Continuation(static_cast<unsigned char>(shown[cut]))) --cut;
    shown.resize(cut);
  }
  return shown;
}

std::vector<std::string> trailerFields(const std::string& recordText) {
  std::vector<std::string> fields;
  SplitDelimited('|', recordText, fields);
  if (fields.size() > kBrandingFields) fields.resize(kBrandingFields);
  return fields;
}

std::vector<std::string> brandingTexts() {
  // The branding must never stop the window from coming up: any failure just
  // leaves the built-in texts.
  try {
    const TrailerText record = ReadTrailerText(programFile());
    std::vector<std::string> fields = trailerFields(record.text);
    for (std::size_t i = 0; i < fields.size() && i < 2; ++i) fields[i] = shownText(fields[i]);
    return fields;
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<Picture> brandingBanner() {
  const std::string picture = ScrambleBytes(ExtractMarkedBlock(kBannerTag, kMaxBannerBytes));
  // Nothing reads the program image after the banner.
  releaseExeImage();
  if (picture.empty()) return std::nullopt;
  return decodeJpeg(picture);
}

void openLink(const std::string& url) {
  const char* opener = std::getenv("DEZEVIRA_URL_OPENER");
  if (!url.empty() && url.front() == '-') return;
  const std::string program = opener != nullptr && opener[0] != '\0' ? opener : "xdg-open";
  platform::startDetached(program, {url});
}

}  // namespace exemod
