#include "exemod/trailer_writer.h"

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/program_image.h"
#include "exemod/trailer.h"
#include "platform/error.h"

namespace exemod {

namespace {

constexpr std::size_t kAddressField = 2;

const char* fieldName(std::size_t index) {
  static constexpr const char* kNames[] = {"title", "link caption", "link address"};
  return kNames[index];
}

void checkField(std::size_t index, const std::string& text) {
  const std::string name = fieldName(index);
  // Control bytes would reach a terminal that shows the trailer, and a zero byte
  // or a line break would cut the record short.
  for (const char c : text) {
    if (isControlByte(static_cast<unsigned char>(c))) {
      throw platform::Error("The " + name + " holds the control byte " + visibleText(std::string(1, c)) +
                            ", which a trailer cannot carry");
    }
  }
  // A marker inside the record could pose as a banner block of its own.
  if (text.find(startMarker(kBannerTag)) != std::string::npos ||
      text.find(endMarker(kBannerTag)) != std::string::npos) {
    throw platform::Error("The " + name + " holds a banner marker");
  }
  if (index == kAddressField && !text.empty() && text.front() == '-') {
    throw platform::Error("The link address begins with \"-\", which a URL opener would take for an option");
  }
}

void appendLengthWord(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string trailerRecord(const std::vector<std::string>& fields) {
  std::string record;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) record += '|';
    record += '"';
    for (const char c : fields[i]) {
      if (c == '"') record += '"';
      record += c;
    }
    record += '"';
  }
  record += "\r\n";
  if (record.size() > static_cast<std::size_t>(kMaxTrailerRecordBytes)) {
    throw platform::Error("The trailer's texts are too long: " + std::to_string(record.size()) +
                          " bytes with quotes and separators, more than the " +
                          std::to_string(kMaxTrailerRecordBytes) + " that the program reads");
  }
  appendLengthWord(record, static_cast<std::uint32_t>(record.size() + 4));
  return record;
}

std::string brandedImage(const std::string& image, const TrailerContent& content) {
  const std::optional<std::string>* texts[] = {&content.title, &content.linkCaption,
                                               &content.linkAddress};
  // A field left out before one that is given is written with the window's own
  // text, so that giving only an address does not blank the title and the caption.
  static constexpr const char* kBuiltIn[] = {"Dado Dezevira", "Visit my website", ""};
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    if (!*texts[i]) continue;
    checkField(i, **texts[i]);
    while (fields.size() < i) fields.emplace_back(kBuiltIn[fields.size()]);
    fields.push_back(**texts[i]);
  }

  const auto programEnd = static_cast<std::size_t>(programImageEnd(image));
  const std::string program = image.substr(0, programEnd);
  const std::string start = startMarker(kBannerTag);
  const std::string end = endMarker(kBannerTag);
  // A marker in the program itself would be found before the trailer's own.
  for (const std::string* marker : {&start, &end}) {
    const std::size_t at = program.find(*marker);
    if (at != std::string::npos) {
      throw platform::Error("The program already holds a banner marker at offset " +
                            std::to_string(at) + ", before its trailer");
    }
  }

  std::string result = program;
  if (content.banner) {
    if (static_cast<std::int64_t>(content.banner->size()) > kMaxBannerBytes) {
      throw platform::Error("The banner is " + std::to_string(content.banner->size()) +
                            " bytes long, more than the " + std::to_string(kMaxBannerBytes) +
                            " that the program reads");
    }
    try {
      decodeJpeg(*content.banner);
    } catch (const platform::Error& error) {
      throw platform::Error("The banner is not a JPEG picture that can be shown (" +
                            describedJpegError(error) + ")");
    }
    const std::string scrambled = ScrambleBytes(*content.banner);
    if (scrambled.find(end) != std::string::npos) {
      throw platform::Error(
          "The banner's scrambled bytes hold the end marker, which would cut the picture "
          "short; save the picture again with other settings and retry");
    }
    result += start;
    result += scrambled;
    result += end;
  }
  if (!fields.empty()) result += trailerRecord(fields);
  return result;
}

}  // namespace exemod
