// dezevira-cli brand: writing, replacing and showing trailers, and refusing.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "cli/brand.h"
#include "exemod/branding.h"
#include "exemod/exe_mod.h"
#include "exemod/trailer.h"
#include "exemod/trailer_writer.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using Args = std::vector<std::string>;

struct BrandRun {
  int status;
  std::string out;
  std::string err;
};

BrandRun brand(const Args& args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = cli::runBrand(args);
  std::fflush(stdout);
  std::fflush(stderr);
  BrandRun run{status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return run;
}

class BrandCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program = readFile(probeProgram());
    writeFile(prog(), m_program);
    fs::permissions(prog(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    m_banner = encodeJpeg(40, 12);
    writeFile(m_dir.file("banner.jpg"), m_banner);
  }

  std::string prog() const { return m_dir.file("prog"); }
  fs::perms mode(const std::string& path) const { return fs::status(path).permissions(); }

  TempDir m_dir;
  std::string m_program;
  std::string m_banner;
};

TEST_F(BrandCommandTest, WritesATrailerTheShowCommandAndTheProgramRead) {
  const std::string out = m_dir.file("out");
  const std::string url = "http://example.org/?a=1&b=\"2\"";
  const BrandRun run = brand({prog(), "--title", "Dado Brand", "--link-caption", "Visit", "--url", url,
                         "--banner", m_dir.file("banner.jpg"), "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(prog()), m_program);  // the input stays as it was
  EXPECT_EQ(mode(out), mode(prog()));

  const std::string branded = readFile(out);
  EXPECT_EQ(exemod::trailerFields(exemod::ReadTrailerText(out).text),
            (std::vector<std::string>{"Dado Brand", "Visit", url}));
  EXPECT_EQ(exemod::ScrambleBytes(exemod::extractMarkedBlock(branded, exemod::kBannerTag)), m_banner);

  const BrandRun shown = brand({"--show", out});
  EXPECT_EQ(shown.status, 0);
  EXPECT_EQ(shown.out, "Program: " + out + "\nTitle: Dado Brand\nLink caption: Visit\nLink address: " + url +
                           "\nBanner: " + std::to_string(m_banner.size()) + " bytes, 40 x 12 pixels\n");
}

TEST_F(BrandCommandTest, RebrandingInPlaceReplacesTheOldTrailerAndKeepsTheRunBits) {
  ASSERT_EQ(brand({prog(), "--title", "Old", "--url", "http://old/", "--banner", m_dir.file("banner.jpg")}).status, 0);
  const fs::perms before = mode(prog());
  ASSERT_EQ(brand({prog(), "--title=New"}).status, 0);
  EXPECT_EQ(readFile(prog()), m_program + exemod::trailerRecord({"New"}));
  EXPECT_EQ(mode(prog()), before);
  EXPECT_EQ(brand({"--show", prog()}).out, "Program: " + prog() + "\nTitle: New\nBanner: none\n");

  // Branding with nothing removes the trailer.
  ASSERT_EQ(brand({prog()}).status, 0);
  EXPECT_EQ(readFile(prog()), m_program);
  EXPECT_EQ(brand({"--show", prog()}).out, "Program: " + prog() + "\nText record: none\nBanner: none\n");
}

TEST_F(BrandCommandTest, ShowSaysWhenABannerCannotBeDecoded) {
  writeFile(prog(), m_program + bannerStartMarker() + "garbage" + bannerEndMarker());
  const BrandRun shown = brand({"--show", prog()});
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("Banner: 7 bytes, cannot be decoded (JPEG error #"), std::string::npos)
      << shown.out;
}

TEST_F(BrandCommandTest, RefusalsWriteNothing) {
  writeFile(m_dir.file("text.jpg"), "this is not a picture");
  std::string marked = m_program;
  marked.replace(m_program.size() / 2, 8, bannerEndMarker());
  writeFile(m_dir.file("marked"), marked);
  writeFile(m_dir.file("script"), "#!/bin/sh\n");
  writeFile(m_dir.file("locked-out"), "old");
  fs::permissions(m_dir.file("locked-out"), fs::perms::owner_read);
  const std::string out = m_dir.file("out");

  const struct {
    const char* name;
    Args args;
    const char* message;
  } cases[] = {
      {"line break in the title", {prog(), "--title", "a\nb", "-o", out}, "holds a line break"},
      {"zero byte in the address", {prog(), "--url", "a\0b"s, "-o", out}, "holds a zero byte"},
      {"banner that is no JPEG", {prog(), "--banner", m_dir.file("text.jpg"), "-o", out},
       "The banner is not a JPEG picture"},
      {"missing banner file", {prog(), "--banner", m_dir.file("none.jpg"), "-o", out},
       "Cannot open file"},
      {"marker inside the program", {m_dir.file("marked"), "--title", "t", "-o", out},
       "already holds a banner marker"},
      {"not a program", {m_dir.file("script"), "--title", "t", "-o", out}, "Not an ELF program file"},
      {"missing program", {m_dir.file("none"), "--title", "t", "-o", out}, "Cannot open file"},
      {"read-only output", {prog(), "--title", "t", "-o", m_dir.file("locked-out")}, "Access denied"},
  };
  for (const auto& c : cases) {
    const BrandRun run = brand(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
  EXPECT_EQ(readFile(prog()), m_program);
  EXPECT_EQ(readFile(m_dir.file("locked-out")), "old");

  // In place, a refusal leaves the program as it was.
  EXPECT_EQ(brand({prog(), "--banner", m_dir.file("text.jpg")}).status, 1);
  EXPECT_EQ(readFile(prog()), m_program);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir.path())) ++entries;
  EXPECT_EQ(entries, 6u) << "a temporary file was left behind";
}

TEST_F(BrandCommandTest, UsageErrors) {
  const struct {
    const char* name;
    Args args;
  } cases[] = {
      {"nothing", {}},
      {"option without its value", {prog(), "--title"}},
      {"unknown option", {prog(), "--colour", "red"}},
      {"two programs", {prog(), prog()}},
      {"option given twice", {prog(), "--title", "a", "--title", "b"}},
      {"show with another option", {"--show", prog(), "--title", "x"}},
      {"show without a program", {"--show"}},
  };
  for (const auto& c : cases) {
    const BrandRun run = brand(c.args);
    EXPECT_EQ(run.status, 2) << c.name;
    EXPECT_NE(run.err.find("Usage:"), std::string::npos) << c.name;
  }
  EXPECT_EQ(readFile(prog()), m_program);
}

}  // namespace
}  // namespace exemod_test
