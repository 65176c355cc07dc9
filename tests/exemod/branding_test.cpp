// The branding data the window takes from its program file, and the link opener.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <vector>

#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "tests/exemod/process_harness.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Fields = std::vector<std::string>;

// Each test starts with an m_program holding the bytes of a built program and an empty trailer.
// The tests append trailer bytes to it, write the result with useProgram and then ask the module,
// so the branding is found behind real program code and read from a real file.
class BrandingTest : public ::testing::Test {
 protected:
  // The program file path is state of the module and outlives the fixture. Clearing it keeps a
  // path into this test's m_dir from reaching the next test.
  void TearDown() override { exemod::setProgramFile(""); }

  // Points the module at a program file holding image.
  void useProgram(const std::string& image) {
    // The name is the same on each call, so in a loop over cases the new image replaces the one
    // before.
    writeFile(m_dir.file("prog"), image);
    exemod::setProgramFile(m_dir.file("prog"));
  }

  TempDir m_dir;
  std::string m_program = readFile(probeProgram());
};

TEST_F(BrandingTest, TextsAreTheRecordsFieldsUpToThree) {
  // The s suffix keeps the zero bytes; a plain literal would end at the first of them. A length of
  // four covers the length word alone, so the "T" standing before it is not part of the record and
  // no field comes out.
  const std::string lengthOfFour = "\x04\0\0\0"s;
  // Without quotes the blank separates fields as the bar does, so the title falls into "My" and
  // "Title", and "Caption" becomes the third field.
  const std::string unquoted = "My Title|\"Caption\"\r\n";
  // The length word is little-endian and counts its own four bytes: 20 bytes of text give 24,
  // stored as 18 00 00 00. One character holds the low byte only while the sum stays below 256.
  const std::string unquotedRecord = unquoted + static_cast<char>(unquoted.size() + 4) + "\0\0\0"s;
  const struct {
    const char* name;
    std::string trailer;
    Fields texts;
  } cases[] = {
      {"no trailer", "", {}},
      {"one field", exemod::trailerRecord({"Title"}), {"Title"}},
      {"two fields", exemod::trailerRecord({"Title", "Caption"}), {"Title", "Caption"}},
      {"three fields", exemod::trailerRecord({"T", "C", "http://x/"}), {"T", "C", "http://x/"}},
      {"a fourth field is ignored", exemod::trailerRecord({"T", "C", "U", "X"}), {"T", "C", "U"}},
      {"unquoted title with a blank", unquotedRecord, {"My", "Title", "Caption"}},
      {"length word of four", "\"T\"\r\n" + lengthOfFour, {}},
  };
  for (const auto& c : cases) {
    useProgram(m_program + c.trailer);
    EXPECT_EQ(exemod::brandingTexts(), c.texts) << c.name;
  }
}

TEST_F(BrandingTest, TextsAreSilentWhenTheProgramFileCannotBeRead) {
  exemod::setProgramFile(m_dir.file("missing"));
  EXPECT_EQ(exemod::brandingTexts(), Fields{});
  // Unlike the missing file, this path exists, so the failure comes from using a folder as a file.
  fs::create_directory(m_dir.path() / "folder");
  exemod::setProgramFile(m_dir.file("folder"));
  EXPECT_EQ(exemod::brandingTexts(), Fields{});
}

TEST_F(BrandingTest, BannerIsTheUnscrambledDecodedBlock) {
  // Width and height differ, so a decoder that swapped them would be noticed.
  const std::string banner = encodeJpeg(30, 10);
  useProgram(exemod::brandedImage(m_program, {"T", std::nullopt, std::nullopt, banner}));
  const std::optional<exemod::Picture> picture = exemod::brandingBanner();
  // Stops the test here, because the next lines dereference the optional.
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 30);
  EXPECT_EQ(picture->height, 10);
}

TEST_F(BrandingTest, NoBannerWithoutACompleteBlock) {
  // A valid picture, so the case without an end marker fails for the missing marker alone and not
  // for its data.
  const std::string scrambled = exemod::ScrambleBytes(encodeJpeg(30, 10));
  const struct {
    const char* name;
    std::string trailer;
  } cases[] = {
      {"no trailer", ""},
      {"record only", exemod::trailerRecord({"T"})},
      {"end marker missing", bannerStartMarker() + scrambled},
      {"empty block", bannerStartMarker() + bannerEndMarker()},
  };
  // An empty block counts as no banner: it must give an empty optional and not reach the decoder,
  // which would raise an error for empty input.
  for (const auto& c : cases) {
    useProgram(m_program + c.trailer);
    EXPECT_FALSE(exemod::brandingBanner().has_value()) << c.name;
  }
}

TEST_F(BrandingTest, BannerThatIsNoJpegRaisesTheDecoderError) {
  // Scrambling is its own inverse, so the decoder receives the words "not a picture". Both markers
  // are in place, which leaves the decoder as the only source of the error.
  useProgram(m_program + bannerStartMarker() + exemod::ScrambleBytes("not a picture") +
             bannerEndMarker() + exemod::trailerRecord({"T"}));
  try {
    exemod::brandingBanner();
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the number open.
    EXPECT_EQ(std::string(error.what()).rfind("JPEG error #", 0), 0u) << error.what();
  }
  // The texts are there all the same.
  EXPECT_EQ(exemod::brandingTexts(), Fields{"T"});
}

// Titles and captions reach the window without control bytes and cut to a
// length a window title takes; the address is handed on as it is.
TEST_F(BrandingTest, TextsAreShownWithoutControlBytesAndClipped) {
  // With 255 bytes in front, the two-byte character would end at byte 257, so both its bytes go
  // and 255 remain. With 254 in front it ends at exactly 256 and stays.
  const std::string x255(255, 'x');
  // Some literals are split in two because a hex escape takes in all hex digits that follow:
  // "\x07" joined to "Acme" would swallow the A and the c.
  const struct {
    const char* name;
    std::string field;
    std::string shown;
  } cases[] = {
      {"terminal title sequence", "\x1b]0;pwned\x07" "Acme", "]0;pwnedAcme"},
      {"tab, DEL and the other controls", "a\tb\x7f\x01\x1f" "c", "abc"},
      {"256 bytes stay", std::string(256, 'x'), std::string(256, 'x')},
      {"longer is cut at 256", std::string(20000, 'x'), std::string(256, 'x')},
      {"a character across the limit goes whole", x255 + "\xc3\xa9" + "z", x255},
      {"a character that ends at the limit stays", std::string(254, 'x') + "\xc3\xa9" + "z",
       std::string(254, 'x') + "\xc3\xa9"},
      {"controls go before the cut", std::string(10, '\x1b') + std::string(256, 'x'), std::string(256, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exemod::shownText(c.field), c.shown) << c.name;
    // The address carries the same control bytes and excess length as the texts, up to 20009
    // bytes, and must still come back unchanged.
    const std::string address = "http://x/" + c.field;
    useProgram(m_program + exemod::trailerRecord({c.field, c.field, address}));
    EXPECT_EQ(exemod::brandingTexts(), (Fields{c.shown, c.shown, address})) << c.name;
  }
}

TEST_F(BrandingTest, BannerBeyondTheLimitsRaises) {
  // The first block is one byte over 2097152 and is refused for its size, before its filler could
  // fail as a JPEG. The second has 1024 x 1024 pixels, just within the pixel limit, so that only
  // its number of scans can stop it.
  const struct {
    const char* name;
    std::string block;
    std::string error;
  } cases[] = {
      {"block longer than 2 MiB", std::string(2 * 1024 * 1024 + 1, 'j'),
       "Cannot read the JPG2 block of file \"" + m_dir.file("prog") + "\". It holds 2097153 bytes, more than 2097152"},
      {"scan sent again and again", exemod::ScrambleBytes(repeatedScanJpeg(1024, 1024, 20000)),
       "JPEG picture with more than 100 scans"},
  };
  for (const auto& c : cases) {
    useProgram(m_program + bannerStartMarker() + c.block + bannerEndMarker() + exemod::trailerRecord({"T"}));
    const auto start = std::chrono::steady_clock::now();
    try {
      exemod::brandingBanner();
      ADD_FAILURE() << c.name << ": no error";
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()), c.error) << c.name;
    }
    // Working through all 20000 scans would take far longer, so the time shows that decoding stops
    // at the limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
  }
}

// The peak resident memory of this process in KiB, from the counter the kernel
// keeps; nothing when the counter cannot be reset.
std::optional<long> resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  // The write is buffered and may be refused only when it is flushed, so the stream is tested
  // after closing.
  clear.close();
  if (!clear) return std::nullopt;
  // Only the presence of a value matters to the caller; the 0 is no measurement.
  return 0;
}

// The six characters of "VmHWM:" are cut off, then stol skips the blanks and stops before the
// unit: "VmHWM:   5120 kB" gives 5120. Without such a line the result is -1.
long peakMemoryKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// A program file of 2 GiB that stores a few hundred kilobytes: a hole, then a
// banner and a length word that claims almost all of it. Reading its branding
// takes memory for the banner only, and little time.
TEST_F(BrandingTest, ASparseProgramOfTwoGibibytesCostsLittleMemory) {
  const std::string path = m_dir.file("sparse");
  writeFile(path, m_program);
  fs::resize_file(path, 2ULL << 30);
  {
    // The inner block closes the stream, so the tail is on disk before the size is checked and the
    // file is read.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bannerStartMarker() << exemod::ScrambleBytes(encodeJpeg(30, 10)) << bannerEndMarker()
        << "\xf0\xff\xff\x7f";
    ASSERT_TRUE(out.good());
  }
  // The length word F0 FF FF 7F reads as 0x7FFFFFF0, which is 16 bytes less than 2 GiB. The file
  // must be larger than that, or the claim could be refused just for exceeding the file.
  ASSERT_GT(fs::file_size(path), 0x7FFFFFF0u);
  exemod::setProgramFile(path);

#ifdef _WIN32
  GTEST_SKIP() << "the peak memory is read from Linux's /proc";
#endif
  if (!resetPeakMemory()) GTEST_SKIP() << "/proc/self/clear_refs cannot reset the peak memory counter here";
  // Taken after the reset, so the copy of the program the fixture already holds does not count as
  // growth.
  const long before = peakMemoryKiB();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(exemod::brandingTexts(), Fields{});
  const std::optional<exemod::Picture> banner = exemod::brandingBanner();
  const auto took = std::chrono::steady_clock::now() - start;
  const long grown = peakMemoryKiB() - before;
  ASSERT_TRUE(banner.has_value());
  EXPECT_EQ(banner->width, 30);
  EXPECT_LT(grown, 16 * 1024) << "peak memory grew by " << grown << " KiB";
  EXPECT_LT(took, std::chrono::seconds(5));
  std::printf("peak memory grew by %ld KiB in %lld ms\n", grown,
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

#ifndef _WIN32
// The opener is a shell script standing in for xdg-open.
TEST(OpenLink, HandsTheAddressToTheOpenerAsOneArgument) {
  ProcessTree processes;
  TempDir dir;
  const std::string recorder = dir.file("opener");
  const std::string record = dir.file("record");
  // The script writes the argument count and the first argument to a temporary name and then
  // renames it. The loop below waits for the final name and so cannot see a half-written record.
  writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record + ".tmp'\nmv '" +
                          record + ".tmp' '" + record + "'\n");
  fs::permissions(recorder, fs::perms::owner_all);
  // Copied into a string, because the pointer from getenv may not survive the change of the
  // variable.
  const std::string saved = std::getenv("DEZEVIRA_URL_OPENER") ? std::getenv("DEZEVIRA_URL_OPENER") : "";
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", recorder);

  // A shell would split this address at the blanks or run its touch command, which would leave the
  // file "pwned" behind.
  const std::string url = "http://x/a b?q=\"1\";touch '" + dir.file("pwned") + "' $(id) -new";
  exemod::openLink(url);
  // Waits at most 500 times 10 ms, five seconds, for the opener to report.
  for (int i = 0; i < 500 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(processes.waitAll(5000));
  EXPECT_EQ(readFile(record), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir.file("pwned")));

  // An address beginning with "-" could pass for an option: nothing is started.
  fs::remove(record);
  exemod::openLink("-oProxyCommand=touch " + dir.file("pwned"));
  // There is no event to wait for when nothing starts, so an opener started by mistake gets time
  // to write its record.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(processes.waitAll(5000));
  EXPECT_FALSE(fs::exists(record));

  // An opener that cannot be started: nothing happens, nothing is raised.
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", dir.file("no-such-opener"));
  EXPECT_NO_THROW(exemod::openLink(url));
  EXPECT_TRUE(processes.waitAll(5000));
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", saved);
}
#endif

}  // namespace
}  // namespace exemod_test
