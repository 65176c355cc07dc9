// The hashing of the buffers a join or a stream split writes, on a thread of its
// own, and the joins and stream splits of segments larger than one such buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "../error_of.h"
#include "platform/error.h"
#include "splitset/buffer_hasher.h"
#include "splitset/sha256.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset::BufferHasher;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using testing_support::errorOf;

constexpr std::size_t kBuffer = BufferHasher::kBufferSize;

// How a piece is given to the hasher: the sizes of its reads, each handed over in a
// buffer of its own, or hashed on the calling thread.
struct PieceShape {
  std::vector<std::size_t> reads;
  bool here = false;
};

TEST(BufferHasherTest, DigestsComeBackInOrderOverExactlyTheBytesGiven) {
  const struct {
    const char* name;
    std::vector<PieceShape> pieces;
  } cases[] = {
      {"one full buffer", {{{kBuffer}}}},
      {"a piece over more buffers than there are", {{std::vector<std::size_t>(2 * BufferHasher::kBuffers + 1, kBuffer - 3)}}},
      {"many one-buffer pieces, around the buffers twice", std::vector<PieceShape>(2 * BufferHasher::kBuffers + 3, PieceShape{{1000}})},
      {"empty pieces", {{{}}, {{}, true}, {{5}}, {{}}}},
      {"pieces hashed here between pieces handed over",
       {{{kBuffer, kBuffer, 17}}, {{64, 64}, true}, {{1}}, {{3}, true}, {{kBuffer / 2}}}},
      {"pieces hashed here first", {{{10}, true}, {{20}, true}, {{kBuffer, 30}}}},
  };
  std::uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BufferHasher hasher;
    std::vector<splitset::Digest> expected;
    for (std::size_t p = 0; p < c.pieces.size(); ++p) {
      std::string whole;
      for (const std::size_t size : c.pieces[p].reads) {
        const std::string bytes = patternBytes(size, seed++);
        whole += bytes;
        // The buffer to fill is never one that is still being hashed: filling it
        // at once would change the digest of the bytes handed over before.
        char* buffer = hasher.buffer();
        std::memcpy(buffer, bytes.data(), size);
        if (c.pieces[p].here) {
          hasher.hashHere(buffer, size);
        } else {
          hasher.hash(size);
        }
      }
      hasher.endPiece(static_cast<std::int64_t>(p) + 100);
      expected.push_back(splitset::sha256Of(whole.data(), whole.size()));
    }
    EXPECT_EQ(hasher.pending(), c.pieces.size());
    for (std::size_t p = 0; p < c.pieces.size(); ++p) {
      const BufferHasher::Piece piece = hasher.collect();
      EXPECT_EQ(piece.tag, static_cast<std::int64_t>(p) + 100);
      EXPECT_EQ(piece.digest, expected[p]) << "piece " << p;
      std::int64_t length = 0;
      for (const std::size_t size : c.pieces[p].reads) length += static_cast<std::int64_t>(size);
      EXPECT_EQ(piece.length, length);
    }
    EXPECT_EQ(hasher.pending(), 0u);
  }
}

TEST(BufferHasherTest, MisuseIsRefused) {
  {
    BufferHasher hasher;
    EXPECT_THROW(hasher.collect(), std::logic_error) << "nothing to collect";
  }
  {
    BufferHasher hasher;
    hasher.buffer()[0] = 'a';
    hasher.hash(1);
    EXPECT_THROW(hasher.hashHere("b", 1), std::logic_error) << "a piece partly handed over";
  }
  {
    BufferHasher hasher;
    hasher.hashHere("a", 1);
    EXPECT_THROW(hasher.hash(1), std::logic_error) << "a piece partly hashed here";
  }
}

TEST(BufferHasherTest, AHasherWithWorkLeftStopsWhenDestroyed) {
  BufferHasher hasher;
  for (int i = 0; i < 3; ++i) {
    std::memset(hasher.buffer(), i, kBuffer);
    hasher.hash(kBuffer);
  }
  hasher.endPiece(1);
  // Destroyed here without a collect: it must neither hang nor crash.
}

TEST(BufferHasherTest, TheCallerHashesSmallPiecesAndLargeOnesOnlyWhileTheHasherHasEnoughToDo) {
  BufferHasher hasher;
  EXPECT_TRUE(hasher.hashesHere(0));
  EXPECT_TRUE(hasher.hashesHere(splitset::HashPool::kHashHereSize));
  EXPECT_FALSE(hasher.hashesHere(splitset::HashPool::kHashHereSize + 1)) << "nothing is handed over yet";
  // A piece over every buffer, handed over, then collected: once its digest is in,
  // nothing handed over is left, and large pieces go to the hasher again.
  std::string whole;
  for (std::size_t b = 0; b < 2 * BufferHasher::kBuffers; ++b) {
    const std::string bytes = patternBytes(kBuffer, static_cast<std::uint32_t>(b) + 7);
    whole += bytes;
    std::memcpy(hasher.buffer(), bytes.data(), kBuffer);
    hasher.hash(kBuffer);
  }
  hasher.endPiece(1);
  EXPECT_EQ(hasher.collect().digest, splitset::sha256Of(whole.data(), whole.size()));
  EXPECT_FALSE(hasher.hashesHere(std::int64_t{3} << 20));
  EXPECT_FALSE(hasher.hashesHere(std::numeric_limits<std::int64_t>::max()));
}

// Segments of 2500 KB: each spans several buffers, so a damaged byte can lie in a
// buffer the hasher gets while later ones are written.
constexpr std::int32_t kSegmentKB = 2500;
constexpr std::size_t kSegment = std::size_t{kSegmentKB} * 1024;

class LargeSegmentHashTest : public splitset_test::TempDirTest {
 protected:
  // Splits 3.5 segments' worth of bytes as "f", keeping the bytes in m_bytes.
  void makeSet() {
    m_bytes = patternBytes(3 * kSegment + kSegment / 2, 5);
    writeFile("f", m_bytes);
    RecordingHost host;
    splitset::SplitFile(path("f"), kSegmentKB, host);
    fs::remove(splitset_test::fsPath(path("f")));
  }
  void flipByte(int segment, std::size_t offset) {
    const std::string name = splitset::SegmentFileName("f", segment);
    std::string bytes = readFile(name);
    bytes[offset] ^= 0x20;
    writeFile(name, bytes);
  }
  std::string damaged(int segment) const {
    return splitset::damagedSegmentText(path(splitset::SegmentFileName("f", segment)),
                                        path("f.sha256sums"));
  }

  std::string m_bytes;
};

class StringSink final : public splitset::ByteSink {
 public:
  void write(const void* data, std::size_t count) override {
    bytes.append(static_cast<const char*>(data), count);
  }
  std::string bytes;
};

TEST_F(LargeSegmentHashTest, JoinsCheckEveryByteOfSegmentsLargerThanABuffer) {
  struct Flip {
    int segment;
    std::size_t offset;
  };
  const struct {
    const char* name;
    std::vector<Flip> flips;
    int damagedSegment;  // the one named, 0 for none
  } cases[] = {
      {"an intact set", {}, 0},
      {"a byte in the first buffer of a segment", {{2, 10}}, 2},
      {"a byte in the last buffer of a segment", {{3, kSegment - 1}}, 3},
      {"two damaged segments: the first is named", {{3, 5}, {2, kBuffer + 7}}, 2},
      {"a byte in the short last segment", {{4, kSegment / 2 - 1}}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) fs::remove(splitset_test::fsPath(path(name)));
    makeSet();
    for (const Flip& flip : c.flips) flipByte(flip.segment, flip.offset);

    RecordingHost host;
    const std::string joinError = errorOf([&] { splitset::JoinFile(path("f.fsm"), host); });
    if (c.damagedSegment == 0) {
      EXPECT_EQ(joinError, "");
      EXPECT_TRUE(readFile("f") == m_bytes) << "the joined file is the source";
    } else {
      EXPECT_EQ(joinError, damaged(c.damagedSegment));
      EXPECT_FALSE(exists("f")) << "no joined file is left";
    }

    StringSink sink;
    const std::string streamError =
        errorOf([&] { splitset::JoinToStream(path("f.fsm"), host, sink); });
    if (c.damagedSegment == 0) {
      EXPECT_EQ(streamError, "");
      EXPECT_TRUE(sink.bytes == m_bytes) << "the stream is the source";
    } else {
      const std::size_t wrongFrom = static_cast<std::size_t>(c.damagedSegment - 1) * kSegment;
      EXPECT_EQ(streamError, "The output is wrong from byte " + std::to_string(wrongFrom) +
                                 " on: " + damaged(c.damagedSegment));
      ASSERT_GE(sink.bytes.size(), wrongFrom);
      EXPECT_TRUE(sink.bytes.substr(0, wrongFrom) == m_bytes.substr(0, wrongFrom))
          << "the bytes before it are the joined file's";
    }
  }
}

// Segments too large to be hashed on the calling thread by rule, and small enough
// that the calling thread and the hasher share them: which thread hashes which
// segment depends on how fast each goes, and a damaged byte in any of them must be
// found, the first damaged segment named.
class SharedHashingTest : public splitset_test::TempDirTest {
 protected:
  static constexpr std::int32_t kSegmentKB = 300;
  static constexpr std::int32_t kSegments = 24;
  static constexpr std::size_t kSegment = std::size_t{kSegmentKB} * 1024;
};

TEST_F(SharedHashingTest, ADamagedSegmentIsNamedWhicheverThreadHashedIt) {
  const std::string bytes = patternBytes(kSegments * kSegment - 11, 9);
  writeFile("f", bytes);
  {
    RecordingHost host;
    splitset::SplitFile(path("f"), kSegmentKB, host);
  }
  fs::remove(splitset_test::fsPath(path("f")));
  const auto segmentName = [](int n) { return splitset::SegmentFileName("f", n); };
  for (int damaged = 1; damaged <= kSegments; ++damaged) {
    SCOPED_TRACE(damaged);
    // The damaged segment, and for every other one a later one too, which must not
    // be the one named.
    std::vector<int> flipped{damaged};
    if (damaged % 2 == 0 && damaged + 3 <= kSegments) flipped.push_back(damaged + 3);
    std::map<int, std::string> intact;
    for (const int n : flipped) {
      std::string segment = readFile(segmentName(n));
      intact[n] = segment;
      segment[(static_cast<std::size_t>(n) * 7919) % segment.size()] ^= 0x01;
      writeFile(segmentName(n), segment);
    }
    const std::string expected = splitset::damagedSegmentText(path(segmentName(damaged)), path("f.sha256sums"));

    RecordingHost host;
    EXPECT_EQ(errorOf([&] { splitset::JoinFile(path("f.fsm"), host); }), expected);
    EXPECT_FALSE(exists("f"));
    StringSink sink;
    const std::size_t wrongFrom = static_cast<std::size_t>(damaged - 1) * kSegment;
    EXPECT_EQ(errorOf([&] { splitset::JoinToStream(path("f.fsm"), host, sink); }),
              "The output is wrong from byte " + std::to_string(wrongFrom) + " on: " + expected);
    for (const auto& [n, segment] : intact) writeFile(segmentName(n), segment);
  }
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { splitset::JoinFile(path("f.fsm"), host); }), "");
  EXPECT_TRUE(readFile("f") == bytes) << "the restored set joins into the source";
}

TEST_F(LargeSegmentHashTest, AStreamSplitOfLargeSegmentsListsWhatASplitOfTheFileLists) {
  // Pieces as a pipe delivers them, and pieces that straddle the buffers' and the
  // segments' ends.
  for (const std::size_t chunk : {std::size_t{65536}, std::size_t{1000003}, kSegment + 1}) {
    SCOPED_TRACE(chunk);
    for (const std::string& name : listing()) fs::remove_all(splitset_test::fsPath(path(name)));
    makeSet();
    const std::map<std::string, std::string> expected = contentsOf(".");
    fs::create_directory(splitset_test::fsPath(path("pipe")));

    class ChunkSource final : public splitset::ByteSource {
     public:
      ChunkSource(const std::string& bytes, std::size_t chunk) : m_bytes(bytes), m_chunk(chunk) {}
      std::size_t readSome(void* buffer, std::size_t count) override {
        const std::size_t n = std::min({count, m_chunk, m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, n);
        m_at += n;
        return n;
      }

     private:
      const std::string& m_bytes;
      std::size_t m_chunk;
      std::size_t m_at = 0;
    } input(m_bytes, chunk);
    RecordingHost host;
    splitset::SplitStream(input, "f", kSegmentKB, host,
                          splitset::SplitOptions{.checksums = true, .directory = path("pipe"), .checkFreeSpace = true});
    const std::map<std::string, std::string> made = contentsOf("pipe");
    EXPECT_EQ(made.size(), expected.size());
    for (const auto& [name, bytes] : expected) {
      const auto there = made.find(name);
      ASSERT_NE(there, made.end()) << name;
      EXPECT_TRUE(there->second == bytes) << name << " differs";
    }
  }
}

}  // namespace
