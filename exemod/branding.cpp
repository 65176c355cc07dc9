#include "exemod/branding.h"

#include <cstdlib>
#include <exception>

#include "exemod/exe_mod.h"
#include "exemod/trailer.h"
#include "platform/process.h"

namespace exemod {

namespace {

constexpr std::size_t kBrandingFields = 3;

}  // namespace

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
    return trailerFields(record.text);
  } catch (const std::exception&) {
    return {};
  }
}

std::optional<Picture> brandingBanner() {
  const std::string block = ExtractMarkedBlock(kBannerTag);
  if (block.empty()) return std::nullopt;
  MemoryStream stream;
  TextToStream(ScrambleBytes(block), stream);
  return decodeJpeg(stream.bytes());
}

void openLink(const std::string& url) {
  const char* opener = std::getenv("DEZEVIRA_URL_OPENER");
  const std::string program = opener != nullptr && opener[0] != '\0' ? opener : "xdg-open";
  platform::startDetached(program, {url});
}

}  // namespace exemod
