#include "exemod/trailer_writer.h"

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/program_image.h"
#include "exemod/trailer.h"
#include "platform/error.h"
#include "platform/terminal.h"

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
    if (platform::isControlByte(static_cast<unsigned char>(c))) {
      throw platform::Error("The " + name + " holds the control byte " + platform::visibleText(std::string(1, c)) +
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

constexpr std::size_t kLengthWordSize = 4;
constexpr std::size_t kMostFields = 3;

// Whether record (length word left off) is a text record as the writer writes
// it: one to three quoted fields separated by '|', then CR LF. A field holds no
// zero byte, CR or LF; the writer now refuses every control byte, but earlier
// ones let the others through.
bool isOwnRecord(std::string_view record) {
  if (!record.ends_with("\r\n")) return false;
  const std::string_view body = record.substr(0, record.size() - 2);
  if (body.find(startMarker(kBannerTag)) != std::string_view::npos ||
      body.find(endMarker(kBannerTag)) != std::string_view::npos) {
    return false;
  }
  std::size_t fields = 0;
  std::size_t i = 0;
  while (true) {
    if (i == body.size() || body[i] != '"') return false;
    ++i;
    while (true) {
      if (i == body.size()) return false;  // the quote is never closed
      const char c = body[i];
      if (c == '\0' || c == '\r' || c == '\n') return false;
      if (c == '"') {
        if (i + 1 < body.size() && body[i + 1] == '"') {
          i += 2;
          continue;
        }
        ++i;
        break;
      }
      ++i;
    }
    if (++fields > kMostFields) return false;
    if (i == body.size()) return true;
    if (body[i] != '|') return false;
    ++i;
  }
}

// Whether block is a banner block as the writer writes it: the start marker,
// the scrambled picture, which never holds the end marker, and the end marker.
bool isOwnBannerBlock(std::string_view block) {
  const std::string start = startMarker(kBannerTag);
  const std::string end = endMarker(kBannerTag);
  if (block.size() < start.size() + end.size() || !block.starts_with(start)) return false;
  return block.find(end, start.size()) == block.size() - end.size();
}

}  // namespace

OtherDataError::OtherDataError(std::uint64_t bytes)
    : platform::Error(std::to_string(bytes) +
                      (bytes == 1 ? " byte follows the program and is" : " bytes follow the program and are") +
                      " not a Dezevira trailer"),
      m_bytes(bytes) {}

bool isOwnTrailer(std::string_view bytes) {
  if (bytes.empty()) return true;
  // The record, when there is one, ends the trailer and tells its own length.
  std::string_view banner = bytes;
  if (bytes.size() >= kLengthWordSize) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < kLengthWordSize; ++i) {
      length |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[bytes.size() - kLengthWordSize + i]))
                << (8 * i);
    }
    if (length > kLengthWordSize && length <= bytes.size() &&
        isOwnRecord(bytes.substr(bytes.size() - length, length - kLengthWordSize))) {
      banner = bytes.substr(0, bytes.size() - length);
    }
  }
  return banner.empty() || isOwnBannerBlock(banner);
}

std::uint64_t otherDataSize(std::string_view image, std::uint64_t programEnd) {
  if (programEnd >= image.size()) return 0;
  const std::string_view after = image.substr(static_cast<std::size_t>(programEnd));
  return isOwnTrailer(after) ? 0 : after.size();
}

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

std::string brandedImage(const std::string& image, const TrailerContent& content, OtherData otherData) {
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

  // What follows the program goes: the old trailer, and other data only when
  // the caller says so.
  const std::uint64_t other = otherDataSize(image, programEnd);
  if (other != 0 && otherData == OtherData::Refuse) throw OtherDataError(other);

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
