// Where a Windows program (PE) ends, on files assembled byte by byte here:
// well-formed ones of both kinds, with and without the parts that may lie after
// the sections, and a table of hostile headers. Real programs made by a MinGW-w64
// linker are tried too where the build made them.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/program_image.h"
#include "exemod/trailer.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "platform/process.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

using namespace std::string_literals;

void put(std::string& image, std::size_t at, std::uint64_t value, int size) {
  if (image.size() < at + static_cast<std::size_t>(size)) image.resize(at + static_cast<std::size_t>(size), '\0');
  for (int i = 0; i < size; ++i) image[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// Where the fields of the files below lie.
constexpr std::size_t kPeHeader = 0x80;
constexpr std::size_t kCoff = kPeHeader + 4;
constexpr std::size_t kOptional = kCoff + 20;

std::size_t optionalSize(bool plus) { return plus ? 240 : 224; }
std::size_t sectionTable(bool plus) { return kOptional + optionalSize(plus); }
std::size_t section(bool plus, int index) { return sectionTable(plus) + 40 * static_cast<std::size_t>(index); }
std::size_t directory(bool plus, int index) {
  return kOptional + (plus ? 112 : 96) + 8 * static_cast<std::size_t>(index);
}

// A small PE32 or PE32+ program: headers up to 0x200, then .text (0x200 raw
// bytes at 0x200) and .rdata (0x200 at 0x400), and a .bss without raw data.
// It ends at 0x600.
std::string tinyPe(bool plus) {
  std::string image(0x600, '\0');
  image[0] = 'M';
  image[1] = 'Z';
  put(image, 2, 0x90, 2);                          // e_cblp
  put(image, 0x3C, kPeHeader, 4);                  // e_lfanew
  image.replace(kPeHeader, 4, "PE\0\0"s);
  put(image, kCoff, plus ? 0x8664 : 0x14C, 2);     // machine
  put(image, kCoff + 2, 3, 2);                     // sections
  put(image, kCoff + 16, optionalSize(plus), 2);
  put(image, kCoff + 18, 0x22, 2);                 // an executable
  put(image, kOptional, plus ? 0x20B : 0x10B, 2);
  put(image, kOptional + 56, 0x4000, 4);           // SizeOfImage
  put(image, kOptional + 60, 0x200, 4);            // SizeOfHeaders
  put(image, kOptional + (plus ? 108 : 92), 16, 4);  // NumberOfRvaAndSizes
  const struct {
    const char* name;
    std::uint32_t address, rawSize, rawPointer;
  } sections[] = {{".text", 0x1000, 0x200, 0x200}, {".rdata", 0x2000, 0x200, 0x400}, {".bss", 0x3000, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    const std::size_t entry = section(plus, i);
    image.replace(entry, std::string(sections[i].name).size(), sections[i].name);
    put(image, entry + 8, 0x100, 4);               // VirtualSize
    put(image, entry + 12, sections[i].address, 4);
    put(image, entry + 16, sections[i].rawSize, 4);
    put(image, entry + 20, sections[i].rawPointer, 4);
  }
  std::fill(image.begin() + 0x200, image.end(), 'C');
  return image;
}

// image with a COFF symbol table of two symbols and a string table of size
// bytes (its size word included) appended.
std::string withSymbols(std::string image, std::uint32_t stringsSize = 12) {
  put(image, kCoff + 8, image.size(), 4);
  put(image, kCoff + 12, 2, 4);
  image += std::string(2 * 18, 'S');
  const std::size_t strings = image.size();
  image += std::string(stringsSize, 's');
  put(image, strings, stringsSize, 4);
  return image;
}

// image with a debug directory of one entry at the start of .rdata whose data
// (size bytes) is appended after everything else.
std::string withDebugData(bool plus, std::string image, std::uint32_t size = 0x30) {
  put(image, directory(plus, 6), 0x2000, 4);
  put(image, directory(plus, 6) + 4, 28, 4);
  put(image, 0x400 + 12, 2, 4);                    // IMAGE_DEBUG_TYPE_CODEVIEW
  put(image, 0x400 + 16, size, 4);
  put(image, 0x400 + 20, 0, 4);                    // not loaded
  put(image, 0x400 + 24, image.size(), 4);
  return image + std::string(size, 'G');
}

// image with a certificate table of size bytes appended, as signing leaves it.
std::string withCertificate(bool plus, std::string image, std::uint32_t size = 0x48) {
  put(image, directory(plus, 4), image.size(), 4);
  put(image, directory(plus, 4) + 4, size, 4);
  return image + std::string(size, 'X');
}

// Runs call, which must raise platform::Error with a text that begins with message.
void expectRefusal(const std::function<void()>& call, const std::string& message, const std::string& name) {
  try {
    call();
    ADD_FAILURE() << name << ": no error";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()).rfind(message, 0), 0u) << name << ": " << error.what();
  }
}

std::string kindName(bool plus) { return plus ? "PE32+" : "PE32"; }

TEST(PeLayout, FindsTheEndOfEveryPartThatLiesInTheFile) {
  for (const bool plus : {false, true}) {
    const std::string tiny = tinyPe(plus);
    const struct {
      const char* name;
      std::string image;
      std::uint64_t end;
    } cases[] = {
        {"sections only", tiny, 0x600},
        {"symbol and string tables", withSymbols(tiny), 0x600 + 36 + 12},
        {"string table of its size word alone", withSymbols(tiny, 4), 0x600 + 36 + 4},
        {"debug data after the sections", withDebugData(plus, tiny), 0x600 + 0x30},
        {"all three", withCertificate(plus, withDebugData(plus, withSymbols(tiny))), 0x600 + 48 + 0x30 + 0x48},
    };
    for (const auto& c : cases) {
      const std::string where = kindName(plus) + ", " + c.name;
      EXPECT_EQ(exemod::peLayout(c.image).end, c.end) << where;
      // A trailer after it changes nothing: it is what lies beyond the end.
      EXPECT_EQ(exemod::peLayout(c.image + "\"T\"\r\n\x09\0\0\0"s).end, c.end) << where;
    }
  }
}

TEST(PeLayout, TellsWhereTheCertificateTableIs) {
  const std::string tiny = tinyPe(true);
  const exemod::PeLayout unsigned_ = exemod::peLayout(tiny);
  EXPECT_EQ(unsigned_.certificateSize, 0u);
  const exemod::PeLayout signed_ = exemod::peLayout(withCertificate(true, withSymbols(tiny)));
  EXPECT_EQ(signed_.certificateOffset, 0x600u + 48);
  EXPECT_EQ(signed_.certificateSize, 0x48u);

  // Directories the header does not count are not there: with four, the
  // certificate table (the fifth) is not looked at.
  std::string fourDirectories = withCertificate(true, tiny);
  put(fourDirectories, kOptional + 108, 4, 4);
  EXPECT_EQ(exemod::peLayout(fourDirectories).certificateSize, 0u);
  EXPECT_EQ(exemod::peLayout(fourDirectories).end, 0x600u);
  // A count far beyond the room the optional header has is bounded by that room.
  std::string manyDirectories = withCertificate(true, tiny);
  put(manyDirectories, kOptional + 108, 0xFFFFFFFF, 4);
  EXPECT_EQ(exemod::peLayout(manyDirectories).certificateSize, 0x48u);
}

TEST(PeLayout, RefusesHostileHeaders) {
  using Edit = std::function<void(std::string&)>;
  const struct {
    const char* name;
    Edit edit;
    const char* message;
  } cases[] = {
      {"cut inside the MZ header", [](std::string& i) { i.resize(40); },
       "Damaged PE program file: its MZ header is cut short"},
      {"e_lfanew past the end", [](std::string& i) { put(i, 0x3C, 0xFFFFFFF0, 4); },
       "Damaged PE program file: its PE header would lie at offset 4294967280, past the end of the file"},
      {"e_lfanew just short of the end", [](std::string& i) { put(i, 0x3C, i.size() - 3, 4); },
       "Damaged PE program file: its PE header would lie at offset"},
      {"e_lfanew to no PE header (a DOS program)", [](std::string& i) { put(i, 0x3C, 0x40, 4); },
       "Not a program file (neither ELF nor PE): an MZ header without a PE header"},
      {"cut inside the COFF header", [](std::string& i) { i.resize(kCoff + 10); },
       "Damaged PE program file: header outside the file"},
      {"cut inside the section table", [](std::string& i) { i.resize(sectionTable(true) + 50); },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"cut inside the last section", [](std::string& i) { i.resize(0x500); },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"no optional header", [](std::string& i) { put(i, kCoff + 16, 0, 2); },
       "Damaged PE program file: it has no optional header"},
      {"ROM optional header", [](std::string& i) { put(i, kOptional, 0x107, 2); },
       "Damaged PE program file: unknown optional header kind 0x0107"},
      {"optional header shorter than its fields", [](std::string& i) { put(i, kCoff + 16, 100, 2); },
       "Damaged PE program file: its optional header is too small"},
      {"optional header reaching past the end", [](std::string& i) { put(i, kCoff + 16, 0xFFFF, 2); },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"65535 sections", [](std::string& i) { put(i, kCoff + 2, 0xFFFF, 2); },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"headers larger than the file", [](std::string& i) { put(i, kOptional + 60, 0xFFFFFFFF, 4); },
       "Damaged PE program file: its contents reach past the end of the file"},
      // In 32 bits 0xFFFFFF00 + 0x200 would be 0x100, inside the file.
      {"raw data wrapping 32 bits", [](std::string& i) { put(i, section(true, 1) + 20, 0xFFFFFF00, 4); },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"raw data pointer and size at their largest",
       [](std::string& i) {
         put(i, section(true, 0) + 16, 0xFFFFFFFF, 4);
         put(i, section(true, 0) + 20, 0xFFFFFFFF, 4);
       },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"symbol table past the end", [](std::string& i) { put(i, kCoff + 8, 0xFFFFFFF0, 4); },
       "Damaged PE program file: header outside the file"},
      // 18 x 0xFFFFFFFF wraps 32 bits to a small number.
      {"symbol count at its largest",
       [](std::string& i) {
         i = withSymbols(i);
         put(i, kCoff + 12, 0xFFFFFFFF, 4);
       },
       "Damaged PE program file: header outside the file"},
      {"string table claiming more than there is",
       [](std::string& i) {
         i = withSymbols(i);
         put(i, 0x600 + 36, 0xFFFFFFFF, 4);
       },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"symbol table without its string table", [](std::string& i) { put(i, kCoff + 8, i.size() - 2, 4); },
       "Damaged PE program file: header outside the file"},
      {"debug directory in no section",
       [](std::string& i) {
         i = withDebugData(true, i);
         put(i, directory(true, 6), 0x3000, 4);  // .bss has no raw data
       },
       "Damaged PE program file: its debug directory lies in none of its sections"},
      {"debug directory larger than the file",
       [](std::string& i) {
         i = withDebugData(true, i);
         put(i, directory(true, 6) + 4, 0xFFFFFFFF, 4);
       },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"debug data past the end",
       [](std::string& i) {
         i = withDebugData(true, i);
         put(i, 0x400 + 24, 0xFFFFFFFF, 4);
       },
       "Damaged PE program file: its contents reach past the end of the file"},
      {"certificate table past the end",
       [](std::string& i) {
         i = withCertificate(true, i);
         put(i, directory(true, 4) + 4, 0x49, 4);
       },
       "Damaged PE program file: its contents reach past the end of the file"},
  };
  for (const auto& c : cases) {
    std::string image = tinyPe(true);
    c.edit(image);
    expectRefusal([&] { exemod::peLayout(image); }, c.message, c.name);
  }
}

TEST(ProgramImageEnd, TakesElfAndUnsignedPeFilesOnly) {
  const std::string pe = withSymbols(tinyPe(false));
  EXPECT_EQ(exemod::programImageEnd(pe + "trailer"), pe.size());
  // A real program of the system the tests run on (ELF on Linux, PE on Windows).
  const std::string probe = readFile(probeProgram());
  EXPECT_EQ(exemod::programImageEnd(probe + "trailer"), probe.size());

  const struct {
    const char* name;
    std::string image;
    const char* message;
  } cases[] = {
      {"empty", "", "Not a program file (neither ELF nor PE)"},
      {"script", "#!/bin/sh\necho hi\n", "Not a program file (neither ELF nor PE)"},
      {"a lone M", "M", "Not a program file (neither ELF nor PE)"},
      {"signed", withCertificate(false, pe), "The program carries an Authenticode signature"},
      {"signed and branded", withCertificate(true, tinyPe(true)) + "trailer",
       "The program carries an Authenticode signature"},
  };
  for (const auto& c : cases) expectRefusal([&] { exemod::programImageEnd(c.image); }, c.message, c.name);
}

TEST(TrailerWriter, BrandsAWindowsProgramAsItBrandsALinuxOne) {
  const std::string program = withDebugData(true, withSymbols(tinyPe(true)));
  const std::string banner = encodeJpeg(24, 8);
  const std::string first = exemod::brandedImage(program, {"Old", "Caption", "http://old/", banner});
  EXPECT_EQ(first.compare(0, program.size(), program), 0);
  EXPECT_EQ(exemod::ScrambleBytes(exemod::findMarkedBlock(first, exemod::kBannerTag)), banner);
  // Branded again: the old trailer goes, the program stays byte for byte.
  const std::string second = exemod::brandedImage(first, {"New", std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(second, program + exemod::trailerRecord({"New"}));
  std::vector<std::string> fields;
  exemod::SplitDelimited('|', exemod::trailerTextOf(second).text, fields);
  EXPECT_EQ(fields, std::vector<std::string>{"New"});
  EXPECT_EQ(exemod::brandedImage(second, {}), program);

  // What follows the symbol, string and debug data is the trailer: other data
  // there is refused, and dropped only when asked.
  const exemod::TrailerContent title{"New", std::nullopt, std::nullopt, std::nullopt};
  try {
    exemod::brandedImage(program + "setup payload", title);
    ADD_FAILURE() << "other data after a PE program: no error";
  } catch (const exemod::OtherDataError& error) {
    EXPECT_EQ(error.bytes(), 13u);
  }
  EXPECT_EQ(exemod::brandedImage(program + "setup payload", title, exemod::OtherData::Drop), second);
}

// The relocation switch is the byte at offset 2 of the program's header as
// loaded: the 'L' of the ELF magic on Linux, the low byte of the MZ header's
// e_cblp field on Windows, where the linker writes 0x90. The loaded header is the
// file's own, and the switch is on in what this build makes.
TEST(ImageHeaderByte, IsTheProgramFilesOwnHeaderWithTheSwitchOn) {
  const std::string own = readFile(platform::ownProgramPath());
  ASSERT_GE(own.size(), 64u);
  for (std::int32_t position = 1; position <= 64; ++position) {
    EXPECT_EQ(exemod::ImageHeaderByte(position), static_cast<unsigned char>(own[static_cast<std::size_t>(position - 1)]))
        << position;
  }
  EXPECT_NE(exemod::ImageHeaderByte(3), 0);
}

// The folder of the real Windows programs the build made; empty when it made none.
std::string mingwPrograms() {
#ifdef DEZEVIRA_MINGW_PROGRAMS
  return DEZEVIRA_MINGW_PROGRAMS;
#else
  return {};
#endif
}

// Programs a MinGW-w64 linker wrote: 64-bit with debug information and
// symbols, 32-bit, stripped; the same one signed, where osslsigncode was there.
TEST(PeLayout, RealWindowsProgramsEndWhereTheirFileEnds) {
  if (mingwPrograms().empty()) GTEST_SKIP() << "no MinGW-w64 compilers: no real Windows program was made";
  for (const char* name : {"tiny64.exe", "tiny32.exe", "tiny64-stripped.exe"}) {
    const std::string program = readFile(mingwPrograms() + "/" + name);
    EXPECT_EQ(exemod::programImageEnd(program), program.size()) << name;
    const std::string branded = exemod::brandedImage(program, {"T", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(exemod::programImageEnd(branded), program.size()) << name;
    EXPECT_EQ(exemod::brandedImage(branded, {}), program) << name;
    EXPECT_THROW(exemod::brandedImage(program + "PK\x05\x06" + std::string(18, '\0'), {}), exemod::OtherDataError)
        << name;
    // The relocation switch, the low byte of e_cblp, is on as the linker leaves it.
    EXPECT_NE(program[2], '\0') << name;
  }
}

TEST(PeLayout, ARealSignatureIsFoundAndRefused) {
  if (mingwPrograms().empty()) GTEST_SKIP() << "no MinGW-w64 compilers: no real Windows program was made";
  const std::string path = mingwPrograms() + "/tiny64-signed.exe";
  if (!std::ifstream(path)) GTEST_SKIP() << "no signed program was made (osslsigncode or openssl missing)";
  const std::string program = readFile(path);
  const exemod::PeLayout layout = exemod::peLayout(program);
  EXPECT_NE(layout.certificateSize, 0u);
  EXPECT_EQ(layout.certificateOffset + layout.certificateSize, program.size());
  expectRefusal([&] { exemod::brandedImage(program, {"T", std::nullopt, std::nullopt, std::nullopt}); },
                "The program carries an Authenticode signature", "signed by osslsigncode");
}

}  // namespace
}  // namespace exemod_test
