// Splits of a stream (a pipe, standard input) into the set of a named file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

#include "../error_of.h"
#include "platform/error.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using testing_support::errorOf;

// Hands out bytes at most chunk at a time, as a pipe does; raises once failAt bytes
// went out, when that is set.
class StringSource final : public splitset::ByteSource {
 public:
  StringSource(std::string bytes, std::size_t chunk) : m_bytes(std::move(bytes)), m_chunk(chunk) {}
  // Returns 0 once everything went out, which marks the end of the stream; a chunk of 0 would look
  // like that end at once.
  std::size_t readSome(void* buffer, std::size_t count) override {
    // Checked before the copy, so one read may run past failAt and the next one fails. With chunk
    // 512 and failAt 3000, full reads reach 2560, then 3072, and the seventh raises.
    if (failAt >= 0 && m_at >= static_cast<std::size_t>(failAt)) {
      throw platform::Error("Cannot read standard input. Input/output error");
    }
    // m_at grows only by n, which never exceeds what is left, so the subtraction cannot wrap.
    const std::size_t n = std::min({count, m_chunk, m_bytes.size() - m_at});
    std::memcpy(buffer, m_bytes.data() + m_at, n);
    m_at += n;
    return n;
  }
  std::int64_t failAt = -1;

 private:
  std::string m_bytes;
  std::size_t m_chunk;
  std::size_t m_at = 0;
};

class StreamSplitTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    // Comes first because path() builds on the directory that the base class makes.
    TempDirTest::SetUp();
    fs::create_directory(splitset_test::fsPath(path("file")));
    fs::create_directory(splitset_test::fsPath(path("pipe")));
  }
};

TEST_F(StreamSplitTest, MakesTheSetThatASplitOfTheFileMakes) {
  constexpr std::size_t kS = 1024;
  // Most chunks do not divide 1024, so the reads do not line up with the segments: in reads of 7,
  // 146 of them reach byte 1022, two short of the limit.
  const struct {
    const char* name;
    std::size_t size;
    std::size_t chunk;
    bool checksums;
  } cases[] = {
      {"empty", 0, 100, true},          {"one byte", 1, 100, true},
      {"S-1", kS - 1, 100, true},       {"S", kS, kS, true},
      {"S+1", kS + 1, 7, true},         {"several segments", 6 * kS + 3, 1000, true},
      {"several, no list", 3 * kS, 333, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"file", "pipe"}) {
      // Without this, files of the case before could stay in the comparison, such as its checksum
      // list when the last case asks for none.
      fs::remove_all(splitset_test::fsPath(path(folder)));
      fs::create_directory(splitset_test::fsPath(path(folder)));
    }
    const std::string bytes = patternBytes(c.size, 11);
    writeFile("file/movie.avi", bytes);
    RecordingHost host;
    // With an empty directory the set lands beside the source, which is why the source is taken
    // out of the expected files below.
    const splitset::SplitOptions options{.checksums = c.checksums, .directory = {}, .checkFreeSpace = true};
    splitset::SplitFile(path("file/movie.avi"), 1, host, options);
    std::map<std::string, std::string> expected = contentsOf("file");
    expected.erase("movie.avi");

    StringSource input(bytes, c.chunk);
    const splitset::SplitResult result = splitset::SplitStream(
        input, "movie.avi", 1, host,
        splitset::SplitOptions{.checksums = c.checksums, .directory = path("pipe"), .checkFreeSpace = true});
    EXPECT_EQ(contentsOf("pipe"), expected);
    EXPECT_EQ(result.mainFilePath, path("pipe/movie.avi.fsm"));
    EXPECT_EQ(result.bytes, static_cast<std::int64_t>(c.size));
  }
}

TEST_F(StreamSplitTest, AReadErrorRemovesEverythingWritten) {
  // An earlier set of the name, of more segments, goes too once the split began.
  writeFile("pipe/movie.avi.fsm", splitset::mainFileText("movie.avi", 9));
  // 5000 bytes make five segments at most, so the old segments 6 to 9 vanish only if the earlier
  // set is removed along with the new files.
  for (int n = 1; n <= 9; ++n) writeFile("pipe/" + splitset::SegmentFileName("movie.avi", n), "old");
  StringSource input(patternBytes(5000), 512);
  input.failAt = 3000;
  RecordingHost host;
  const std::string text = errorOf([&] {
    splitset::SplitStream(input, "movie.avi", 1, host,
                          splitset::SplitOptions{.checksums = true, .directory = path("pipe"), .checkFreeSpace = true});
  });
  // The source's own text comes first, unchanged, and the loss of the earlier set is added to it.
  EXPECT_EQ(text, "Cannot read standard input. Input/output error, and the earlier set of that name was removed too");
  EXPECT_TRUE(listing(path("pipe")).empty());
}

TEST_F(StreamSplitTest, AStopRemovesEverythingWritten) {
  // Stops at each safe point in turn: the first falls before anything is read, the
  // later ones between reads, after segments were written.
  for (int askedBefore = 0; askedBefore < 12; ++askedBefore) {
    SCOPED_TRACE(askedBefore);
    StringSource input(patternBytes(5000), 700);
    // The host answers no askedBefore times and then yes, so 0 stops at the first question. The
    // split has to ask at least twelve times for the last round, 11, to be stopped.
    splitset_test::StoppingHost host(askedBefore);
    bool stopped = false;
    try {
      splitset::SplitStream(input, "movie.avi", 1, host,
                            splitset::SplitOptions{.checksums = true, .directory = path("pipe"), .checkFreeSpace = true});
    } catch (const splitset::Interrupted&) {
      stopped = true;
    }
    EXPECT_TRUE(stopped);
    EXPECT_TRUE(listing(path("pipe")).empty());
  }
}

TEST_F(StreamSplitTest, ANameWithAFolderIsRefusedBeforeAnythingIsRead) {
  for (const std::string& name : {std::string("pipe/movie.avi"), std::string()}) {
    SCOPED_TRACE(name);
    StringSource input("abc", 10);
    input.failAt = 0;  // a read would say so
    RecordingHost host;
    const std::string text = errorOf([&] { splitset::SplitStream(input, name, 1, host); });
    // The text a read would raise lacks these words, so the match also shows that the refusal came
    // before the first read.
    EXPECT_NE(text.find("without a folder"), std::string::npos) << text;
  }
  EXPECT_TRUE(listing(path("pipe")).empty());
}

}  // namespace
