// The branding data the window takes from its program file, and the link opener.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

class BrandingTest : public ::testing::Test {
 protected:
  void TearDown() override { exemod::setProgramFile(""); }

  // Points the module at a program file holding image.
  void useProgram(const std::string& image) {
    writeFile(m_dir.file("prog"), image);
    exemod::setProgramFile(m_dir.file("prog"));
  }

  TempDir m_dir;
  std::string m_program = readFile(probeProgram());
};

TEST_F(BrandingTest, TextsAreTheRecordsFieldsUpToThree) {
  const std::string lengthOfFour = "\x04\0\0\0"s;
  const std::string unquoted = "My Title|\"Caption\"\r\n";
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
  fs::create_directory(m_dir.path() / "folder");
  exemod::setProgramFile(m_dir.file("folder"));
  EXPECT_EQ(exemod::brandingTexts(), Fields{});
}

TEST_F(BrandingTest, BannerIsTheUnscrambledDecodedBlock) {
  const std::string banner = encodeJpeg(30, 10);
  useProgram(exemod::brandedImage(m_program, {"T", std::nullopt, std::nullopt, banner}));
  const std::optional<exemod::Picture> picture = exemod::brandingBanner();
  ASSERT_TRUE(picture.has_value());
  EXPECT_EQ(picture->width, 30);
  EXPECT_EQ(picture->height, 10);
}

TEST_F(BrandingTest, NoBannerWithoutACompleteBlock) {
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
  for (const auto& c : cases) {
    useProgram(m_program + c.trailer);
    EXPECT_FALSE(exemod::brandingBanner().has_value()) << c.name;
  }
}

TEST_F(BrandingTest, BannerThatIsNoJpegRaisesTheDecoderError) {
  useProgram(m_program + bannerStartMarker() + exemod::ScrambleBytes("not a picture") +
             bannerEndMarker() + exemod::trailerRecord({"T"}));
  try {
    exemod::brandingBanner();
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()).rfind("JPEG error #", 0), 0u) << error.what();
  }
  // The texts are there all the same.
  EXPECT_EQ(exemod::brandingTexts(), Fields{"T"});
}

TEST(OpenLink, HandsTheAddressToTheOpenerAsOneArgument) {
  ProcessTree processes;
  TempDir dir;
  const std::string recorder = dir.file("opener");
  const std::string record = dir.file("record");
  writeFile(recorder, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > '" + record + ".tmp'\nmv '" +
                          record + ".tmp' '" + record + "'\n");
  fs::permissions(recorder, fs::perms::owner_all);
  const std::string saved = std::getenv("DEZEVIRA_URL_OPENER") ? std::getenv("DEZEVIRA_URL_OPENER") : "";
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", recorder);

  const std::string url = "http://x/a b?q=\"1\";touch '" + dir.file("pwned") + "' $(id) -new";
  exemod::openLink(url);
  for (int i = 0; i < 500 && !fs::exists(record); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(processes.waitAll(5000));
  EXPECT_EQ(readFile(record), "1\n" + url + "\n");
  EXPECT_FALSE(fs::exists(dir.file("pwned")));

  // An opener that cannot be started: nothing happens, nothing is raised.
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", dir.file("no-such-opener"));
  EXPECT_NO_THROW(exemod::openLink(url));
  EXPECT_TRUE(processes.waitAll(5000));
  setEnvironmentVariable("DEZEVIRA_URL_OPENER", saved);
}

}  // namespace
}  // namespace exemod_test
