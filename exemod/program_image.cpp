/*
 * Finds the offset at which the program inside an ELF or PE file ends, so that whatever follows
 * can be told apart as a trailer. Both walks work alike: a running end starts at the headers and
 * is raised to the furthest byte that a table, segment, section or other listed piece occupies,
 * then compared with the file's size. The first bytes of the image decide which walk runs. Field
 * reads go through one bounds-checked reader, so a bad offset ends in a platform::Error and not in
 * a read outside the string. Nothing is kept between calls.
 */
#include "exemod/program_image.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/ascii.h"
#include "platform/error.h"

namespace exemod {

namespace {

// Used alone when neither magic is found, and as the start of the longer message for an MZ file
// without a PE header.
constexpr const char* kNeither = "Not a program file (neither ELF nor PE)";

// Reads a program file's header fields with the file's byte order, refusing any
// read outside the image and any offset plus size past 64 bits, as damage to a
// program file of kind ("ELF", "PE").
class FieldReader {
 public:
  FieldReader(const std::string& image, const char* kind) : m_image(image), m_kind(kind) {}

  // The reader starts out little-endian, which is what PE needs. The ELF walk must call this
  // before its first multi-byte read.
  void setBigEndian(bool bigEndian) { m_bigEndian = bigEndian; }

  // Being noreturn, it may stand as the last statement of a function that has to return a value,
  // as in fileOffsetOf.
  [[noreturn]] void damaged(const std::string& what) const {
    throw platform::Error(std::string("Damaged ") + m_kind + " program file: " + what);
  }

  // The offset is compared first and the size with what remains, because offset + size could wrap
  // for an offset near 2^64 and then pass.
  std::uint64_t read(std::uint64_t offset, unsigned size) const {
    if (offset > m_image.size() || m_image.size() - offset < size) damaged("header outside the file");
    std::uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      // The most significant byte is taken first: from the front in big-endian, from the back in
      // little-endian. The two bytes 34 12 read little-endian give index 1 (0x12), then index 0
      // (0x34), so 0x1234.
      const auto byte = static_cast<unsigned char>(m_image[static_cast<std::size_t>(offset) + (m_bigEndian ? i : size - 1 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

  // Guards only against wrapping past 64 bits. The result may still lie outside the file, so it
  // has to reach checkedEnd before it is relied on.
  std::uint64_t end(std::uint64_t offset, std::uint64_t size) const {
    if (offset > std::numeric_limits<std::uint64_t>::max() - size) damaged("offset out of range");
    return offset + size;
  }

  // Dividing the maximum by entrySize tests the product without computing it; the test for 0 keeps
  // that division valid. 3 entries of 40 bytes at offset 100 end at 220.
  std::uint64_t tableEnd(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize) const {
    if (entrySize != 0 && count > std::numeric_limits<std::uint64_t>::max() / entrySize) {
      damaged("table out of range");
    }
    return end(offset, count * entrySize);
  }

  // end, refused when it lies past the end of the file.
  std::uint64_t checkedEnd(std::uint64_t end) const {
    if (end > m_image.size()) damaged("its contents reach past the end of the file");
    return end;
  }

 private:
  // Held by reference: the image must outlive the reader and stay unchanged while it is in use.
  const std::string& m_image;
  const char* m_kind;
  bool m_bigEndian = false;
};

// --- ELF, from the System V ABI ----------------------------------------------

constexpr unsigned char kElfClass32 = 1;
constexpr unsigned char kElfClass64 = 2;
constexpr unsigned char kElfDataLittle = 1;
constexpr unsigned char kElfDataBig = 2;
constexpr std::uint32_t kSectionNull = 0;
constexpr std::uint32_t kSectionNoBits = 8;
constexpr std::uint64_t kProgramHeadersExtended = 0xFFFF;  // PN_XNUM

// Asks for the whole 16-byte identification, not just the 4 magic bytes, so elfImageEnd may index
// bytes 4 and 5 directly.
bool hasElfMagic(const std::string& image) {
  static constexpr unsigned char kMagic[] = {0x7F, 'E', 'L', 'F'};
  return image.size() >= 16 && std::equal(std::begin(kMagic), std::end(kMagic),
                                          reinterpret_cast<const unsigned char*>(image.data()));
}

// --- PE, from the PE/COFF format -----------------------------------------------

constexpr std::uint64_t kMzHeaderSize = 64;
constexpr std::uint64_t kNewHeaderPointerAt = 0x3C;  // e_lfanew
constexpr std::uint64_t kCoffHeaderSize = 20;
constexpr std::uint64_t kSectionHeaderSize = 40;
constexpr std::uint64_t kSymbolSize = 18;
constexpr std::uint64_t kDataDirectorySize = 8;
constexpr std::uint64_t kDebugEntrySize = 28;
constexpr std::uint64_t kSecurityDirectory = 4;
constexpr std::uint64_t kDebugDirectory = 6;
constexpr std::uint64_t kOptionalPe32 = 0x10B;
constexpr std::uint64_t kOptionalPe32Plus = 0x20B;

// A relative virtual address as an offset in the file: in the headers, which are
// loaded as they lie, or in a section's raw data. Raises when it is in neither.
std::uint64_t fileOffsetOf(const FieldReader& pe, std::uint64_t rva, std::uint64_t headersSize,
                           std::uint64_t sectionTable, std::uint64_t sectionCount) {
  // Addresses below headersSize map to themselves. Otherwise a section at address 0x2000 with raw
  // data at 0x600 turns 0x2010 into 0x610. Testing rva >= address first keeps the unsigned
  // subtraction from wrapping, and comparing with the raw size leaves out addresses that have no
  // bytes in the file.
  if (rva < headersSize) return rva;
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t entry = sectionTable + i * kSectionHeaderSize;
    const std::uint64_t address = pe.read(entry + 12, 4);
    const std::uint64_t rawSize = pe.read(entry + 16, 4);
    const std::uint64_t rawPointer = pe.read(entry + 20, 4);
    if (rva >= address && rva - address < rawSize) return rawPointer + (rva - address);
  }
  pe.damaged("its debug directory lies in none of its sections");
}

}  // namespace

std::uint64_t elfImageEnd(const std::string& image) {
  if (!hasElfMagic(image)) throw platform::Error("Not an ELF program file");
  FieldReader elf(image, "ELF");
  const auto elfClass = static_cast<unsigned char>(image[4]);
  const auto data = static_cast<unsigned char>(image[5]);
  if ((elfClass != kElfClass32 && elfClass != kElfClass64) ||
      (data != kElfDataLittle && data != kElfDataBig)) {
    elf.damaged("unknown word size or byte order");
  }
  const bool wide = elfClass == kElfClass64;
  elf.setBigEndian(data == kElfDataBig);
  // A field that is a word of the file's size class (4 or 8 bytes).
  const auto readWord = [&](std::uint64_t offset) { return elf.read(offset, wide ? 8 : 4); };

  // Header field offsets for ELFCLASS32 / ELFCLASS64.
  const std::uint64_t programHeaderOffset = readWord(wide ? 32 : 28);
  const std::uint64_t sectionHeaderOffset = readWord(wide ? 40 : 32);
  // Three fields before this one (entry point and the two table offsets) are words, so the wide
  // header places it 3 x 4 = 12 bytes later: 52 instead of 40.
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
    // A count of 0 beside a section table means that the real count is in entry 0's size field. If
    // that is 0 too, the section walk below is skipped.
    if (sectionHeaderCount == 0) sectionHeaderCount = readWord(sectionHeaderOffset + sizeAt);
    if (programHeaderCount == kProgramHeadersExtended) {
      programHeaderCount = elf.read(sectionHeaderOffset + infoAt, 4);
    }
  }

  // The fixed header size is the floor, so a smaller value in the header's own size field cannot
  // pull the end into the header.
  std::uint64_t end = std::max<std::uint64_t>(headerSize, wide ? 64 : 52);
  if (programHeaderCount != 0) {
    // Entries may be larger than the known layout, since the loop steps by the stated size, but
    // smaller ones would make field reads run into the next entry.
    if (programHeaderSize < minProgramHeader) elf.damaged("program header entries too small");
    // Besides raising the end, this proves that the entry offsets computed in the loop cannot
    // wrap. A huge count does not loop for long either: the first entry outside the file makes
    // read raise.
    end = std::max(end, elf.tableEnd(programHeaderOffset, programHeaderCount, programHeaderSize));
    for (std::uint64_t i = 0; i < programHeaderCount; ++i) {
      const std::uint64_t entry = programHeaderOffset + i * programHeaderSize;
      // The 64-bit layout moves the flags field ahead of the offset, so the offset sits at 8, not
      // at 4.
      const std::uint64_t fileOffset = readWord(entry + (wide ? 8 : 4));
      const std::uint64_t fileSize = readWord(entry + (wide ? 32 : 16));
      end = std::max(end, elf.end(fileOffset, fileSize));
    }
  }
  if (sectionHeaderCount != 0) {
    if (sectionHeaderSize < minSectionHeader) elf.damaged("section header entries too small");
    end = std::max(end, elf.tableEnd(sectionHeaderOffset, sectionHeaderCount, sectionHeaderSize));
    for (std::uint64_t i = 0; i < sectionHeaderCount; ++i) {
      const std::uint64_t entry = sectionHeaderOffset + i * sectionHeaderSize;
      const auto type = static_cast<std::uint32_t>(elf.read(entry + typeAt, 4));
      // A no-bits section such as .bss states a size but has no bytes in the file, and entry 0 may
      // hold the extended section count in its size field. Counting either would push the end too
      // far.
      if (type == kSectionNull || type == kSectionNoBits) continue;
      end = std::max(end, elf.end(readWord(entry + offsetAt), readWord(entry + sizeAt)));
    }
  }
  // One check is enough for all the pieces, since the end is the largest of them.
  return elf.checkedEnd(end);
}

bool hasMzHeader(std::string_view image) { return image.size() >= 2 && image[0] == 'M' && image[1] == 'Z'; }

PeLayout peLayout(const std::string& image) {
  if (!hasMzHeader(image)) throw platform::Error(kNeither);
  const FieldReader pe(image, "PE");
  if (image.size() < kMzHeaderSize) pe.damaged("its MZ header is cut short");
  const std::uint64_t peHeader = pe.read(kNewHeaderPointerAt, 4);
  // Must come before the compare below, which would throw std::out_of_range, not platform::Error,
  // for a position past the end.
  if (peHeader > image.size() || image.size() - peHeader < 4) {
    pe.damaged("its PE header would lie at offset " + std::to_string(peHeader) + ", past the end of the file");
  }
  // The length 4 is given explicitly because a plain C string would stop at the first zero byte
  // and compare only "PE".
  if (image.compare(static_cast<std::size_t>(peHeader), 4, std::string("PE\0\0", 4)) != 0) {
    throw platform::Error(std::string(kNeither) + ": an MZ header without a PE header (a DOS program)");
  }

  // The COFF file header.
  const std::uint64_t coff = peHeader + 4;
  const std::uint64_t sectionCount = pe.read(coff + 2, 2);
  const std::uint64_t symbolTable = pe.read(coff + 8, 4);
  const std::uint64_t symbolCount = pe.read(coff + 12, 4);
  const std::uint64_t optionalSize = pe.read(coff + 16, 2);

  // The optional header: its kind fixes where the data directories are.
  const std::uint64_t optional = coff + kCoffHeaderSize;
  if (optionalSize < 2) pe.damaged("it has no optional header");
  const std::uint64_t magic = pe.read(optional, 2);
  if (magic != kOptionalPe32 && magic != kOptionalPe32Plus) {
    std::string hex;
    // Writes four digits, highest first: 0x107 becomes "0107".
    for (int shift = 12; shift >= 0; shift -= 4) hex += platform::kHexDigits[magic >> shift & 0xF];
    pe.damaged("unknown optional header kind 0x" + hex);
  }
  const bool plus = magic == kOptionalPe32Plus;
  const std::uint64_t directoriesAt = plus ? 112 : 96;
  // Also keeps the subtraction for directoryCount from wrapping. A PE32+ optional header of 240
  // bytes has room for (240 - 112) / 8 = 16 directories.
  if (optionalSize < directoriesAt) pe.damaged("its optional header is too small");
  const std::uint64_t headersSize = pe.read(optional + 60, 4);
  // Only the directories that the header both counts and has room for.
  const std::uint64_t directoryCount =
      std::min(pe.read(optional + directoriesAt - 4, 4), (optionalSize - directoriesAt) / kDataDirectorySize);
  // A directory the file does not have reads as address 0 and size 0, which callers treat as
  // absent.
  const auto directory = [&](std::uint64_t index) -> std::pair<std::uint64_t, std::uint64_t> {
    if (index >= directoryCount) return {0, 0};
    const std::uint64_t at = optional + directoriesAt + index * kDataDirectorySize;
    return {pe.read(at, 4), pe.read(at + 4, 4)};
  };

  // The section table follows the optional header at its stated size, not at the size its kind
  // would suggest.
  const std::uint64_t sectionTable = optional + optionalSize;
  std::uint64_t end = std::max(headersSize, pe.tableEnd(sectionTable, sectionCount, kSectionHeaderSize));
  // Checked before the walk so that headersSize is known to lie in the file when fileOffsetOf
  // returns addresses below it unchanged.
  pe.checkedEnd(end);
  for (std::uint64_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t entry = sectionTable + i * kSectionHeaderSize;
    const std::uint64_t rawSize = pe.read(entry + 16, 4);
    const std::uint64_t rawPointer = pe.read(entry + 20, 4);
    // A section without raw data, such as uninitialised data, occupies nothing in the file.
    if (rawSize != 0 && rawPointer != 0) end = std::max(end, pe.end(rawPointer, rawSize));
  }

  // The COFF symbol table (left in by linkers that do not strip it) and the
  // string table right after it, which begins with its own size.
  if (symbolTable != 0) {
    // 10 symbols at offset 4096 put the string table at 4096 + 10 x 18 = 4276. Its size counts its
    // own 4 bytes, so a smaller value is taken as 4.
    const std::uint64_t strings = pe.tableEnd(symbolTable, symbolCount, kSymbolSize);
    end = std::max(end, pe.end(strings, std::max<std::uint64_t>(pe.read(strings, 4), 4)));
  }

  // Debug data may lie outside every section, after them.
  const auto [debugAddress, debugSize] = directory(kDebugDirectory);
  if (debugAddress != 0 && debugSize != 0) {
    const std::uint64_t entries = fileOffsetOf(pe, debugAddress, headersSize, sectionTable, sectionCount);
    // Whole entries only: a remainder of fewer than 28 bytes is ignored.
    const std::uint64_t entryCount = debugSize / kDebugEntrySize;
    // Only a check, which leaves the end as it is; the data each entry points to is what can raise
    // it.
    pe.checkedEnd(pe.tableEnd(entries, entryCount, kDebugEntrySize));
    for (std::uint64_t i = 0; i < entryCount; ++i) {
      const std::uint64_t entry = entries + i * kDebugEntrySize;
      const std::uint64_t dataSize = pe.read(entry + 16, 4);
      // The field at 24 is a file offset and needs no mapping, unlike the directory's own address.
      const std::uint64_t dataPointer = pe.read(entry + 24, 4);
      if (dataSize != 0 && dataPointer != 0) end = std::max(end, pe.end(dataPointer, dataSize));
    }
  }

  // The certificate table's "address" is an offset in the file: it is never loaded.
  PeLayout layout;
  const auto [certificateOffset, certificateSize] = directory(kSecurityDirectory);
  // Without a certificate table the layout keeps its zeros, which programImageEnd reads as
  // unsigned.
  if (certificateSize != 0) {
    layout.certificateOffset = certificateOffset;
    layout.certificateSize = certificateSize;
    end = std::max(end, pe.end(certificateOffset, certificateSize));
  }
  layout.end = pe.checkedEnd(end);
  return layout;
}

std::uint64_t programEnd(const std::string& image) {
  if (hasElfMagic(image)) return elfImageEnd(image);
  if (!hasMzHeader(image)) throw platform::Error(kNeither);
  return peLayout(image).end;
}

std::uint64_t programImageEnd(const std::string& image) {
  if (hasElfMagic(image)) return elfImageEnd(image);
  if (!hasMzHeader(image)) throw platform::Error(kNeither);
  // The layout is computed in full first, so a damaged file is reported as damaged even when it is
  // also signed.
  const PeLayout layout = peLayout(image);
  if (layout.certificateSize != 0) {
    throw platform::Error(
        "The program carries an Authenticode signature: a trailer after it would break the "
        "signature, and one before it would not end the file, where the program reads its "
        "texts. Brand an unsigned copy");
  }
  return layout.end;
}

}  // namespace exemod
