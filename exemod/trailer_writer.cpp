#include "exemod/trailer_writer.h"

#include <algorithm>
#include <limits>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/trailer.h"
#include "platform/error.h"

namespace exemod {

namespace {

// ELF constants, from the System V ABI.
constexpr unsigned char kElfClass32 = 1;
constexpr unsigned char kElfClass64 = 2;
constexpr unsigned char kElfDataLittle = 1;
constexpr unsigned char kElfDataBig = 2;
constexpr std::uint32_t kSectionNull = 0;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint64_t kProgramHeadersExtended = 0xFFFF;  // PN_XNUM

[[noreturn]] void damaged(const std::string& what) {
  throw platform::Error("Damaged ELF program file: " + what);
}

// Reads the ELF file's fields with the file's own byte order and word size,
// refusing any read outside the image.
class ElfReader {
 public:
  explicit ElfReader(const std::string& image) : m_image(image) {
    static constexpr unsigned char kMagic[] = {0x7F, 'E', 'L', 'F'};
    if (image.size() < 16 || !std::equal(std::begin(kMagic), std::end(kMagic),
                                         reinterpret_cast<const unsigned char*>(image.data()))) {
      throw platform::Error("Not an ELF program file");
    }
    const auto elfClass = static_cast<unsigned char>(image[4]);
    const auto data = static_cast<unsigned char>(image[5]);
    if ((elfClass != kElfClass32 && elfClass != kElfClass64) ||
        (data != kElfDataLittle && data != kElfDataBig)) {
      damaged("unknown word size or byte order");
    }
    m_wide = elfClass == kElfClass64;
    m_bigEndian = data == kElfDataBig;
  }

  bool wide() const { return m_wide; }

  std::uint64_t read(std::uint64_t offset, unsigned size) const {
    if (offset > m_image.size() || m_image.size() - offset < size) damaged("header outside the file");
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      const auto byte = static_cast<unsigned char>(m_image[static_cast<std::size_t>(offset) + (m_bigEndian ? i : size - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }
  // A field that is a word of the file's size class (4 or 8 bytes).
  std::uint64_t readWord(std::uint64_t offset) const { return read(offset, m_wide ? 8 : 4); }

 private:
  const std::string& m_image;
  bool m_wide = false;
  bool m_bigEndian = false;
};

std::uint64_t checkedEnd(std::uint64_t offset, std::uint64_t size) {
  if (offset > std::numeric_limits<std::uint64_t>::max() - size) damaged("offset out of range");
  return offset + size;
}

std::uint64_t checkedTableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize) {
  if (entrySize != 0 && count > std::numeric_limits<std::uint64_t>::max() / entrySize) {
    damaged("table out of range");
  }
  return checkedEnd(offset, count * entrySize);
}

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

std::uint64_t elfImageEnd(const std::string& image) {
  const ElfReader elf(image);
  const bool wide = elf.wide();
  // Header field offsets for ELFCLASS32 / ELFCLASS64.
  const std::uint64_t programHeaderOffset = elf.readWord(wide ? 32 : 28);
  const std::uint64_t sectionHeaderOffset = elf.readWord(wide ? 40 : 32);
  const std::uint64_t headerSize = elf.read(wide ? 52 : 40, 2);
  const std::uint64_t programHeaderSize = elf.read(wide ? 54 : 42, 2);
  std::uint64_t programHeaderCount = elf.read(wide ? 56 : 44, 2);
  const std::uint64_t sectionHeaderSize = elf.read(wide ? 58 : 46, 2);
  std::uint64_t sectionHeaderCount = elf.read(wide ? 60 : 48, 2);

  // Section header fields: sh_type, sh_offset, sh_size, sh_info.
  const std::uint64_t typeAt = 4;
  const std::uint64_t offsetAt = wide ? 24 : 16;
  const std::uint64_t sizeAt = wide ? 32 : 20;
  const std::uint64_t infoAt = wide ? 44 : 28;
  const std::uint64_t minSectionHeader = wide ? 64 : 40;
  const std::uint64_t minProgramHeader = wide ? 56 : 32;

  // Large counts live in section header 0 (extended numbering).
  if (sectionHeaderOffset != 0 && sectionHeaderSize >= minSectionHeader) {
    if (sectionHeaderCount == 0) sectionHeaderCount = elf.readWord(sectionHeaderOffset + sizeAt);
    if (programHeaderCount == kProgramHeadersExtended) {
      programHeaderCount = elf.read(sectionHeaderOffset + infoAt, 4);
    }
  }

  std::uint64_t end = std::max<std::uint64_t>(headerSize, wide ? 64 : 52);
  if (programHeaderCount != 0) {
    if (programHeaderSize < minProgramHeader) damaged("program header entries too small");
    end = std::max(end, checkedTableEnd(programHeaderOffset, programHeaderCount, programHeaderSize));
    for (std::uint64_t i = 0; i < programHeaderCount; ++i) {
      const std::uint64_t entry = programHeaderOffset + i * programHeaderSize;
      const std::uint64_t fileOffset = elf.readWord(entry + (wide ? 8 : 4));
      const std::uint64_t fileSize = elf.readWord(entry + (wide ? 32 : 16));
      end = std::max(end, checkedEnd(fileOffset, fileSize));
    }
  }
  if (sectionHeaderCount != 0) {
    if (sectionHeaderSize < minSectionHeader) damaged("section header entries too small");
    end = std::max(end, checkedTableEnd(sectionHeaderOffset, sectionHeaderCount, sectionHeaderSize));
    for (std::uint64_t i = 0; i < sectionHeaderCount; ++i) {
      const std::uint64_t entry = sectionHeaderOffset + i * sectionHeaderSize;
      const auto type = static_cast<std::uint32_t>(elf.read(entry + typeAt, 4));
      if (type == kSectionNull || type == kSectionNoBits) continue;
      end = std::max(end, checkedEnd(elf.readWord(entry + offsetAt), elf.readWord(entry + sizeAt)));
    }
  }
  if (end > image.size()) damaged("its contents reach past the end of the file");
  return end;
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

  const auto programEnd = static_cast<std::size_t>(elfImageEnd(image));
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
