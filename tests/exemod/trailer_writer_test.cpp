// Writing trailers: where the ELF image ends, round trips through the reading
// side, and every refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <vector>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/jpeg_picture.h"
#include "exemod/trailer.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

// A minimal 32-bit ELF file: header, 16 bytes of section data, then a section
// header table of a null section, a PROGBITS section over the data and a
// NOBITS section (which occupies no file bytes) claiming far more.
std::string tinyElf32(bool bigEndian) {
  // An ELF32 header takes 52 bytes. Fields that are not set below stay zero.
  std::string image(52, '\0');
  // Stores value in the file's byte order and grows the image with zeros when the field lies past
  // its end, so the order of the calls does not matter.
  auto put = [&](std::size_t at, std::uint32_t value, int size) {
    if (image.size() < at + static_cast<std::size_t>(size)) image.resize(at + static_cast<std::size_t>(size), '\0');
    for (int i = 0; i < size; ++i) {
      // Big-endian puts the highest byte first: for size 2 the shifts are 8, then 0; little-endian
      // takes them as 0, then 8. The value 52 thus becomes 00 34 or 34 00.
      const int shift = 8 * (bigEndian ? size - 1 - i : i);
      image[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> shift & 0xFF);
    }
  };
  image[0] = '\x7f';
  image[1] = 'E';
  image[2] = 'L';
  image[3] = 'F';
  image[4] = 1;                       // ELFCLASS32
  image[5] = bigEndian ? 2 : 1;       // byte order
  image[6] = 1;                       // version
  // 68: the section header table starts right after the 52 header bytes and the 16 data bytes. The
  // appends below must keep that layout, since this offset is fixed before they run.
  put(32, 52 + 16, 4);                // e_shoff
  put(40, 52, 2);                     // e_ehsize
  put(46, 40, 2);                     // e_shentsize
  // Three headers of 40 bytes make a table of 120 bytes, from 68 to 188, which is also the end of
  // the file.
  put(48, 3, 2);                      // e_shnum
  image += std::string(16, 'D');      // section data at 52
  image += std::string(40, '\0');     // section 0: null
  // 52 + 16 + 40 = 108, where section header 1 starts; the puts below add the field's offset
  // within the header.
  const std::size_t progbits = image.size();
  image += std::string(40, '\0');
  put(progbits + 4, 1, 4);            // SHT_PROGBITS
  put(progbits + 16, 52, 4);          // sh_offset
  put(progbits + 20, 16, 4);          // sh_size
  // 148, the start of the last section header.
  const std::size_t nobits = image.size();
  image += std::string(40, '\0');
  put(nobits + 4, 8, 4);              // SHT_NOBITS
  // Offset 180 and size 100000 would put the end at 100180, far past the file's 188 bytes, if the
  // section were counted like one that has bytes in the file.
  put(nobits + 16, 180, 4);
  put(nobits + 20, 100000, 4);
  return image;
}

// A real ELF program where the tests run on Linux (the probe), else the small one
// above.
std::string someElf() {
  // rfind with position 0 can match only at the start, so it is a prefix test. The literal is
  // split after \x7f because the E that follows would otherwise be read as another hex digit.
  const std::string probe = readFile(probeProgram());
  return probe.rfind("\x7f" "ELF", 0) == 0 ? probe : tinyElf32(false);
}

TEST(ElfImageEnd, FindsTheEndOfTheProgramBeforeAnyTrailer) {
  const std::string elf = someElf();
  EXPECT_EQ(exemod::elfImageEnd(elf), elf.size());
  // The s suffix keeps the zero byte and what follows it; a plain C string would end at the zero.
  EXPECT_EQ(exemod::elfImageEnd(elf + "TRAILER\0\x01"s), elf.size());
  // The small file is checked in both byte orders, as a real program of the system covers one at
  // most.
  for (const bool bigEndian : {false, true}) {
    const std::string tiny = tinyElf32(bigEndian);
    // 188 bytes, with the section header table last. The end therefore has to come from the table,
    // because the section data already stops at 68.
    ASSERT_EQ(tiny.size(), 52u + 16u + 120u);
    // The NOBITS section must add nothing here: counting its claimed size would give an end past
    // the image instead of 188.
    EXPECT_EQ(exemod::elfImageEnd(tiny + "trailer"), tiny.size()) << bigEndian;
  }
}

TEST(ElfImageEnd, RefusesWhatIsNoWholeElfFile) {
  const std::string elf = someElf();
  const struct {
    const char* name;
    std::string image;
    const char* message;
  } cases[] = {
      {"not an ELF file", "MZ\x90\0 a DOS program"s, "Not an ELF program file"},
      {"empty", "", "Not an ELF program file"},
      {"cut short", elf.substr(0, elf.size() / 2), "Damaged ELF program file"},
      {"header only", elf.substr(0, 40), "Damaged ELF program file"},
  };
  // Each image must make the call throw. When it returns, ADD_FAILURE notes the case and the loop
  // goes on, so one run shows every case that fails.
  for (const auto& c : cases) {
    try {
      exemod::elfImageEnd(c.image);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const platform::Error& error) {
      // Only the start of the message is compared, which leaves room for details after it.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.name << ": " << error.what();
    }
  }
}

// What the reading side gets out of a branded image: whether a text record was found, its fields
// after splitting, and the banner as plain JPEG bytes, empty when there is none.
struct ReadBack {
  bool recordFound = false;
  Fields fields;
  std::string banner;
};

// The texts are read through a file, because ReadTrailerText takes a path, while the banner is
// looked up in the bytes in memory.
ReadBack readBack(const std::string& image) {
  TempDir dir;
  writeFile(dir.file("prog"), image);
  const exemod::TrailerText text = exemod::ReadTrailerText(dir.file("prog"));
  ReadBack result;
  result.recordFound = text.found;
  exemod::SplitDelimited('|', text.text, result.fields);
  // ScrambleBytes undoes itself: the same call that scrambles a banner for the trailer turns the
  // found block back into the JPEG.
  result.banner = exemod::ScrambleBytes(exemod::findMarkedBlock(image, exemod::kBannerTag));
  return result;
}

TEST(TrailerWriter, RoundTripsThroughTheReadingSide) {
  const std::string program = readFile(probeProgram());
  const std::string banner = encodeJpeg(40, 12);
  // Stands for a text or banner that is not given. This differs from an empty string: an empty
  // title is written as an empty field, a missing one is either left out or filled in with the
  // built-in text when a later field needs its place.
  const std::optional<std::string> none;
  const struct {
    const char* name;
    exemod::TrailerContent content;
    bool recordFound;
    Fields fields;
  } cases[] = {
      {"title only", {"Dado", none, none, none}, true, {"Dado"}},
      {"title and caption", {"Dado", "Visit", none, none}, true, {"Dado", "Visit"}},
      {"three fields with quotes, bars, blanks and high bytes",
       {"Say \"hi\" | bye", " \xe4\xf6 ", "http://x/?q=\"1\"&r=|", none}, true,
       {"Say \"hi\" | bye", " \xe4\xf6 ", "http://x/?q=\"1\"&r=|"}},
      {"address only keeps the built-in title and caption", {none, none, "http://x/", none}, true,
       {"Dado Dezevira", "Visit my website", "http://x/"}},
      {"caption only keeps the built-in title", {none, "Visit", none, none}, true,
       {"Dado Dezevira", "Visit"}},
      {"empty title", {"", none, none, none}, true, {""}},
      {"banner only", {none, none, none, banner}, false, {}},
      {"banner and texts", {"Dado", "Visit", "http://x/", banner}, true, {"Dado", "Visit", "http://x/"}},
  };
  for (const auto& c : cases) {
    const std::string branded = exemod::brandedImage(program, c.content);
    // The program's own bytes must stay as they were; the trailer is only appended.
    EXPECT_EQ(branded.compare(0, program.size(), program), 0) << c.name;
    const ReadBack back = readBack(branded);
    EXPECT_EQ(back.recordFound, c.recordFound) << c.name;
    EXPECT_EQ(back.fields, c.fields) << c.name;
    // With no banner in the content, value_or makes the test demand that none is found.
    EXPECT_EQ(back.banner, c.content.banner.value_or("")) << c.name;
  }
}

TEST(TrailerWriter, WritesExactlyTheRecordFormat) {
  const std::string program = readFile(probeProgram());
  // The caption is left out but the address is given. Fields are told apart by their place alone,
  // so the built-in caption has to fill the second one.
  const std::string branded = exemod::brandedImage(program, {"a\"b", std::nullopt, "u", std::nullopt});
  // The quote inside the title is doubled. The fields take 6, 18 and 3 bytes, the two bars 2 and
  // CR LF 2, which is 31; the length word counts its own 4 bytes as well, giving 35, or 0x23,
  // lowest byte first.
  EXPECT_EQ(branded.substr(program.size()), "\"a\"\"b\"|\"Visit my website\"|\"u\"\r\n\x23\0\0\0"s);
}

TEST(TrailerWriter, ReplacesATrailerThatIsThere) {
  const std::string program = readFile(probeProgram());
  const std::string first =
      exemod::brandedImage(program, {"Old", "Old caption", "http://old/", encodeJpeg(16, 16)});
  // The first image has all four parts and the second call gives only a title. The old caption,
  // address and banner must go and not be carried over.
  const std::string second = exemod::brandedImage(first, {"New", std::nullopt, std::nullopt, std::nullopt});
  EXPECT_EQ(second, program + exemod::trailerRecord({"New"}));
  // Nothing given: the trailer is removed.
  EXPECT_EQ(exemod::brandedImage(first, {}), program);
}

// body with its length word, as a record whose bytes are not the writer's own.
std::string lengthWorded(const std::string& body) {
  std::string record = body;
  // The length includes the word itself: a body of 3 bytes gives 7, stored as 07 00 00 00, and an
  // empty body gives 4.
  const auto length = static_cast<std::uint32_t>(body.size() + 4);
  for (int i = 0; i < 4; ++i) record += static_cast<char>(length >> (8 * i) & 0xFF);
  return record;
}

std::string randomBytes(std::size_t size) {
  // The fixed seed gives the same bytes in every run, so a failure can be repeated.
  std::mt19937 generator(12345);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// What follows the program goes only when it is a trailer this writer writes
// or has written; any other data (an archive's payload, an installer's data) is
// refused unless the caller asks for it to be dropped. The cases go after a
// small ELF file; the last ones after a real program of the system the tests
// run on (ELF on Linux, PE on Windows).
TEST(TrailerWriter, ReplacesOnlyItsOwnTrailerAndRefusesOtherData) {
  const std::string program = tinyElf32(false);
  // A banner block as it stands in a trailer: start marker, scrambled JPEG, end marker. Built by
  // hand here, so that it can be combined with stray bytes in the cases below.
  const std::string block = bannerStartMarker() + exemod::ScrambleBytes(encodeJpeg(16, 8)) + bannerEndMarker();
  const std::string record = exemod::trailerRecord({"Old", "Caption", "http://old/"});
  const struct {
    const char* name;
    std::string after;
    // Whether the bytes count as a trailer. The form decides, not whether the reader could use it:
    // a well-formed record of 70000 characters is still one, while a correct length word over an
    // unquoted body is not.
    bool ours;
  } cases[] = {
      {"nothing", "", true},
      {"a record", exemod::trailerRecord({"T"}), true},
      {"a record with an empty field", exemod::trailerRecord({""}), true},
      {"a record with quotes and bars", exemod::trailerRecord({"a\"b\"\"", "c|d", "http://x/?q=\"|\""}), true},
      {"an earlier writer's record: empty fields before the address", exemod::trailerRecord({"", "", "u"}), true},
      {"an earlier writer's record: a tab and an escape", exemod::trailerRecord({"a\tb\x1b[0m"}), true},
      {"an earlier writer's record: longer than the reader takes",
       lengthWorded("\"" + std::string(70000, 't') + "\"\r\n"), true},
      {"a banner", block, true},
      {"a banner and a record", block + record, true},

      {"an archive's payload", randomBytes(100000), false},
      {"one zero byte", "\0"s, false},
      {"zero padding", std::string(4096, '\0'), false},
      {"a record and more", record + "PK", false},
      {"bytes before a record", "x" + record, false},
      {"bytes before a banner", "x" + block + record, false},
      {"bytes between the banner and the record", block + "x" + record, false},
      {"a banner and more", block + "data", false},
      {"a start marker without its end", bannerStartMarker() + "data" + record, false},
      {"a banner holding the end marker", block + "x" + bannerEndMarker() + record, false},
      {"a length word over other bytes", lengthWorded("setup data\r\n"), false},
      {"a length word over nothing but CR LF", lengthWorded("\r\n"), false},
      {"a length word alone", lengthWorded(""), false},
      {"four fields", lengthWorded("\"a\"|\"b\"|\"c\"|\"d\"\r\n"), false},
      {"no CR LF", lengthWorded("\"a\""), false},
      {"a lone LF", lengthWorded("\"a\"\n"), false},
      {"a quote never closed", lengthWorded("\"a\r\n"), false},
      {"bytes after a closing quote", lengthWorded("\"a\"b\r\n"), false},
      {"a separator and no field", lengthWorded("\"a\"|\r\n"), false},
      {"a line break in a field", lengthWorded("\"a\r\nb\"\r\n"), false},
      {"a zero byte in a field", lengthWorded("\"a\0b\"\r\n"s), false},
      {"a marker in a field", lengthWorded("\"" + bannerStartMarker() + "\"\r\n"), false},
  };
  // The one result expected for all cases: whatever followed the program is gone, and only the new
  // record follows it.
  const std::string rebranded = program + exemod::trailerRecord({"New"});
  for (const auto& c : cases) {
    const std::string image = program + c.after;
    const exemod::TrailerContent content{"New", std::nullopt, std::nullopt, std::nullopt};
    // The same verdict is asked for in two ways, from the trailing bytes alone and from the whole
    // image with the program's end. The size of other data is 0 for a trailer, else all the bytes
    // after the program, including any valid record among them.
    EXPECT_EQ(exemod::isOwnTrailer(c.after), c.ours) << c.name;
    EXPECT_EQ(exemod::otherDataSize(image, program.size()), c.ours ? 0u : c.after.size()) << c.name;
    // With Drop the outcome is the same for both kinds of data.
    EXPECT_EQ(exemod::brandedImage(image, content, exemod::OtherData::Drop), rebranded) << c.name;
    if (c.ours) {
      // Without the third argument a trailer is still replaced, but other data is refused, as the
      // rest of the loop checks.
      EXPECT_EQ(exemod::brandedImage(image, content), rebranded) << c.name;
      continue;
    }
    try {
      exemod::brandedImage(image, content);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const exemod::OtherDataError& error) {
      // The error carries the count as a number too, so a caller need not take it from the text.
      EXPECT_EQ(error.bytes(), c.after.size()) << c.name;
      const std::string count = std::to_string(c.after.size());
      // The whole text is compared here, not just its start. The case of one zero byte is the one
      // that reaches the singular form.
      EXPECT_EQ(std::string(error.what()),
                c.after.size() == 1 ? "1 byte follows the program and is not a Dezevira trailer"
                                    : count + " bytes follow the program and are not a Dezevira trailer")
          << c.name;
    }
  }

  const std::string real = readFile(probeProgram());
  const exemod::TrailerContent content{"New", std::nullopt, std::nullopt, std::nullopt};
  // Both parts of the old trailer, banner and record, give way to the single new record.
  EXPECT_EQ(exemod::brandedImage(real + block + record, content), real + exemod::trailerRecord({"New"}));
  EXPECT_THROW(exemod::brandedImage(real + randomBytes(100000), content), exemod::OtherDataError);
}

TEST(TrailerWriter, RefusesWhatTheProgramCouldNotReadBack) {
  const std::string program = readFile(probeProgram());
  const std::string banner = encodeJpeg(40, 12);
  // A valid JPEG whose comment segment, once scrambled, is the end marker.
  const std::string comment = exemod::ScrambleBytes(bannerEndMarker());
  // Puts a comment segment right after the two bytes that start a JPEG. Its length is two bytes,
  // high byte first, and counts itself, hence the + 2; the high byte is fixed at 0, so the comment
  // must stay below 254 bytes.
  const std::string markedBanner = banner.substr(0, 2) + "\xff\xfe"s + '\0' +
                                   static_cast<char>(comment.size() + 2) + comment + banner.substr(2);
  // The picture must decode. Otherwise its case below would be refused for being no JPEG, and the
  // check for the marker would not be reached.
  ASSERT_NO_THROW(exemod::decodeJpeg(markedBanner));
  // Copies of the program with a marker written over bytes in the middle or at a third. The first
  // is branded with a title alone and the second with a banner, and both must be refused.
  std::string startInProgram = program;
  startInProgram.replace(program.size() / 2, 9, bannerStartMarker());
  std::string endInProgram = program;
  endInProgram.replace(program.size() / 3, 8, bannerEndMarker());
  const std::optional<std::string> none;

  const struct {
    const char* name;
    std::string image;
    exemod::TrailerContent content;
    // The start of the expected message. The length in it counts quotes, bars and CR LF but not
    // the length word: 65533 + 2 + 2 = 65537, and 66000 + 6 + 2 + 2 = 66010. "2097" begins 2097152
    // plus the picture's size, which holds while the picture has at most 847 bytes.
    const char* message;
  } cases[] = {
      {"line feed in the title", program, {"a\nb", none, none, none},
       "The title holds the control byte \\x0a, which a trailer cannot carry"},
      {"carriage return in the caption", program, {"t", "a\rb", none, none},
       "The link caption holds the control byte \\x0d"},
      {"zero byte in the address", program, {none, none, "a\0b"s, none},
       "The link address holds the control byte \\x00"},
      {"terminal title sequence", program, {"\x1b]0;pwned\x07", none, none, none},
       "The title holds the control byte \\x1b"},
      {"tab in the caption", program, {"t", "a\tb", none, none}, "The link caption holds the control byte \\x09"},
      {"DEL in the address", program, {none, none, "http://x/\x7f", none},
       "The link address holds the control byte \\x7f"},
      {"address taken for an option", program, {"t", "c", "--help", none},
       "The link address begins with \"-\""},
      {"text longer than the reader takes", program, {std::string(65533, 't'), none, none, none},
       "The trailer's texts are too long: 65537 bytes"},
      {"texts together too long", program,
       {std::string(30000, 't'), std::string(30000, 'c'), std::string(6000, 'u'), none},
       "The trailer's texts are too long: 66010 bytes"},
      {"banner longer than the program reads", program,
       {none, none, none, banner + std::string(2 * 1024 * 1024, '\0')},
       "The banner is 2097"},
      {"banner repeating its scans", program, {none, none, none, repeatedScanJpeg(64, 64, 200)},
       "The banner is not a JPEG picture that can be shown (JPEG picture with more than 100 scans)"},
      {"marker in a text", program, {"x" + bannerStartMarker(), none, none, none},
       "The title holds a banner marker"},
      {"banner that is no JPEG", program, {none, none, none, "just text"},
       "The banner is not a JPEG picture that can be shown (JPEG error #"},
      {"truncated banner", program, {none, none, none, banner.substr(0, banner.size() / 2)},
       "The banner is not a JPEG picture that can be shown (JPEG error #"},
      {"empty banner", program, {"t", none, none, ""},
       "The banner is not a JPEG picture that can be shown (JPEG error #"},
      {"scrambled banner holding the end marker", program, {none, none, none, markedBanner},
       "The banner's scrambled bytes hold the end marker"},
      {"start marker in the program", startInProgram, {"t", none, none, none},
       "The program already holds a banner marker at offset"},
      {"end marker in the program", endInProgram, {none, none, none, banner},
       "The program already holds a banner marker at offset"},
      {"not a program", "#!/bin/sh\necho hi\n", {"t", none, none, none},
       "Not a program file (neither ELF nor PE)"},
  };
  // What is just within the limits is written.
  EXPECT_NO_THROW(exemod::brandedImage(program, {std::string(65532, 't'), none, none, none}));
  // Two near misses: a hyphen inside the address, where only a leading one is refused, and 99
  // scans, where more than 100 are too many.
  EXPECT_NO_THROW(exemod::brandedImage(program, {"t", "c", "http://x/-y", repeatedScanJpeg(64, 64, 99)}));
  for (const auto& c : cases) {
    try {
      exemod::brandedImage(c.image, c.content);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const platform::Error& error) {
      // A prefix test again, since offsets, JPEG error numbers and further text may follow.
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.name << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace exemod_test
