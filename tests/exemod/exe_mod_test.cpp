// Own-image access: the program image, marked blocks, scrambling, streams,
// writing byte strings, waiting and the system facts.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "exemod/exe_mod.h"
#include "exemod/startup.h"
#include "platform/error.h"
#include "tests/exemod/process_harness.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// The counter is an int because a byte could not reach 256 and end the loop. The byte at position
// i has the value i.
std::string allByteValues() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

// Leaves the module as the program finds it.
class ExeModTest : public ::testing::Test {
 protected:
  // All three settings belong to the module and outlive a test. The tick source and message
  // handler capture local variables of the tests by reference, so leaving them set would let a
  // later wait use variables that are gone.
  void TearDown() override {
    exemod::setProgramFile("");
    exemod::setTickSource({});
    exemod::setMessageHandler({});
  }
};

// --- Marked blocks ----------------------------------------------------------

TEST(MarkedBlock, MarkersAreTheTagInUpperCaseBetweenTheirPieces) {
  EXPECT_EQ(exemod::startMarker("JPG2"), bannerStartMarker());
  EXPECT_EQ(exemod::endMarker("JPG2"), bannerEndMarker());
  EXPECT_EQ(exemod::startMarker("jpg2"), bannerStartMarker());
  // Only a to z change: bytes from 0x80 up (and 0xB6) stay as they are.
  EXPECT_EQ(exemod::startMarker("a\xe4z"), opaque("SO!#A\xe4Z\xb6"));
}

// Each image is searched in three ways that must agree: whole, by a scanner fed in pieces, and by
// a scanner told of zero bytes instead of being given them. An empty expected block stands both
// for no block and for one with nothing between its markers.
TEST(MarkedBlock, SearchTable) {
  const std::string s = bannerStartMarker();
  const std::string e = bannerEndMarker();
  // The s suffix keeps the zeros. The 0xB6 is also the last byte of a start marker and must not
  // disturb the search when it occurs inside a block.
  const std::string binary = "\0\x80\xff\0\xb6\x01"s;
  const struct {
    const char* name;
    std::string image;
    const char* tag;
    std::string block;
  } cases[] = {
      {"present", "head" + s + "body" + e + "tail", "JPG2", "body"},
      {"absent", "nothing marked here", "JPG2", ""},
      {"empty image", "", "JPG2", ""},
      {"start without end", "head" + s + "body", "JPG2", ""},
      {"end before start", "head" + e + "x" + s + "body" + e, "JPG2", ""},
      {"end right after start", "head" + s + e + "tail", "JPG2", ""},
      {"zero and high bytes", "head" + s + binary + e, "JPG2", binary},
      {"lower-case tag", "head" + s + "body" + e, "jpg2", "body"},
      {"first block wins", s + "one" + e + s + "two" + e, "JPG2", "one"},
      {"start marker without its last byte", s.substr(0, s.size() - 1) + "body" + e, "JPG2", ""},
      {"other tag", "head" + s + "body" + e, "JPG3", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(exemod::findMarkedBlock(c.image, c.tag), c.block) << c.name;
    // Fed piece by piece, markers cut at every place, the scanner finds the same.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{8},
                                    std::size_t{9}, std::size_t{16}, c.image.size() + 1}) {
      // The pieces of 8 and 9 bytes are as long as the end and start markers. The last size takes
      // the image in one go, and its extra 1 keeps the step above zero for the empty image.
      exemod::MarkedBlockScanner scanner(c.tag);
      for (std::size_t at = 0; at < c.image.size(); at += piece) {
        // A false result means that the scanner needs no more input, so the rest of the image is
        // left out.
        if (!scanner.feed(std::string_view(c.image).substr(at, piece))) break;
      }
      // The span counts from the first byte fed, across all pieces, so it can be cut straight from
      // the image. Without a block its size must be 0 and its offset within the image, as substr
      // throws beyond the end.
      const exemod::MarkedBlockScanner::Span span = scanner.block();
      const std::string found =
          c.image.substr(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.size));
      EXPECT_EQ(found, c.block) << c.name << ", pieces of " << piece;
    }
    // Zero bytes skipped as a hole of a sparse file is.
    exemod::MarkedBlockScanner scanner(c.tag);
    for (const char byte : c.image) {
      if (byte == '\0') {
        // Skipped zeros still count as positions and as content. In the case with zero bytes, a
        // scanner that dropped them would report a block of 4 bytes instead of 6.
        scanner.skipZeros(1);
      } else if (!scanner.feed(std::string_view(&byte, 1))) {
        break;
      }
    }
    const exemod::MarkedBlockScanner::Span span = scanner.block();
    EXPECT_EQ(c.image.substr(static_cast<std::size_t>(span.offset), static_cast<std::size_t>(span.size)),
              c.block)
        << c.name << ", zeros skipped";
  }
}

TEST_F(ExeModTest, ExtractMarkedBlockReadsTheProgramFileWithoutHoldingIt) {
  TempDir dir;
  // Nine bytes in all, two of them at the edges of the block where a zero or a high byte is easily
  // lost. The limits of 64 and 8 below lie on either side of this length.
  const std::string block = "\0picture\xff"s;
  // Beyond one piece of the reader, so that the markers are found in later ones.
  const std::string code(600 * 1024, 'c');
  writeFile(dir.file("prog"), code + bannerStartMarker() + block + bannerEndMarker() + code);
  exemod::setProgramFile(dir.file("prog"));
  EXPECT_EQ(exemod::ExtractMarkedBlock("JPG2", 64), block);
  // Extracting from the file must not load the image as a side effect.
  EXPECT_TRUE(exemod::ExeImage().empty());

  // A block longer than the limit is refused, not read.
  try {
    exemod::ExtractMarkedBlock("JPG2", 8);
    ADD_FAILURE() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read the JPG2 block of file \"" + dir.file("prog") +
                                             "\". It holds 9 bytes, more than 8");
  }

  // A loaded image is searched in memory, with the same limit.
  exemod::LoadExeImage();
  // The block is no longer in the file, so finding it again proves that the search ran on the
  // image in memory.
  writeFile(dir.file("prog"), "changed on disk");
  EXPECT_EQ(exemod::ExtractMarkedBlock("JPG2", 64), block);
  EXPECT_THROW(exemod::ExtractMarkedBlock("JPG2", 8), platform::Error);

  // Setting another program file must also drop the loaded image; otherwise the block would still
  // be found in memory and nothing would be raised.
  exemod::setProgramFile(dir.file("missing"));
  EXPECT_THROW(exemod::ExtractMarkedBlock("JPG2", 64), platform::Error);
}

// --- The program image -------------------------------------------------------

TEST_F(ExeModTest, LoadExeImageReadsTheWholeFileByteForByte) {
  TempDir dir;
  // Holding each byte value twice, the image would change under any text-mode translation, such as
  // of line ends, or be cut short at a zero byte.
  const std::string image = allByteValues() + allByteValues();
  writeFile(dir.file("prog"), image);
  exemod::setProgramFile(dir.file("prog"));
  exemod::LoadExeImage();
  EXPECT_EQ(exemod::ExeImage(), image);

  // It reads again even when the image is loaded.
  writeFile(dir.file("prog"), "new");
  exemod::LoadExeImage();
  EXPECT_EQ(exemod::ExeImage(), "new");
}

TEST_F(ExeModTest, LoadExeImageOfAMissingFileRaisesWithItsName) {
  TempDir dir;
  // Naming a missing file raises nothing yet. This call stands outside the try block, so the error
  // has to come from loading.
  exemod::setProgramFile(dir.file("gone"));
  try {
    exemod::LoadExeImage();
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + dir.file("gone") + "\". No such file or directory");
  }
}

// --- Scrambling ---------------------------------------------------

TEST(Scramble, IsItsOwnInverseAndKeepsTheLength) {
  // The inputs include the empty string, a lone zero byte and a long run of one value; none may
  // change the length.
  static const std::string cases[] = {"", "a", "\0"s, allByteValues(), std::string(100000, '\xb6')};
  for (const auto& data : cases) {
    const std::string once = exemod::ScrambleBytes(data);
    EXPECT_EQ(once.size(), data.size());
    EXPECT_EQ(exemod::ScrambleBytes(once), data);
  }
  // Every byte is changed by the same key.
  const std::string scrambled = exemod::ScrambleBytes(allByteValues());
  // The result at position i must be i XOR the key. Both sides are compared as unsigned char,
  // because a plain char may be signed and would turn values from 0x80 up negative.
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(static_cast<unsigned char>(scrambled[static_cast<std::size_t>(i)]),
              static_cast<unsigned char>(i ^ exemod::scrambleKey()));
  }
}

// --- Waiting ----------------------------------------------------------------

TEST_F(ExeModTest, WaitWithMessagesCountsTicksAcrossTheWrap) {
  // In the plain case time moves by 3 per round, so 0, 3, 6 and 9 ms have passed before the rounds
  // and 10, 7, 4 and 1 remain; after the fourth, 12 ms have passed and the wait ends. The wrap
  // cases expect such steps although the counter restarts at 0: from 0xFFFFFFF8, the end tick
  // would be 2, which is below the start, so only the unsigned difference gives the time passed.
  static const struct {
    const char* name;
    std::uint32_t startTick;
    std::uint32_t ms;
    std::uint32_t tickPerMessageRound;
    std::vector<std::uint32_t> expectedMaxWaits;  // what each round was allowed to block
  } cases[] = {
      {"plain", 1000, 10, 3, {10, 7, 4, 1}},
      {"wrap during the wait", 0xFFFFFFF8u, 10, 3, {10, 7, 4, 1}},
      {"wrap to exactly 0", 0xFFFFFFF6u, 10, 5, {10, 5}},
      {"one round is enough", 5, 10, 1000, {10}},
      {"zero returns at once", 5, 0, 1, {}},
  };
  for (const auto& c : cases) {
    std::uint32_t now = c.startTick;
    std::vector<std::uint32_t> maxWaits;
    // Time stands still except when the handler below moves it, so the rounds are exact and need
    // no real waiting.
    exemod::setTickSource([&] { return now; });
    exemod::setMessageHandler([&](std::uint32_t maxWaitMs) {
      maxWaits.push_back(maxWaitMs);
      now += c.tickPerMessageRound;
    });
    exemod::WaitWithMessages(c.ms);
    EXPECT_EQ(maxWaits, c.expectedMaxWaits) << c.name;
    // The subtraction is done in 32 bits, so it stays right across the wrap.
    EXPECT_GE(static_cast<std::uint32_t>(now - c.startTick), c.ms) << c.name;
  }
}

TEST_F(ExeModTest, WaitWithMessagesTakesAtLeastTheTimeOnTheRealTickCounter) {
  int rounds = 0;
  exemod::setMessageHandler([&](std::uint32_t maxWaitMs) {
    ++rounds;
    // Sleeping at most 3 ms of the time allowed forces a wait of 30 ms into several rounds. A
    // sleep may last longer than asked, so the test requires only two.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min<std::uint32_t>(maxWaitMs, 3)));
  });
  // The counter counts whole milliseconds, so it is the measure (a clock of finer
  // grain may see up to one millisecond less).
  const std::uint32_t before = exemod::tickCount();
  exemod::WaitWithMessages(30);
  EXPECT_GE(static_cast<std::uint32_t>(exemod::tickCount() - before), 30u);
  EXPECT_GE(rounds, 2);

  // Without a message handler it sleeps instead.
  exemod::setMessageHandler({});
  const std::uint32_t again = exemod::tickCount();
  exemod::WaitWithMessages(20);
  EXPECT_GE(static_cast<std::uint32_t>(exemod::tickCount() - again), 20u);
}

// --- System facts -------------------------------------------------------------

#ifdef _WIN32
TEST(SystemFacts, ImageHeaderByteReadsTheLoadedMzHeader) {
  EXPECT_EQ(exemod::ImageHeaderByte(1), 'M');
  EXPECT_EQ(exemod::ImageHeaderByte(2), 'Z');
  EXPECT_EQ(exemod::ImageHeaderByte(0), 0);
  EXPECT_EQ(exemod::ImageHeaderByte(-5), 0);
  EXPECT_EQ(exemod::ImageHeaderByte(1 << 30), 0);
}

// The root of the drive that holds the Windows directory.
TEST(SystemFacts, RelocationRootIsTheWindowsDrive) {
  const char* windows = std::getenv("SystemRoot");
  ASSERT_NE(windows, nullptr);
  EXPECT_EQ(exemod::RelocationRoot(), std::string(windows).substr(0, 2));
}
#else
// Positions count from 1. Zero, negative positions and those far beyond the header give 0 instead
// of reading there.
TEST(SystemFacts, ImageHeaderByteReadsTheLoadedElfHeader) {
  EXPECT_EQ(exemod::ImageHeaderByte(1), 0x7F);
  EXPECT_EQ(exemod::ImageHeaderByte(2), 'E');
  EXPECT_EQ(exemod::ImageHeaderByte(3), 'L');
  EXPECT_EQ(exemod::ImageHeaderByte(4), 'F');
  EXPECT_EQ(exemod::ImageHeaderByte(0), 0);
  EXPECT_EQ(exemod::ImageHeaderByte(-5), 0);
  EXPECT_EQ(exemod::ImageHeaderByte(100000), 0);
}

// An empty variable counts as not set, and one slash at the end is dropped. With "/" as home this
// gives "/.local/share" and not a path with two slashes.
TEST(SystemFacts, RelocationRootFollowsTheDataDirectoryRules) {
  const char* savedData = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied before the loop changes the environment, since the pointers from getenv may then no
  // longer be valid.
  const std::string keepData = savedData ? savedData : "";
  const std::string keepHome = savedHome ? savedHome : "";
  static const struct {
    const char* name;
    const char* dataHome;
    const char* home;
    const char* root;
  } cases[] = {
      {"data home", "/data/share/", "/home/ann", "/data/share"},
      {"relative data home is ignored", "share", "/home/ann", "/home/ann/.local/share"},
      {"home only", "", "/home/ann/", "/home/ann/.local/share"},
      {"home is the root", "", "/", "/.local/share"},
      {"nothing usable", "", "", ""},
  };
  for (const auto& c : cases) {
    setEnvironmentVariable("XDG_DATA_HOME", c.dataHome);
    setEnvironmentVariable("HOME", c.home);
    EXPECT_EQ(exemod::RelocationRoot(), c.root) << c.name;
  }
  // The environment belongs to the whole process, so later tests would otherwise see the values of
  // the last case.
  setEnvironmentVariable("XDG_DATA_HOME", keepData);
  setEnvironmentVariable("HOME", keepHome);
}
#endif

}  // namespace
}  // namespace exemod_test
