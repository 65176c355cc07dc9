// Joins written to a stream (a pipe, standard output): checked segment by segment as
// the bytes go out.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "../error_of.h"
#include "platform/error.h"
#include "platform/path.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using testing_support::errorOf;

constexpr std::int64_t kSegment = 1024;  // a split with --size-kb 1

// Collects what the join hands it; beforeWrite, when set, runs before each write.
class StringSink final : public splitset::ByteSink {
 public:
  // The hook runs before the append, so a hook that throws leaves bytes without the block of that
  // call.
  void write(const void* data, std::size_t count) override {
    if (beforeWrite) beforeWrite();
    bytes.append(static_cast<const char*>(data), count);
  }
  std::string bytes;
  std::function<void()> beforeWrite;
};

class StreamJoinTest : public splitset_test::TempDirTest {
 protected:
  // Splits bytes as "movie.avi" into segments of 1 KB.
  void splitBytes(const std::string& bytes) {
    // The source exists only for the split and is removed at the end, so a movie.avi found later
    // can only come from a join.
    writeFile("movie.avi", bytes);
    RecordingHost host;
    splitset::SplitFile(path("movie.avi"), 1, host);
    fs::remove(splitset_test::fsPath(path("movie.avi")));
  }
  std::string segment(int n) const { return path(splitset::SegmentFileName("movie.avi", n)); }
};

TEST_F(StreamJoinTest, StreamsTheJoinedFileWithEverySegmentChecked) {
  // Sizes on both sides of a segment's limit. 5 * 1024 + 7 = 5127 bytes fill five segments and
  // leave 7 bytes for a sixth; an empty file has a main file and no segment.
  const struct {
    const char* name;
    std::int64_t size;
    std::int32_t segments;
  } cases[] = {
      {"empty", 0, 0},          {"one byte", 1, 1},
      {"S-1", kSegment - 1, 1}, {"S", kSegment, 1},
      {"S+1", kSegment + 1, 2}, {"several segments", 5 * kSegment + 7, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = patternBytes(static_cast<std::size_t>(c.size), 7);
    splitBytes(bytes);
    RecordingHost host;
    StringSink sink;
    const splitset::JoinResult result = splitset::JoinToStream(path("movie.avi.fsm"), host, sink);
    EXPECT_EQ(sink.bytes, bytes);
    EXPECT_EQ(result.segmentCount, c.segments);
    EXPECT_EQ(result.bytes, c.size);
    EXPECT_TRUE(result.verified);
    EXPECT_FALSE(exists("movie.avi")) << "no file is written";
  }
}

TEST_F(StreamJoinTest, ADamagedSegmentStopsTheStreamNamingItAndWhereTheOutputGoesWrong) {
  const std::string bytes = patternBytes(3 * kSegment + 10, 3);
  splitBytes(bytes);
  // Segments count from 1, so the second holds bytes 1024 to 2047. Flipping one bit of its byte
  // 500 keeps the size as it was, which leaves the content as the only sign of the damage.
  std::string damaged = bytes.substr(kSegment, kSegment);
  damaged[500] ^= 1;
  writeFile(splitset::SegmentFileName("movie.avi", 2), damaged);

  RecordingHost host;
  StringSink sink;
  std::int64_t offset = -1;
  try {
    splitset::JoinToStream(path("movie.avi.fsm"), host, sink);
    ADD_FAILURE() << "the damaged segment went through";
  } catch (const splitset::StreamedSegmentError& error) {
    offset = error.offset();
    // The text and the offset name the start of the damaged segment, 1024, not the changed byte at
    // 1024 + 500 = 1524.
    EXPECT_EQ(std::string(error.what()),
              "The output is wrong from byte 1024 on: " +
                  splitset::damagedSegmentText(segment(2), path("movie.avi.sha256sums")));
  }
  EXPECT_EQ(offset, kSegment);
  EXPECT_EQ(sink.bytes.substr(0, kSegment), bytes.substr(0, kSegment)) << "the bytes before it went out";
  // An upper bound only: part or all of segment 2 may go out before its fault shows, but no byte
  // of segment 3.
  EXPECT_LE(sink.bytes.size(), static_cast<std::size_t>(2 * kSegment)) << "nothing after it";

  // Without the check the same set streams as it is.
  StringSink unchecked;
  const splitset::JoinResult result = splitset::JoinToStream(path("movie.avi.fsm"), host, unchecked, false);
  EXPECT_FALSE(result.verified);
  // 1024 good bytes, 1024 with the flipped bit, then the last 1034: the full 3082 bytes.
  EXPECT_EQ(unchecked.bytes, bytes.substr(0, kSegment) + damaged + bytes.substr(2 * kSegment));
}

TEST_F(StreamJoinTest, AMissingSegmentStopsTheStream) {
  const std::string bytes = patternBytes(3 * kSegment, 5);
  splitBytes(bytes);

  // Missing from the start: refused before anything goes out.
  fs::rename(splitset_test::fsPath(segment(3)), splitset_test::fsPath(path("away")));
  RecordingHost host;
  StringSink before;
  EXPECT_NE(errorOf([&] { splitset::JoinToStream(path("movie.avi.fsm"), host, before); }), "");
  EXPECT_EQ(before.bytes, "");
  fs::rename(splitset_test::fsPath(path("away")), splitset_test::fsPath(segment(3)));

  // Gone while the stream runs: the error names it and its offset.
  StringSink during;
  // Runs before every write. After the first one the file is gone, and fs::remove then returns
  // false without throwing, so later calls do nothing.
  during.beforeWrite = [&] { fs::remove(splitset_test::fsPath(segment(3))); };
  const std::string text = errorOf([&] { splitset::JoinToStream(path("movie.avi.fsm"), host, during); });
  // rfind from position 0 matches only at the start of the text. Segment 3 begins at 2 * 1024 =
  // 2048.
  EXPECT_EQ(text.rfind("The output is wrong from byte 2048 on: ", 0), 0u) << text;
  EXPECT_NE(text.find(segment(3)), std::string::npos) << text;
  EXPECT_EQ(during.bytes, bytes.substr(0, 2 * kSegment));
}

TEST_F(StreamJoinTest, WhatTheSinkRaisesEndsTheJoinUntouched) {
  splitBytes(patternBytes(2 * kSegment, 9));
  RecordingHost host;
  StringSink sink;
  // Thrown from inside write. The exact comparison below also rules out a prefix such as the one a
  // segment error carries.
  sink.beforeWrite = [] { throw platform::Error("Cannot write the pipe"); };
  EXPECT_EQ(errorOf([&] { splitset::JoinToStream(path("movie.avi.fsm"), host, sink); }),
            "Cannot write the pipe");
}

}  // namespace

// A stop cannot take back what went into the stream: it says how many bytes did.
TEST_F(StreamJoinTest, AStopTellsHowManyBytesWentOut) {
  const std::string bytes = patternBytes(3 * kSegment + 10, 5);
  splitBytes(bytes);
  StringSink sink;
  class StopAfterASegment final : public RecordingHost {
   public:
    explicit StopAfterASegment(const StringSink& sink) : m_sink(sink) {}
    bool stopRequested() const override { return m_sink.bytes.size() >= kSegment; }

   private:
    // A reference, so that stopRequested sees the sink grow; the sink has to outlive the host,
    // which its earlier declaration ensures.
    const StringSink& m_sink;
  } host(sink);
  try {
    splitset::JoinToStream(path("movie.avi.fsm"), host, sink);
    FAIL() << "the join was not stopped";
  } catch (const splitset::Interrupted& stopped) {
    EXPECT_EQ(stopped.operation(), splitset::Operation::Join);
    EXPECT_GE(sink.bytes.size(), static_cast<std::size_t>(kSegment));
    // The stop has to fall at byte 1024 or later and before the end at 3082. Where exactly depends
    // on how the join cuts its writes, so only the range is checked.
    EXPECT_LT(sink.bytes.size(), bytes.size());
    EXPECT_EQ(stopped.streamedBytes(), static_cast<std::int64_t>(sink.bytes.size()));
    EXPECT_EQ(sink.bytes, bytes.substr(0, sink.bytes.size()));
  }
}
