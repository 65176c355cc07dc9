// dezevira-cli brand: writing, replacing and showing trailers, and refusing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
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

// What one run of the command left behind: its exit status and the text of both output streams, so
// that a test can check all three together.
struct BrandRun {
  int status;
  std::string out;
  std::string err;
};

// Calls the command inside the test process, with both streams captured. A refusal comes back as a
// status and a text, so a case can go on to look at the files.
BrandRun brand(const Args& args) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int status = cli::runBrand(args);
  // Text still waiting in the stdio buffers has to reach the captures before they are read in the
  // next step.
  std::fflush(stdout);
  std::fflush(stderr);
  BrandRun run{status, ::testing::internal::GetCapturedStdout(), ::testing::internal::GetCapturedStderr()};
  return run;
}

// Googletest builds a new fixture object for each test, so each one starts with its own directory,
// an unbranded program and a banner, whatever another test did to its files.
class BrandCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The original bytes stay in memory as the measure for "unchanged" and as the front part of
    // the expected branded files.
    m_program = readFile(probeProgram());
    writeFile(prog(), m_program);
    // Mode 0750 differs from what a newly created file usually gets, so a run that forgot to carry
    // the mode over would show up in the comparisons.
    fs::permissions(prog(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    // The size chosen here is the one --show has to report, "40 x 12 pixels".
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
  // The address holds a question mark, an ampersand, equals signs and quotes, which must come back
  // byte for byte from the record and from --show.
  const std::string url = "http://example.org/?a=1&b=\"2\"";
  const BrandRun run = brand({prog(), "--title", "Dado Brand", "--link-caption", "Visit", "--url", url,
                         "--banner", m_dir.file("banner.jpg"), "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(readFile(prog()), m_program);  // the input stays as it was
  EXPECT_EQ(mode(out), mode(prog()));

  const std::string branded = readFile(out);
  EXPECT_EQ(exemod::trailerFields(exemod::ReadTrailerText(out).text),
            (std::vector<std::string>{"Dado Brand", "Visit", url}));
  // ScrambleBytes undoes itself: applied to the stored block it gives back the picture, and other
  // tests here use the same call to build such a block.
  EXPECT_EQ(exemod::ScrambleBytes(exemod::findMarkedBlock(branded, exemod::kBannerTag)), m_banner);

  const BrandRun shown = brand({"--show", out});
  EXPECT_EQ(shown.status, 0);
  // The byte count is that of the picture file given to --banner.
  EXPECT_EQ(shown.out, "Program: " + out + "\nTitle: Dado Brand\nLink caption: Visit\nLink address: " + url +
                           "\nBanner: " + std::to_string(m_banner.size()) + " bytes, 40 x 12 pixels\n");
}

TEST_F(BrandCommandTest, RebrandingInPlaceReplacesTheOldTrailerAndKeepsTheRunBits) {
  ASSERT_EQ(brand({prog(), "--title", "Old", "--url", "http://old/", "--banner", m_dir.file("banner.jpg")}).status, 0);
  const fs::perms before = mode(prog());
  // This also covers the form with the value joined to the option by an equals sign.
  ASSERT_EQ(brand({prog(), "--title=New"}).status, 0);
  // Comparing the whole file shows that nothing is merged: the old address and banner are gone
  // although the new call names neither.
  EXPECT_EQ(readFile(prog()), m_program + exemod::trailerRecord({"New"}));
  EXPECT_EQ(mode(prog()), before);
  EXPECT_EQ(brand({"--show", prog()}).out, "Program: " + prog() + "\nTitle: New\nBanner: none\n");

  // Branding with nothing removes the trailer.
  ASSERT_EQ(brand({prog()}).status, 0);
  EXPECT_EQ(readFile(prog()), m_program);
  EXPECT_EQ(brand({"--show", prog()}).out, "Program: " + prog() + "\nText record: none\nBanner: none\n");
}

TEST_F(BrandCommandTest, ShowSaysWhenABannerCannotBeDecoded) {
  // The seven bytes between the markers are put there directly, since the command itself refuses a
  // banner that is no JPEG.
  writeFile(prog(), m_program + bannerStartMarker() + "garbage" + bannerEndMarker());
  const BrandRun shown = brand({"--show", prog()});
  // A banner that cannot be decoded is something to report, not a failure of --show, so the status
  // stays 0.
  EXPECT_EQ(shown.status, 0);
  EXPECT_NE(shown.out.find("Banner: 7 bytes, cannot be decoded (JPEG error #"), std::string::npos)
      << shown.out;
}

TEST_F(BrandCommandTest, RefusalsWriteNothing) {
  writeFile(m_dir.file("text.jpg"), "this is not a picture");
  std::string marked = m_program;
  // The marker lands in the middle of the program's own bytes, not in a trailer after its end, so
  // replacing an old trailer could not remove it.
  marked.replace(m_program.size() / 2, 8, bannerEndMarker());
  writeFile(m_dir.file("marked"), marked);
  writeFile(m_dir.file("script"), "#!/bin/sh\n");
  writeFile(m_dir.file("locked-out"), "old");
  // The old content lets the end of the test tell a refused write from one that went through.
  fs::permissions(m_dir.file("locked-out"), fs::perms::owner_read);
  const std::string out = m_dir.file("out");

  // Each message is a part of the expected error text. The s suffix on the address with a zero
  // byte keeps the "b" behind it; a plain literal would end at the zero. The JPEG message names
  // 0x74 0x68 because text.jpg begins with "th".
  const struct {
    const char* name;
    Args args;
    const char* message;
  } cases[] = {
      {"line break in the title", {prog(), "--title", "a\nb", "-o", out}, "holds the control byte \\x0a"},
      {"zero byte in the address", {prog(), "--url", "a\0b"s, "-o", out}, "holds the control byte \\x00"},
      {"escape in the caption", {prog(), "--link-caption", "\x1b]52;c;cHduZWQ=\x07", "-o", out},
       "The link caption holds the control byte \\x1b"},
      {"address beginning with -", {prog(), "--url=-oProxyCommand=x", "-o", out},
       "The link address begins with \"-\""},
      {"banner from a JPEG file with its text", {prog(), "--banner", m_dir.file("text.jpg"), "-o", out},
       "(JPEG error #53: Not a JPEG file: starts with 0x74 0x68)"},
      {"banner that is no JPEG", {prog(), "--banner", m_dir.file("text.jpg"), "-o", out},
       "The banner is not a JPEG picture"},
      {"missing banner file", {prog(), "--banner", m_dir.file("none.jpg"), "-o", out},
       "Cannot open file"},
      {"marker inside the program", {m_dir.file("marked"), "--title", "t", "-o", out},
       "already holds a banner marker"},
      {"not a program", {m_dir.file("script"), "--title", "t", "-o", out},
       "Not a program file (neither ELF nor PE)"},
      {"missing program", {m_dir.file("none"), "--title", "t", "-o", out}, "Cannot open file"},
      {"read-only output", {prog(), "--title", "t", "-o", m_dir.file("locked-out")}, "Access denied"},
  };
  for (const auto& c : cases) {
    const BrandRun run = brand(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
    // No case may create the shared output name, so each one also starts without it.
    EXPECT_FALSE(fs::exists(out)) << c.name;
  }
  EXPECT_EQ(readFile(prog()), m_program);
  EXPECT_EQ(readFile(m_dir.file("locked-out")), "old");

  // In place, a refusal leaves the program as it was.
  EXPECT_EQ(brand({prog(), "--banner", m_dir.file("text.jpg")}).status, 1);
  EXPECT_EQ(readFile(prog()), m_program);
  // The six are prog, banner.jpg, text.jpg, marked, script and locked-out; a seventh entry would
  // be something a refused run left in the directory.
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_dir.path())) ++entries;
  EXPECT_EQ(entries, 6u) << "a temporary file was left behind";
}

// Data after the program that is not a trailer of ours (a self-extracting
// archive's payload, an installer's data) is refused, naming the file and the
// count, and written nothing; --drop-other-data drops it on purpose; --show
// tells of it. Our own trailer is still replaced.
TEST_F(BrandCommandTest, RefusesOtherDataAfterTheProgramUnlessToldToDropIt) {
  std::string payload(100000, '\0');
  // The pattern is the same on each run. The product alone would repeat every 256 bytes; adding i
  // / 251 shifts it as i grows.
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>((i * 7919 + i / 251) & 0xFF);
  // A complete trailer built by hand: the scrambled banner between its markers, then the text
  // record.
  const std::string trailer = bannerStartMarker() + exemod::ScrambleBytes(m_banner) + bannerEndMarker() +
                              exemod::trailerRecord({"Old", "Caption"});
  const struct {
    const char* name;
    std::string after;
    // Selects the expected outcome: true means the bytes are replaced without a word, false means
    // they are reported and refused.
    bool ours;
  } cases[] = {
      {"an archive's payload", payload, false},
      {"our trailer, then an installer's data", trailer + "installer data", false},
      {"a single byte", "\n", false},
      {"our own trailer", trailer, true},
  };
  // The wanted result is the same for each case, whether an old trailer was replaced or other data
  // dropped.
  const std::string mine = m_program + exemod::trailerRecord({"Mine"});
  const std::string out = m_dir.file("out");
  for (const auto& c : cases) {
    // The count covers everything after the program. For the trailer followed by "installer data"
    // it is the trailer's size plus 14, not 14 alone: with foreign bytes behind it, the trailer is
    // not counted as ours either.
    const std::string count = std::to_string(c.after.size());
    const std::string otherLine = count + (c.after.size() == 1 ? " byte" : " bytes") + " of other data after the program\n";
    writeFile(prog(), m_program + c.after);

    const BrandRun shown = brand({"--show", prog()});
    EXPECT_EQ(shown.status, 0) << c.name;
    if (c.ours) {
      EXPECT_EQ(shown.out.find("other data"), std::string::npos) << c.name << ": " << shown.out;
    } else {
      // The remark must be the last line of the output; the newline in front makes sure the count
      // starts its line.
      EXPECT_TRUE(shown.out.ends_with("\n" + otherLine)) << c.name << ": " << shown.out;
    }

    // The run to another file has to come first, because the one in place may rewrite the program
    // and the other would then no longer see this case's bytes.
    const BrandRun toOut = brand({prog(), "--title", "Mine", "-o", out});
    const BrandRun inPlace = brand({prog(), "--title", "Mine"});
    if (c.ours) {
      EXPECT_EQ(toOut.status, 0) << c.name << ": " << toOut.err;
      EXPECT_EQ(readFile(out), mine) << c.name;
      EXPECT_EQ(inPlace.status, 0) << c.name << ": " << inPlace.err;
      EXPECT_EQ(readFile(prog()), mine) << c.name;
      // A refusal case expects this name to be absent, so it must not stay behind from a case that
      // succeeded.
      fs::remove(out);
      continue;
    }
    // The refusal names the input program even when -o points elsewhere, and the verb and pronoun
    // phrase follow the count: "1 byte follows", "14 bytes follow".
    const std::string refusal = "dezevira-cli brand: " + prog() + ": " + count +
                                (c.after.size() == 1 ? " byte follows the program and is" : " bytes follow the program and are") +
                                " not a Dezevira trailer; nothing was written (--drop-other-data removes them)\n";
    for (const BrandRun& run : {toOut, inPlace}) {
      EXPECT_EQ(run.status, 1) << c.name;
      EXPECT_EQ(run.err, refusal) << c.name;
      EXPECT_EQ(run.out, "") << c.name;
    }
    EXPECT_FALSE(fs::exists(out)) << c.name;
    EXPECT_EQ(readFile(prog()), m_program + c.after) << c.name;

    // The program still holds the case's bytes here, as the check above made sure, so the option
    // is the only thing that changes the outcome.
    const BrandRun dropped = brand({prog(), "--title", "Mine", "--drop-other-data"});
    EXPECT_EQ(dropped.status, 0) << c.name << ": " << dropped.err;
    EXPECT_EQ(readFile(prog()), mine) << c.name;
    // The loss is told first, then the write with the size of the new file.
    EXPECT_EQ(dropped.out, "Dropped " + otherLine + "Wrote " + prog() + " (" + std::to_string(mine.size()) + " bytes)\n")
        << c.name;
  }

  // Without other data the option changes nothing.
  writeFile(prog(), m_program);
  // There must be no "Dropped 0 bytes" line when nothing follows the program.
  const BrandRun plain = brand({prog(), "--title", "Mine", "--drop-other-data"});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.out, "Wrote " + prog() + " (" + std::to_string(mine.size()) + " bytes)\n");
  EXPECT_EQ(readFile(prog()), mine);

  // A file that is no program: what follows it cannot be told.
  writeFile(m_dir.file("script"), "#!/bin/sh\n");
  EXPECT_NE(brand({"--show", m_dir.file("script")}).out.find(
                "Other data: cannot be told (Not a program file (neither ELF nor PE))\n"),
            std::string::npos);
}

// The output must be nothing or a regular file, and so must the input: brand
// replaces a name with a new regular file, which would turn a device or a FIFO
// into one, and replace a link instead of branding what it points to.
TEST_F(BrandCommandTest, RefusesWhatIsNoRegularFile) {
  // The target has content of its own, so a write that followed the link would be noticed.
  const std::string target = m_dir.file("target");
  writeFile(target, "target bytes");
  fs::create_symlink(target, m_dir.file("link"));
  fs::create_symlink(m_dir.file("nowhere"), m_dir.file("dangling"));
  fs::create_symlink(prog(), m_dir.file("program-link"));
  fs::create_directory(m_dir.file("dir"));
  // A plain blocking open of a FIFO waits until the other end is opened too. No one opens it here,
  // so a run that tried this would hang instead of giving its message.
  ASSERT_EQ(::mkfifo(m_dir.file("fifo").c_str(), 0600), 0);
  const bool root = ::geteuid() == 0;
  // A device node like /dev/null (1, 3); only root may make one.
  if (root) {
    ASSERT_EQ(::mknod(m_dir.file("fakenull").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  }

  // Output problems are worded "Cannot create file", input problems "Cannot open file". The
  // refusal of a link also names what it points to, even when that does not exist.
  const struct {
    const char* name;
    Args args;
    std::string message;
    // The row for the device stays in the table for an ordinary user, but its node exists only
    // when the test runs as root, so the loop has to pass it over.
    bool needsRoot;
  } cases[] = {
      {"output a character device", {prog(), "--title", "X", "-o", m_dir.file("fakenull")},
       "Cannot create file \"" + m_dir.file("fakenull") + "\". It is a character device, not a regular file",
       true},
      {"output a FIFO", {prog(), "--title", "X", "-o", m_dir.file("fifo")},
       "Cannot create file \"" + m_dir.file("fifo") + "\". It is a FIFO, not a regular file", false},
      {"output a link", {prog(), "--title", "X", "-o", m_dir.file("link")},
       "Cannot create file \"" + m_dir.file("link") + "\". It is a symbolic link to \"" + target +
           "\"; name that file instead",
       false},
      {"output a dangling link", {prog(), "--title", "X", "-o", m_dir.file("dangling")},
       "It is a symbolic link to \"" + m_dir.file("nowhere") + "\"", false},
      {"output a directory", {prog(), "--title", "X", "-o", m_dir.file("dir")},
       "Cannot create file \"" + m_dir.file("dir") + "\". It is a directory, not a regular file", false},
      {"program a link, in place", {m_dir.file("program-link"), "--title", "X"},
       "Cannot open file \"" + m_dir.file("program-link") + "\". It is a symbolic link to \"" + prog() +
           "\"; name that file instead",
       false},
      {"program a link, to elsewhere", {m_dir.file("program-link"), "--title", "X", "-o", m_dir.file("out")},
       "It is a symbolic link to \"" + prog() + "\"", false},
      {"program a FIFO", {m_dir.file("fifo"), "--title", "X", "-o", m_dir.file("out")},
       "Cannot open file \"" + m_dir.file("fifo") + "\". It is a FIFO, not a regular file", false},
      {"--show of a missing program", {"--show", m_dir.file("missing")},
       "Cannot open file \"" + m_dir.file("missing") + "\". No such file or directory", false},
      {"--show of a directory", {"--show", m_dir.file("dir")},
       "Cannot open file \"" + m_dir.file("dir") + "\". Is a directory", false},
      {"--show of a FIFO", {"--show", m_dir.file("fifo")},
       "Cannot open file \"" + m_dir.file("fifo") + "\". Not a regular file", false},
  };
  for (const auto& c : cases) {
    if (c.needsRoot && !root) continue;  // mknod needs root; the FIFO covers the same path
    const BrandRun run = brand(c.args);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
  }
  // symlink_status looks at the name itself; status would follow the link and report the type of
  // its target.
  EXPECT_EQ(fs::symlink_status(m_dir.file("link")).type(), fs::file_type::symlink);
  EXPECT_EQ(readFile(target), "target bytes");
  EXPECT_EQ(fs::symlink_status(m_dir.file("dangling")).type(), fs::file_type::symlink);
  // Writing through the dangling link would have created this file.
  EXPECT_FALSE(fs::exists(m_dir.file("nowhere")));
  EXPECT_EQ(fs::symlink_status(m_dir.file("fifo")).type(), fs::file_type::fifo);
  if (root) {
    EXPECT_EQ(fs::symlink_status(m_dir.file("fakenull")).type(), fs::file_type::character);
  }
  // Two of the cases name this output with a link or a FIFO as the program, and neither may
  // produce it.
  EXPECT_FALSE(fs::exists(m_dir.file("out")));
  EXPECT_EQ(readFile(prog()), m_program);

  // Named directly, the link's target is branded.
  writeFile(target, m_program);
  ASSERT_EQ(brand({target, "--title", "X"}).status, 0);
  // Reading through the link finds the new trailer: branding replaced the file under the target's
  // name, and the link refers to that name.
  EXPECT_EQ(exemod::trailerFields(exemod::ReadTrailerText(m_dir.file("link")).text),
            std::vector<std::string>{"X"});
}

// A picture that repeats its scans, or is too large to decode, is refused at
// once, not after minutes of decoding.
TEST_F(BrandCommandTest, RefusesAHostileBannerAtOnce) {
  // The second picture has both faults, 3000 scans and too many pixels, yet the message is about
  // its size, so that check must come before the one on scans.
  const struct {
    const char* name;
    std::string picture;
    const char* message;
  } cases[] = {
      {"AC scan sent 20000 times", repeatedScanJpeg(1024, 1024, 20000), "JPEG picture with more than 100 scans"},
      {"2048 x 2048 pixels, scan sent 3000 times", repeatedScanJpeg(2048, 2048, 3000),
       "JPEG picture too large (2048 x 2048 pixels"},
  };
  for (const auto& c : cases) {
    writeFile(m_dir.file("hostile.jpg"), c.picture);
    // steady_clock does not jump when the system time is set, so only real delay counts against
    // the limit of one second, which covers the whole run.
    const auto start = std::chrono::steady_clock::now();
    const BrandRun run = brand({prog(), "--banner", m_dir.file("hostile.jpg"), "-o", m_dir.file("out")});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.name;
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;

    // --show on a program that carries it anyway stops as quickly.
    writeFile(m_dir.file("carrier"),
              m_program + bannerStartMarker() + exemod::ScrambleBytes(c.picture) + bannerEndMarker());
    const auto showStart = std::chrono::steady_clock::now();
    const BrandRun shown = brand({"--show", m_dir.file("carrier")});
    EXPECT_LT(std::chrono::steady_clock::now() - showStart, std::chrono::seconds(1)) << c.name;
    // Only the banner line tells of the problem; the same picture that makes branding fail with
    // status 1 leaves --show at 0.
    EXPECT_EQ(shown.status, 0) << c.name;
    EXPECT_NE(shown.out.find(std::string("cannot be decoded (") + c.message), std::string::npos)
        << c.name << ": " << shown.out;
  }
  EXPECT_FALSE(fs::exists(m_dir.file("out")));
}

// Another's program may carry any bytes in its texts: --show prints control
// bytes as escapes, so that looking at it cannot drive the terminal.
TEST_F(BrandCommandTest, ShowPrintsControlBytesAsEscapes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::vector<unsigned char> controls;
  // This gives the 31 values from 0x01 to 0x1F; DEL, 0x7F, is added after the loop as the one
  // control byte above them in ASCII.
  for (unsigned byte = 1; byte < 0x20; ++byte) controls.push_back(static_cast<unsigned char>(byte));
  controls.push_back(0x7F);
  for (const unsigned char byte : controls) {
    // Lone CR and LF end a line of the record and come back as CR LF.
    const bool lineEnd = byte == '\r' || byte == '\n';
    // The high and low halves of the byte pick the two digits: 0x1B gives 1 and 11, hence \x1b.
    const std::string escape = std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xF];
    const std::string title = "a" + std::string(1, static_cast<char>(byte)) + "b";
    // The record is made directly because the command refuses control bytes in its options. The
    // caption and address carry whole escape sequences, which must show up as text as well.
    const std::string record = exemod::trailerRecord({title, "\x1b]0;pwned\x07", "\x1b]52;c;cHduZWQ=\x07"});
    // For CR and LF the expected output has a further line that counts the entire record as other
    // data; for the remaining bytes the record is a trailer of ours and no such line appears.
    writeFile(prog(), m_program + record);
    const BrandRun shown = brand({"--show", prog()});
    ASSERT_EQ(shown.status, 0) << escape;
    // No writer of ours puts a line break inside a field: such a record is
    // other data, though the window reads it.
    EXPECT_EQ(shown.out, "Program: " + prog() + "\nTitle: a" + (lineEnd ? "\\x0d\\x0a" : escape) +
                             "b\nLink caption: \\x1b]0;pwned\\x07\nLink address: \\x1b]52;c;cHduZWQ=\\x07"
                             "\nBanner: none\n" +
                             (lineEnd ? std::to_string(record.size()) + " bytes of other data after the program\n" : ""))
        << escape;
  }
  // The C1 controls in UTF-8: U+009B is a control sequence introducer to a terminal.
  const struct {
    // Some literals are split because a hex escape takes in all the hex digits that follow:
    // written in one piece, \x9B2 would be a single escape. U+00A0, C2 A0, lies just past the C1
    // range and stays, as does a lone C2 at the end.
    std::string title;
    // Both bytes of a C1 control are escaped, the lead byte C2 included.
    std::string shown;
  } c1[] = {
      {"a\xC2\x9B" "2Jb", "a\\xc2\\x9b2Jb"},
      {"a\xC2\x80" "b", "a\\xc2\\x80b"},
      {"caf\xC3\xA9 \xC2\xA0!", "caf\xC3\xA9 \xC2\xA0!"},  // printable characters stay
      {"end\xC2", "end\xC2"},
  };
  for (const auto& c : c1) {
    writeFile(prog(), m_program + exemod::trailerRecord({c.title}));
    const BrandRun shown = brand({"--show", prog()});
    ASSERT_EQ(shown.status, 0) << c.shown;
    EXPECT_NE(shown.out.find("Title: " + c.shown + "\n"), std::string::npos) << shown.out;
  }
  // So are the names in an error message.
  const BrandRun missing = brand({"--show", m_dir.file("a\x1b]0;pwned\x07" "b")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("a\\x1b]0;pwned\\x07b"), std::string::npos) << missing.err;
  // Finding the escaped name is not enough: the raw byte must not appear anywhere else in the
  // message either.
  EXPECT_EQ(missing.err.find('\x1b'), std::string::npos) << missing.err;
}

TEST_F(BrandCommandTest, UsageErrors) {
  // These mistakes lie in the arguments themselves and give status 2, where a refused file or
  // value gives 1.
  const struct {
    const char* name;
    Args args;
  } cases[] = {
      {"nothing", {}},
      {"option without its value", {prog(), "--title"}},
      {"unknown option", {prog(), "--colour", "red"}},
      {"two programs", {prog(), prog()}},
      {"option given twice", {prog(), "--title", "a", "--title", "b"}},
      {"-o and --output", {prog(), "--title", "a", "-o", "x", "--output", "y"}},
      {"show with another option", {"--show", prog(), "--title", "x"}},
      {"show with --drop-other-data", {"--show", prog(), "--drop-other-data"}},
      {"show without a program", {"--show"}},
  };
  for (const auto& c : cases) {
    const BrandRun run = brand(c.args);
    EXPECT_EQ(run.status, 2) << c.name;
    // One line naming the problem, one pointing to brand's help.
    const std::string tryHelp = "\nTry 'dezevira-cli brand --help' for more information.\n";
    // rfind with position 0 can match only at the very start, so this is a test for the prefix.
    EXPECT_EQ(run.err.rfind("dezevira-cli brand: ", 0), 0U) << c.name << ": " << run.err;
    // tryHelp begins with a line break. If the first break in the text is that one, the message
    // before it is a single line.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - tryHelp.size()) << c.name << ": " << run.err;
    EXPECT_TRUE(run.err.ends_with(tryHelp)) << c.name << ": " << run.err;
    EXPECT_EQ(run.out, "") << c.name;
  }
  // Help that was asked for goes to standard output with status 0, unlike the hint after a
  // mistake.
  for (const char* help : {"--help", "-h"}) {
    const BrandRun run = brand({help});
    EXPECT_EQ(run.status, 0) << help;
    EXPECT_NE(run.out.find("dezevira-cli brand --show PROGRAM"), std::string::npos) << help;
  }
  // Several cases name the program without a usable option; none of them may have branded it in
  // place.
  EXPECT_EQ(readFile(prog()), m_program);
}

}  // namespace
}  // namespace exemod_test
