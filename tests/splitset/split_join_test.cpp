#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "../error_of.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <chrono>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/path.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset::JoinFile;
using splitset::MainFileName;
using splitset::SegmentFileName;
using splitset::SplitFile;
using splitset::Refusal;
using splitset::RefusedError;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using splitset_test::runJoin;
using splitset_test::runSplit;
using splitset_test::segmentsTold;
using splitset_test::StoppingHost;

using testing_support::errorOf;

// The RefusedError that f raises, or nothing when it raises none; any other error
// leaves it.
template <typename F>
std::optional<RefusedError> refusalOf(F&& f) {
  try {
    f();
  } catch (const RefusedError& refused) {
    return refused;
  }
  return std::nullopt;
}

class SplitSetTest : public splitset_test::TempDirTest {
 protected:
  // Writes a set for `name` by hand: the main file and one segment per entry.
  void writeSet(const std::string& name, const std::vector<std::string>& segments) {
    writeFile(name + ".fsm", splitset::mainFileText(platform::fileNamePart(name),
                                                    static_cast<std::int32_t>(segments.size())));
    for (std::size_t i = 0; i < segments.size(); ++i) {
      writeFile(SegmentFileName(name, static_cast<std::int32_t>(i + 1)), segments[i]);
    }
  }
};

// --- names --------------------------------------------------------------------

TEST(SplitSetNames, AppendToTheWholePath) {
  struct Case {
    std::string path;
    std::int32_t n;
    std::string main;
    std::string segment;
  } const cases[] = {
      {"movie.avi", 1, "movie.avi.fsm", "movie.avi.1.fss"},
      {"/data/movie.avi", 9, "/data/movie.avi.fsm", "/data/movie.avi.9.fss"},
      {"/data/movie.avi", 10, "/data/movie.avi.fsm", "/data/movie.avi.10.fss"},
      {"noext", 2147483647, "noext.fsm", "noext.2147483647.fss"},
      {" spaced name ", 3, " spaced name .fsm", " spaced name .3.fss"},
      {"C:\\odd\\but legal", 1, "C:\\odd\\but legal.fsm", "C:\\odd\\but legal.1.fss"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MainFileName(c.path), c.main) << c.path;
    EXPECT_EQ(SegmentFileName(c.path, c.n), c.segment) << c.path;
  }
}

// --- round trips ----------------------------------------------------------------

struct RoundTrip {
  const char* name;
  std::int32_t kb;
  std::int64_t size;
};

constexpr std::int64_t kBig = 200 * 1024;  // S for 200 KB: not a multiple of the hashing piece

const RoundTrip kRoundTrips[] = {
    {"empty", 1, 0},
    {"one byte", 1, 1},
    {"S-1", 1, 1023},
    {"S", 1, 1024},
    {"S+1", 1, 1025},
    {"2S", 1, 2048},
    {"2S+1", 1, 2049},
    {"more than 9 segments", 1, 11 * 1024 + 5},
    {"large S, a source smaller than S", 200, 1000},
    {"large S, S-1", 200, kBig - 1},
    {"large S, S", 200, kBig},
    {"large S, S+1", 200, kBig + 1},
    {"large S, 2S+1", 200, 2 * kBig + 1},
    // Segments of many hashing pieces: each is read back while the next is appended.
    {"the worked example's 1400 KB segments", 1400, 3'000'000},
    {"eight segments of 1 MB and a byte", 1024, 8 * 1024 * 1024 + 1},
};

TEST_F(SplitSetTest, RoundTripsAtTheBoundaries) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("src") + std::to_string(c.kb) + "-" + std::to_string(c.size);
    const std::string source = patternBytes(static_cast<std::size_t>(c.size), static_cast<std::uint32_t>(c.size));
    writeFile(name, source);

    const std::int64_t s = std::int64_t{c.kb} * 1024;
    const std::int64_t count = (c.size + s - 1) / s;
    RecordingHost splitHost;
    const splitset::SplitResult split = SplitFile(path(name), c.kb, splitHost);
    EXPECT_EQ(split.mainFilePath, path(name + ".fsm"));
    EXPECT_EQ(split.segmentCount, count);
    EXPECT_EQ(split.bytes, c.size);
    EXPECT_TRUE(split.checksumList);

    EXPECT_EQ(readFile(name + ".fsm"), splitset::mainFileText(name, static_cast<std::int32_t>(count)));
    for (std::int64_t n = 1; n <= count; ++n) {
      const std::string segment = readFile(SegmentFileName(name, static_cast<std::int32_t>(n)));
      EXPECT_EQ(segment, source.substr(static_cast<std::size_t>((n - 1) * s), static_cast<std::size_t>(s)))
          << "segment " << n;
    }
    EXPECT_FALSE(exists(SegmentFileName(name, static_cast<std::int32_t>(count + 1))));

    fs::remove(path(name));
    RecordingHost joinHost;
    const splitset::JoinResult join = JoinFile(path(name + ".fsm"), joinHost);
    EXPECT_EQ(join.outputPath, path(name));
    EXPECT_EQ(join.segmentCount, count);
    EXPECT_EQ(join.bytes, c.size);
    EXPECT_TRUE(join.verified);
    EXPECT_EQ(readFile(name), source);
  }
}

TEST_F(SplitSetTest, WorkedExample) {
  writeFile("movie.avi", patternBytes(3'000'000));
  RecordingHost host;
  const splitset::SplitResult result = SplitFile(path("movie.avi"), 1400, host);
  EXPECT_EQ(result.segmentCount, 3);
  EXPECT_EQ(result.bytes, 3'000'000);
  EXPECT_EQ(fs::file_size(path("movie.avi.1.fss")), 1'433'600u);
  EXPECT_EQ(fs::file_size(path("movie.avi.2.fss")), 1'433'600u);
  EXPECT_EQ(fs::file_size(path("movie.avi.3.fss")), 132'800u);
  EXPECT_EQ(readFile("movie.avi.fsm"),
            "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nmovie.avi\r\n3\r\n");
  EXPECT_EQ(listing(), (std::set<std::string>{"movie.avi", "movie.avi.fsm", "movie.avi.sha256sums",
                                               "movie.avi.1.fss", "movie.avi.2.fss", "movie.avi.3.fss"}));
  EXPECT_EQ(host.segments, (std::vector<std::string>{"segment 1: 1433600 bytes, 1433600 of 3000000",
                                                      "segment 2: 1433600 bytes, 2867200 of 3000000",
                                                      "segment 3: 132800 bytes, 3000000 of 3000000"}));
}

// A split tells each segment once it is written: its size, and the bytes written so
// far out of the source's size; and every byte count on the way.
TEST_F(SplitSetTest, SplitTellsEachSegmentAndTheBytesWritten) {
  std::vector<std::int64_t> hundredBytes;
  for (std::int64_t n = 1; n <= 100; ++n) hundredBytes.push_back(n * 1024);
  struct Case {
    const char* name;
    std::int64_t size;
    std::vector<std::string> segments;
    std::vector<std::int64_t> bytes;
  } const cases[] = {
      {"three equal segments", 3 * 1024,
       {"segment 1: 1024 bytes, 1024 of 3072", "segment 2: 1024 bytes, 2048 of 3072",
        "segment 3: 1024 bytes, 3072 of 3072"},
       {1024, 2048, 3072}},
      {"a short last segment", 2 * 1024 + 1,
       {"segment 1: 1024 bytes, 1024 of 2049", "segment 2: 1024 bytes, 2048 of 2049",
        "segment 3: 1 bytes, 2049 of 2049"},
       {1024, 2048, 2049}},
      {"one byte", 1, {"segment 1: 1 bytes, 1 of 1"}, {1}},
      {"empty", 0, {}, {}},
      {"one hundred equal segments", 100 * 1024, segmentsTold(std::vector<std::int64_t>(100, 1024)),
       hundredBytes},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", patternBytes(static_cast<std::size_t>(c.size)));
    RecordingHost split;
    runSplit(path("f"), 1, split);
    EXPECT_EQ(split.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Split});
    EXPECT_TRUE(split.cleared);
    EXPECT_EQ(split.segments, c.segments);
    EXPECT_EQ(split.bytes, c.bytes);
  }
}

// A join tells each segment once it is appended, with the bytes appended so far out
// of the sum of the segments' sizes: they grow with every segment and reach the whole
// with the last byte and not before, however many segments there are.
TEST_F(SplitSetTest, JoinTellsEachSegmentAndTheBytesAppended) {
  struct Case {
    const char* name;
    std::size_t size;
    std::int32_t sizeKB;
  } const cases[] = {
      {"150 equal segments", 150 * 1024, 1},
      {"150 segments, the last of one byte", 149 * 1024 + 1, 1},
      {"three segments", 3 * 2048, 2},
      {"one byte", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", patternBytes(c.size));
    RecordingHost split;
    SplitFile(path("f"), c.sizeKB, split);
    const std::int64_t segment = std::int64_t{c.sizeKB} * 1024;
    const auto size = static_cast<std::int64_t>(c.size);
    std::vector<std::int64_t> sizes;
    std::vector<std::int64_t> bytes;
    for (std::int64_t done = 0; done < size;) {
      sizes.push_back(std::min(segment, size - done));
      done += sizes.back();
      bytes.push_back(done);
    }
    RecordingHost join;
    runJoin(path("f.fsm"), join);
    EXPECT_EQ(join.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(join.segments, segmentsTold(sizes));
    EXPECT_EQ(join.bytes, bytes);
  }
}

TEST_F(SplitSetTest, AStoppedSplitRemovesItsSegmentsAndWritesNoMainFile) {
  const struct {
    const char* name;
    std::size_t size;
    std::int32_t sizeKB;
    int askedBefore;
    std::vector<std::string> segments;  // those told complete before the stop
  } cases[] = {
      {"before the first segment", 5 * 1024, 1, 0, {}},
      {"after three of five segments", 5 * 1024, 1, 3,
       {"segment 1: 1024 bytes, 1024 of 5120", "segment 2: 1024 bytes, 2048 of 5120",
        "segment 3: 1024 bytes, 3072 of 5120"}},
      // A 20 MiB segment is copied in steps; the stop comes inside it.
      {"inside a large segment", 20 << 20, 30 * 1024, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier set of the same name goes whole, the segments this run never
    // reached too: without its main file nothing could join them.
    writeFile("f", patternBytes(7 * 1024, 9));
    RecordingHost earlier;
    SplitFile(path("f"), 1, earlier);
    writeFile("f", patternBytes(c.size));
    StoppingHost host(c.askedBefore);
    EXPECT_THROW(SplitFile(path("f"), c.sizeKB, host), splitset::Interrupted);
    EXPECT_EQ(listing(), std::set<std::string>{"f"});
    EXPECT_EQ(host.segments, c.segments);
    for (const std::string& name : listing()) fs::remove(path(name));
  }
}

TEST_F(SplitSetTest, AStoppedSplitSaysWhatStopped) {
  const struct {
    const char* name;
    bool earlierSet;
    splitset::Interrupted::EarlierSet earlierFate;
  } cases[] = {
      {"no earlier set", false, splitset::Interrupted::EarlierSet::Untouched},
      {"over an earlier set", true, splitset::Interrupted::EarlierSet::Removed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) fs::remove(path(name));
    if (c.earlierSet) {
      writeFile("f", patternBytes(5 * 1024, 7));
      RecordingHost earlier;
      SplitFile(path("f"), 1, earlier);
    }
    writeFile("f", patternBytes(3 * 1024));
    StoppingHost host(1);
    try {
      SplitFile(path("f"), 1, host);
      ADD_FAILURE() << "not interrupted";
    } catch (const splitset::Interrupted& e) {
      EXPECT_EQ(e.operation(), splitset::Operation::Split);
      EXPECT_EQ(e.fullPath(), path("f"));
      EXPECT_EQ(e.kind(), platform::ErrorKind::Interrupted);
      EXPECT_EQ(e.earlierSet(), c.earlierFate);
    }
    EXPECT_EQ(host.lastDone, 1024);
    EXPECT_EQ(host.lastTotal, 3 * 1024);
    EXPECT_EQ(listing(), std::set<std::string>{"f"});
  }
}

TEST_F(SplitSetTest, AStoppedJoinLeavesTheEarlierFileAndNoTemporary) {
  const struct {
    const char* name;
    bool earlierFile;
    int askedBefore;  // -1: as often as a whole join asks, less one
    std::size_t fewestTold, mostTold;  // segments told appended before the stop
  } cases[] = {
      {"no earlier file, while reading the list", false, 0, 0, 0},
      {"no earlier file, while appending", false, 60, 1, 149},
      {"an earlier file, while appending", true, 60, 1, 149},
      {"an earlier file, at the last safe point", true, -1, 150, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", patternBytes(150 * 1024));
    RecordingHost split;
    SplitFile(path("f"), 1, split);
    int askedBefore = c.askedBefore;
    if (askedBefore < 0) {
      StoppingHost whole(std::numeric_limits<int>::max());
      JoinFile(path("f.fsm"), whole);
      askedBefore = whole.asked - 1;
    }
    if (c.earlierFile) {
      writeFile("f", "the earlier file");
    } else {
      fs::remove(path("f"));
    }
    const std::set<std::string> before = listing();
    StoppingHost host(askedBefore);
    try {
      JoinFile(path("f.fsm"), host);
      ADD_FAILURE() << "not interrupted";
    } catch (const splitset::Interrupted& e) {
      EXPECT_EQ(e.operation(), splitset::Operation::Join);
      EXPECT_EQ(e.path(), path("f.fsm"));
      EXPECT_EQ(e.fullPath(), path("f.fsm"));
      EXPECT_EQ(e.earlierSet(), splitset::Interrupted::EarlierSet::Untouched);
    }
    EXPECT_EQ(listing(), before);
    if (c.earlierFile) {
      EXPECT_EQ(readFile("f"), "the earlier file");
    }
    EXPECT_GE(host.segments.size(), c.fewestTold);
    EXPECT_LE(host.segments.size(), c.mostTold);
    for (const std::string& name : listing()) fs::remove(path(name));
  }
}

// --- splitting: what it replaces, refuses and keeps ------------------------------

TEST_F(SplitSetTest, ReplacesAnEarlierSetWhole) {
  // The earlier set is made by hand: its main file's text, then which segment
  // numbers are there. The new split of 2 KB and 10 bytes writes segments 1 to 2.
  const struct {
    const char* name;
    std::string mainFile;  // "" for none
    std::vector<int> segments;
    std::vector<int> kept;  // numbers left after the new split
  } cases[] = {
      {"a larger set", splitset::mainFileText("f", 5), {1, 2, 3, 4, 5}, {}},
      {"the counted ones even past a gap", splitset::mainFileText("f", 6), {1, 2, 3, 5, 6}, {}},
      {"the consecutive ones past the count", splitset::mainFileText("f", 3), {1, 2, 3, 4, 5, 7}, {7}},
      {"no main file: the consecutive ones", "", {1, 2, 3, 4, 6}, {6}},
      {"a main file of another name counts nothing", splitset::mainFileText("g", 5), {1, 2, 3, 5}, {5}},
      {"a corrupted main file counts nothing", "not a main file", {1, 2, 3, 4, 6}, {6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) fs::remove(path(name));
    if (!c.mainFile.empty()) writeFile("f.fsm", c.mainFile);
    for (const int n : c.segments) writeFile(SegmentFileName("f", n), "old segment");
    writeFile("f", patternBytes(2 * 1024 + 10, 2));
    RecordingHost second;
    EXPECT_EQ(SplitFile(path("f"), 2, second).segmentCount, 2);
    std::set<std::string> expected{"f", "f.fsm", "f.sha256sums", "f.1.fss", "f.2.fss"};
    for (const int n : c.kept) expected.insert(SegmentFileName("f", n));
    EXPECT_EQ(listing(), expected);
    EXPECT_EQ(readFile("f.fsm"), splitset::mainFileText("f", 2));
    EXPECT_EQ(readFile("f.2.fss"), patternBytes(2 * 1024 + 10, 2).substr(2048));
  }
}

// What a split would replace is told before it starts (the window asks about it).
TEST_F(SplitSetTest, FindsTheEarlierSet) {
  const struct {
    const char* name;
    std::string mainFile;
    std::vector<int> segments;
    bool present;
    std::int32_t count;
  } cases[] = {
      {"nothing", "", {}, false, 0},
      {"a whole set", splitset::mainFileText("f", 3), {1, 2, 3}, true, 3},
      {"a main file counting missing segments", splitset::mainFileText("f", 4), {1}, true, 4},
      {"segments without a main file", "", {1, 2, 4}, true, 2},
      {"a main file alone, counting none", splitset::mainFileText("f", 0), {}, true, 0},
      {"only a segment 2", "", {2}, false, 0},
      {"a directory at the main file's name", "<dir>", {}, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) fs::remove_all(path(name));
    if (c.mainFile == "<dir>") {
      fs::create_directory(path("f.fsm"));
    } else if (!c.mainFile.empty()) {
      writeFile("f.fsm", c.mainFile);
    }
    for (const int n : c.segments) writeFile(SegmentFileName("f", n), "old");
    const splitset::EarlierSet earlier = splitset::findEarlierSet(path("f"));
    EXPECT_EQ(earlier.present(), c.present);
    EXPECT_EQ(earlier.segmentCount, c.count);
  }
}

// A host that rewrites the source once the first segment is written, as another
// program writing to it meanwhile would.
class SourceWritingHost : public RecordingHost {
 public:
  explicit SourceWritingHost(std::function<void()> write) : m_write(std::move(write)) {}
  void segmentDone(std::int32_t number, std::int64_t size, std::int64_t done, std::int64_t total) override {
    RecordingHost::segmentDone(number, size, done, total);
    if (number == 1) m_write();
  }

 private:
  std::function<void()> m_write;
};

TEST_F(SplitSetTest, ASourceThatChangesWhileItIsSplitFailsTheSplit) {
#ifdef _WIN32
  GTEST_SKIP() << "the source is open without sharing while it is split: no other program can change it";
#endif
  const std::string original = patternBytes(4 * 1024, 5);
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
    bool earlierSet;
  } cases[] = {
      {"it grows (a log)",
       [](const std::string& p) {
         std::ofstream(splitset_test::fsPath(p), std::ios::binary | std::ios::app) << "one more line\n";
       },
       false},
      {"it is rewritten in place, same size",
       [](const std::string& p) {
         // Written again until the change time shows it, where the clock is coarse.
         const auto changed = fs::last_write_time(splitset_test::fsPath(p));
         do {
           std::fstream file(splitset_test::fsPath(p), std::ios::binary | std::ios::in | std::ios::out);
           file.seekp(3000);
           file << "XYZ";
           file.close();
           if (fs::last_write_time(splitset_test::fsPath(p)) == changed) {
             std::this_thread::sleep_for(std::chrono::milliseconds(5));
           }
         } while (fs::last_write_time(splitset_test::fsPath(p)) == changed);
       },
       false},
      {"it shrinks, over an earlier set",
       [](const std::string& p) { fs::resize_file(splitset_test::fsPath(p), 1500); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const std::string& name : listing()) fs::remove(path(name));
    if (c.earlierSet) {
      writeFile("f", patternBytes(6 * 1024, 3));
      RecordingHost earlier;
      SplitFile(path("f"), 1, earlier);
    }
    writeFile("f", original);
    SourceWritingHost host([&] { c.change(path("f")); });
    EXPECT_EQ(errorOf([&] { SplitFile(path("f"), 1, host); }),
              "\"" + path("f") +
                  "\" changed while it was split: its segments are removed (to split a file that is "
                  "still being written, such as a log, split a copy of it)" +
                  (c.earlierSet ? ", and the earlier set of that name was removed too" : ""));
    EXPECT_EQ(listing(), std::set<std::string>{"f"}) << "no set, no part of either set";
    EXPECT_TRUE(host.completed.empty());
  }
}

TEST_F(SplitSetTest, SourceThatCannotBeOpenedIsRefusedAndNothingChanges) {
  fs::create_directory(path("adir"));
  writeFile("held", "data");
  splitset_test::ForeignLock holder(path("held"));
  ASSERT_TRUE(holder.holding());
  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"missing", std::strerror(ENOENT)},
      {"adir", "Is a directory"},
      {"held", "The file is in use by another program"},
      {"adir/", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = listing();
    RecordingHost host;
    const std::optional<RefusedError> refused = refusalOf([&] { SplitFile(path(c.name), 1, host); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->refusal(), Refusal::SourceUnreadable);
    EXPECT_EQ(refused->path(), path(c.name)) << "the source as given";
    EXPECT_EQ(refused->reason(), c.reason);
    EXPECT_TRUE(host.segments.empty());
    EXPECT_TRUE(host.bytes.empty());
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(SplitSetTest, SourcePathIsUsedUntrimmed) {
  // " d/f" (relative, with a leading blank) and "d/f" both exist; only the first is
  // split, and every name of its set keeps the blank.
  fs::create_directory(path(" d"));
  fs::create_directory(path("d"));
  writeFile(" d/f", "abc");
  writeFile("d/f", "other");
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(path("")));
  RecordingHost host;
  const splitset::SplitResult result = SplitFile(" d/f", 1, host);
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  EXPECT_EQ(result.mainFilePath, " d/f.fsm");
  EXPECT_EQ(result.segmentCount, 1);
  EXPECT_EQ(readFile(" d/f.1.fss"), "abc");
  EXPECT_EQ(readFile(" d/f.fsm"), splitset::mainFileText("f", 1));
  EXPECT_FALSE(exists("d/f.1.fss"));
  EXPECT_FALSE(exists("d/f.fsm"));
}

TEST_F(SplitSetTest, ReadOnlySourceSplitsLikeAnyOther) {
  writeFile("ro", patternBytes(3000));
  splitset_test::setReadOnly(path("ro"), true);
  RecordingHost host;
  EXPECT_EQ(SplitFile(path("ro"), 1, host).segmentCount, 3);
  EXPECT_EQ(readFile("ro.3.fss"), patternBytes(3000).substr(2048));
}

TEST_F(SplitSetTest, ReadOnlySegmentStopsTheSplitBeforeItRemovesAnything) {
  writeFile("f", patternBytes(4000));
  writeFile("f.fsm", splitset::mainFileText("f", 4));  // an earlier set's
  writeFile("f.2.fss", "old segment");
  splitset_test::setReadOnly(path("f.2.fss"), true);
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { SplitFile(path("f"), 1, host); }),
            "Cannot create file \"" + path("f.2.fss") + "\". Access denied");
  EXPECT_EQ(readFile("f.fsm"), splitset::mainFileText("f", 4)) << "the earlier main file stays";
  EXPECT_FALSE(exists("f.1.fss")) << "no segment written";
  EXPECT_EQ(readFile("f.2.fss"), "old segment");
}

// A source that would need more segment files than a main file can count is refused
// before any name is looked at or written (a sparse file of 2 TiB and a byte).
TEST_F(SplitSetTest, ASourceNeedingTooManySegmentsIsRefusedAtOnce) {
  writeFile("huge", "");
  splitset_test::resizeFile(path("huge"), (std::uint64_t{1} << 41) + 1);
  writeFile("huge.fsm", "an earlier main file");
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { SplitFile(path("huge"), 1, host); }),
            "Cannot split file \"" + path("huge") + "\". It would need more than 2147483647 segment files");
  EXPECT_EQ(listing(), (std::set<std::string>{"huge", "huge.fsm"}));
  EXPECT_EQ(readFile("huge.fsm"), "an earlier main file");
}

// Whatever stops a new split at a name of the earlier set is found before anything of
// that set is removed: the earlier set stays whole and still joins.
TEST_F(SplitSetTest, AnObstacleAnywhereLeavesTheEarlierSetWhole) {
  enum class Obstacle { ReadOnly, Held, Immutable, AppendOnly };
  using splitset_test::InodeFlag;
  const struct {
    const char* name;
    const char* obstacle;  // the file of the earlier set that stands in the way
    Obstacle kind;
    const char* reason;
    std::size_t newSize = 4 * 1024 + 10;  // the earlier source has 5 segments of 1 KB
    bool checksums = true;
  } cases[] = {
      {"a read-only list", "f.sha256sums", Obstacle::ReadOnly, "Access denied"},
      {"a read-only list, no list written", "f.sha256sums", Obstacle::ReadOnly, "Access denied",
       4 * 1024 + 10, false},
      {"a list a verify holds", "f.sha256sums", Obstacle::Held, "The file is in use by another program"},
      {"a held segment", "f.3.fss", Obstacle::Held, "The file is in use by another program"},
      {"a read-only last segment", "f.5.fss", Obstacle::ReadOnly, "Access denied"},
      {"a read-only segment past the new count", "f.4.fss", Obstacle::ReadOnly, "Access denied", 1500},
      {"an immutable segment", "f.2.fss", Obstacle::Immutable, "It is immutable (chattr +i)"},
      {"an append-only segment", "f.3.fss", Obstacle::AppendOnly, "It is append-only (chattr +a)"},
      {"an immutable list", "f.sha256sums", Obstacle::Immutable, "It is immutable (chattr +i)"},
      {"an immutable main file", "f.fsm", Obstacle::Immutable, "It is immutable (chattr +i)"},
      {"an immutable segment past the new count", "f.5.fss", Obstacle::Immutable,
       "It is immutable (chattr +i)", 10},
  };
  const std::string earlier = patternBytes(4 * 1024 + 10, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    writeFile("f", earlier);
    RecordingHost first;
    SplitFile(path("f"), 1, first);
    const std::string mainFile = readFile("f.fsm");
    const std::string list = readFile("f.sha256sums");
    writeFile("f", patternBytes(c.newSize, 4));
    {
      splitset_test::InodeFlagsCleared cleared;
      std::optional<splitset_test::ForeignLock> holder;
      std::string why;
      switch (c.kind) {
        case Obstacle::Held:
          holder.emplace(path(c.obstacle));
          ASSERT_TRUE(holder->holding());
          break;
        case Obstacle::ReadOnly:
          splitset_test::setReadOnly(path(c.obstacle), true);
          break;
        case Obstacle::Immutable:
        case Obstacle::AppendOnly:
          cleared.add(path(c.obstacle));
          if (!splitset_test::setInodeFlag(path(c.obstacle),
                                           c.kind == Obstacle::Immutable ? InodeFlag::Immutable
                                                                         : InodeFlag::AppendOnly,
                                           true, &why)) {
            splitset_test::caseLeftOut(c.name, why);
            continue;
          }
          break;
      }
      RecordingHost host;
      EXPECT_EQ(errorOf([&] { SplitFile(path("f"), 1, host, {.checksums = c.checksums, .directory = {}, .checkFreeSpace = true}); }),
                "Cannot create file \"" + path(c.obstacle) + "\". " + c.reason);
    }
    splitset_test::setReadOnly(path(c.obstacle), false);
    EXPECT_EQ(readFile("f.fsm"), mainFile);
    EXPECT_EQ(readFile("f.sha256sums"), list);
    fs::remove(path("f"));
    RecordingHost join;
    const splitset::JoinResult joined = JoinFile(path("f.fsm"), join);
    EXPECT_EQ(joined.segmentCount, 5);
    EXPECT_TRUE(joined.verified) << "the earlier list no longer fits its set";
    EXPECT_TRUE(readFile("f") == earlier) << "the earlier set no longer joins to its file";
  }
}

#ifndef _WIN32
// In a sticky folder (/tmp) only a file's owner, the folder's owner or root may
// remove it: another user's segment there would stop the split part-way, after the
// earlier main file had gone. The split runs as another user in a child process.
TEST_F(SplitSetTest, AnotherUsersSegmentInAStickyFolderLeavesTheEarlierSetWhole) {
  if (!splitset_test::runningAsRoot()) GTEST_SKIP() << "only root can give files to another user";
  constexpr uid_t kUser = 65534;  // nobody
  ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
  fs::create_directory(path("sticky"));
  ASSERT_EQ(::chmod(path("sticky").c_str(), 01777), 0);
  const std::string earlier = patternBytes(3 * 1024, 6);
  writeFile("sticky/f", earlier);
  RecordingHost first;
  SplitFile(path("sticky/f"), 1, first);
  for (const std::string& name : listing(path("sticky"))) {
    if (name != "f.2.fss") {
      ASSERT_EQ(::chown(path("sticky/" + name).c_str(), kUser, kUser), 0) << name;
    }
  }
  writeFile("sticky/f", patternBytes(3 * 1024, 7));
  ASSERT_EQ(::chown(path("sticky/f").c_str(), kUser, kUser), 0);

  int result[2];
  ASSERT_EQ(::pipe(result), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(result[0]);
    std::string told = "cannot become another user";
    if (::setgid(kUser) == 0 && ::setuid(kUser) == 0) {
      RecordingHost host;
      told = errorOf([&] { SplitFile(path("sticky/f"), 1, host); });
    }
    const ssize_t written = ::write(result[1], told.data(), told.size());
    ::_exit(written == static_cast<ssize_t>(told.size()) ? 0 : 1);
  }
  ::close(result[1]);
  std::string told;
  char piece[512];
  for (ssize_t got; (got = ::read(result[0], piece, sizeof piece)) > 0;) told.append(piece, static_cast<std::size_t>(got));
  ::close(result[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(told, "Cannot create file \"" + path("sticky/f.2.fss") +
                      "\". It belongs to another user, in a folder where only its owner may replace it");
  EXPECT_EQ(listing(path("sticky")),
            (std::set<std::string>{"f", "f.fsm", "f.sha256sums", "f.1.fss", "f.2.fss", "f.3.fss"}));
  fs::rename(path("sticky/f"), path("sticky/new"));
  RecordingHost join;
  EXPECT_TRUE(JoinFile(path("sticky/f.fsm"), join).verified);
  EXPECT_TRUE(readFile("sticky/f") == earlier) << "the earlier set no longer joins to its file";
}
#endif

// A name of the new set that is another name of the source (a hard link) would
// remove or empty the source itself: refused as that, with nothing changed.
TEST_F(SplitSetTest, ANameOfTheSetThatIsTheSourceItselfIsRefused) {
  for (const char* name : {"f.fsm", "f.2.fss", "f.sha256sums"}) {
    SCOPED_TRACE(name);
    for (const auto& entry : listing()) fs::remove(path(entry));
    writeFile("f", patternBytes(3000));
    fs::create_hard_link(splitset_test::fsPath(path("f")), splitset_test::fsPath(path(name)));
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { SplitFile(path("f"), 1, host); }),
              "Cannot create file \"" + path(name) +
                  "\". It is the source itself under another name (a hard link to it)");
    EXPECT_EQ(listing(), (std::set<std::string>{"f", name}));
    EXPECT_TRUE(readFile("f") == patternBytes(3000));
  }
}

TEST_F(SplitSetTest, MainFileThatCannotBeReplacedStopsTheSplitBeforeAnySegment) {
  writeFile("f", patternBytes(3000));
  writeFile("ro.fsm", "old");
  fs::copy_file(path("f"), path("ro"));
  splitset_test::setReadOnly(path("ro.fsm"), true);
  writeFile("held.fsm", "old");
  fs::copy_file(path("f"), path("held"));
  std::optional<splitset_test::ForeignLock> holder(std::in_place, path("held.fsm"));
  ASSERT_TRUE(holder->holding());
  fs::create_directory(path("dir.fsm"));
  fs::copy_file(path("f"), path("dir"));

  const struct {
    std::string source;
    std::string reason;
  } cases[] = {
      {"ro", "Access denied"},
      {"held", "The file is in use by another program"},
      {"dir", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { SplitFile(path(c.source), 1, host); }),
              "Cannot create file \"" + path(c.source + ".fsm") + "\". " + c.reason);
    EXPECT_FALSE(exists(c.source + ".1.fss"));
  }
  holder.reset();  // on Windows it keeps this test's own reads out too
  EXPECT_EQ(readFile("ro.fsm"), "old");
  EXPECT_EQ(readFile("held.fsm"), "old");
}

TEST_F(SplitSetTest, NameThatAJoinCouldNotFindIsRefusedBeforeWritingAnything) {
  // Line 4 is read back line by line, trimmed, and "\\" counts as a separator there:
  // a set made from such a name could never be joined, so no "Done!!" for it.
  const struct {
    std::string name;
    std::string why;
  } cases[] = {
  // Windows names hold no control character and no "\\" (a separator there), and
  // lose their trailing blanks: a leading blank is what such a name can have.
#ifndef _WIN32
      {"a\nb", "holding a line break"},
      {"a\rb", "holding a line break"},
      {"a\\b", "holding a backslash"},
      {"trail ", "that begins or ends with a blank or a control character"},
      {"tab\t", "that begins or ends with a blank or a control character"},
#endif
      {" lead", "that begins or ends with a blank or a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, "data");
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { SplitFile(path(c.name), 1, host); }),
              "Cannot create file \"" + path(c.name + ".fsm") +
                  "\". A main file cannot record a name " + c.why);
    EXPECT_EQ(listing(), std::set<std::string>{c.name});
    fs::remove(path(c.name));
  }
  // Blanks inside the name are fine.
  writeFile("in side", "data");
  RecordingHost host;
  EXPECT_EQ(SplitFile(path("in side"), 1, host).segmentCount, 1);
}

// --- joining ---------------------------------------------------------------------

TEST_F(SplitSetTest, JoinReplacesAnExistingFileAndKeepsItsPermissions) {
  writeSet("out", {"abc", "", "def"});  // an empty segment appends nothing
  writeFile("out", "previous content, longer than the new one");
  fs::permissions(path("out"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RecordingHost host;
  const splitset::JoinResult result = JoinFile(path("out.fsm"), host);
  EXPECT_EQ(result.segmentCount, 3);
  EXPECT_EQ(result.bytes, 6);
  EXPECT_FALSE(result.verified) << "there is no checksum list";
  EXPECT_EQ(readFile("out"), "abcdef");
#ifndef _WIN32  // Windows files have no permission bits to keep
  EXPECT_EQ(fs::status(path("out")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
#endif
  EXPECT_EQ(listing(), (std::set<std::string>{"out", "out.fsm", "out.1.fss", "out.2.fss", "out.3.fss"}));
}

TEST_F(SplitSetTest, ZeroCountGivesAnEmptyFileANegativeOneIsCorrupted) {
  const struct {
    const char* count;
    bool joins;
  } cases[] = {
      {"0", true},  // what splitting an empty file records
      {"-1", false},
      {"$80000000", false},
      {"-$1", false},
      {"0xFFFFFFFF", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    writeFile("e.fsm", "Dado Dezevira\r\nV\r\nW\r\ne\r\n" + std::string(c.count) + "\r\n");
    writeFile("e.1.fss", "ignored");
    writeFile("e", "important contents");
    const auto before = listing();
    RecordingHost host;
    if (c.joins) {
      const splitset::JoinResult result = JoinFile(path("e.fsm"), host);
      EXPECT_EQ(result.segmentCount, 0);
      EXPECT_EQ(result.bytes, 0);
      EXPECT_EQ(readFile("e"), "");
    } else {
      const std::optional<RefusedError> refused = refusalOf([&] { JoinFile(path("e.fsm"), host); });
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->refusal(), Refusal::MainFileCorrupted);
      EXPECT_EQ(refused->path(), path("e.fsm"));
      EXPECT_EQ(refused->reason(), "line 5 holds a negative segment count");
      EXPECT_EQ(readFile("e"), "important contents");
      EXPECT_EQ(listing(), before);
    }
  }
}

TEST_F(SplitSetTest, MovedSetAndRenamedMainFileStillJoin) {
  writeFile("movie.avi", patternBytes(5000));
  RecordingHost split;
  SplitFile(path("movie.avi"), 2, split);
  fs::create_directory(path("elsewhere"));
  for (const std::string name : {"movie.avi.1.fss", "movie.avi.2.fss", "movie.avi.3.fss"}) {
    fs::rename(path(name), path("elsewhere/" + name));
  }
  fs::rename(path("movie.avi.fsm"), path("elsewhere/any other name.txt"));
  RecordingHost join;
  const splitset::JoinResult result = JoinFile(path("elsewhere/any other name.txt"), join);
  EXPECT_EQ(result.outputPath, path("elsewhere/movie.avi"));
  EXPECT_EQ(result.segmentCount, 3);
  EXPECT_EQ(readFile("elsewhere/movie.avi"), patternBytes(5000));
}

TEST_F(SplitSetTest, CorruptedMainFilesWriteNothing) {
  const struct {
    const char* name;
    std::string text;
    const char* reason;
  } cases[] = {
      {"four lines", "Dado Dezevira\r\nV\r\nW\r\nx\r\n", "it has only 4 lines, not 5"},
      {"wrong signature", "Dado Dezeviro\r\nV\r\nW\r\nx\r\n1\r\n",
       "its first line is not \"Dado Dezevira\""},
      {"count with a trailing blank", "Dado Dezevira\r\nV\r\nW\r\nx\r\n1 \r\n",
       "line 5 is not a segment count"},
      {"count out of range", "Dado Dezevira\r\nV\r\nW\r\nx\r\n4294967296\r\n",
       "line 5 is not a segment count"},
      {"empty file", "", "it is empty"},
  };
  writeFile("x.1.fss", "segment");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("c.fsm", c.text);
    const auto before = listing();
    RecordingHost host;
    const std::optional<RefusedError> refused = refusalOf([&] { JoinFile(path("c.fsm"), host); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->refusal(), Refusal::MainFileCorrupted);
    EXPECT_EQ(refused->path(), path("c.fsm"));
    EXPECT_EQ(refused->reason(), c.reason);
    EXPECT_TRUE(host.segments.empty());
    EXPECT_TRUE(host.bytes.empty());
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(SplitSetTest, MissingMainFileRaisesCannotOpen) {
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { runJoin(path("none.fsm"), host); }),
            "Cannot open file \"" + path("none.fsm") + "\". No such file or directory");
  EXPECT_TRUE(host.refusals.empty()) << "no refusal: the error is told as it is";
  EXPECT_TRUE(host.segments.empty());
}

TEST_F(SplitSetTest, Line4MustNotLeadOutOfTheDirectory) {
  fs::create_directory(path("sub"));
  writeFile("sub/x.1.fss", "segment");
  writeFile("x.1.fss", "segment");
  // "sub/a/.." is "sub" by the names alone, but "other" on disk.
  fs::create_directories(path("other/deeper"));
  std::string noLinks;
  if (!splitset_test::symbolicLinksUnavailable(&noLinks)) {
    fs::create_directory_symlink("../other/deeper", path("sub/a"));
  }
  writeFile("other/x.1.fss", "segment");
  const struct {
    const char* line4;
    bool joins;
  } cases[] = {
      {"x", true},
      {"../x", false},
      {"sub/x", false},
      {"..\\x", false},
      {"sub\\x", false},
      {"x\\y", false},  // would stay inside, but no separator is ever accepted
      {"/etc/x", false},
      {"x/", false},
      {"..", false},
      {".", false},
      {"../sub/x", false},  // climbs out and back in
      {"./x", false},
      {"a/../x", false},  // through the link: other/x (where there is a link)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line4);
    if (std::string(c.line4) == "a/../x" && !noLinks.empty()) {
      splitset_test::caseLeftOut(c.line4, noLinks);
      continue;
    }
    writeFile("sub/m.fsm", "Dado Dezevira\r\nV\r\nW\r\n" + std::string(c.line4) + "\r\n1\r\n");
    const auto before = listing(path("sub"));
    const auto beforeTop = listing();
    const auto beforeOther = listing(path("other"));
    RecordingHost host;
    if (c.joins) {
      EXPECT_EQ(JoinFile(path("sub/m.fsm"), host).outputPath, path("sub/x"));
      EXPECT_EQ(readFile("sub/x"), "segment");
      fs::remove(path("sub/x"));
    } else {
      const std::optional<RefusedError> refused = refusalOf([&] { JoinFile(path("sub/m.fsm"), host); });
      ASSERT_TRUE(refused.has_value());
      EXPECT_EQ(refused->refusal(), Refusal::MainFileCorrupted);
      EXPECT_EQ(refused->reason(), "line 4 names no file in the main file's directory");
      EXPECT_EQ(listing(path("sub")), before);
      EXPECT_EQ(listing(), beforeTop);
      EXPECT_EQ(listing(path("other")), beforeOther);
    }
  }
}

#ifndef _WIN32  // on Windows "\\" is a separator: "sub\\m.fsm" is in "sub"
TEST_F(SplitSetTest, BackslashInTheMainFileNameDoesNotOpenASubdirectory) {
  // "sub\\m.fsm" is a file beside the directory "sub", not in it; and a recorded name
  // with a "\\" is refused even when the main file's own name has the same prefix.
  fs::create_directory(path("sub"));
  writeFile("sub/x.1.fss", "segment");
  writeFile("sub\\x.1.fss", "segment");
  for (const std::string line4 : {"sub/x", "sub\\x"}) {
    SCOPED_TRACE(line4);
    writeFile("sub\\m.fsm", "Dado Dezevira\r\nV\r\nW\r\n" + line4 + "\r\n1\r\n");
    RecordingHost host;
    runJoin(path("sub\\m.fsm"), host);
    EXPECT_EQ(host.refusals, std::vector<splitset::Refusal>{splitset::Refusal::MainFileCorrupted});
    EXPECT_FALSE(exists("sub/x"));
    EXPECT_FALSE(exists("sub\\x"));
  }
}
#endif

TEST_F(SplitSetTest, BlankLine4) {
  const std::string main = "Dado Dezevira\r\nV\r\nW\r\n   \r\n1\r\n";
  writeFile("m.fsm", main);
  {
    SCOPED_TRACE("main file with a directory part: the output would be the directory");
    RecordingHost host;
    runJoin(path("m.fsm"), host);
    EXPECT_EQ(host.refusals, std::vector<splitset::Refusal>{splitset::Refusal::OutputNotReplaceable});
    EXPECT_TRUE(host.segments.empty());
  }
  {
    SCOPED_TRACE("main file without a directory part: nothing to name");
    const std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir()));
    RecordingHost host;
    runJoin("m.fsm", host);
    ASSERT_TRUE(platform::setCurrentDirectory(previous));
    EXPECT_EQ(host.refusals, std::vector<splitset::Refusal>{splitset::Refusal::MainFileCorrupted});
  }
  EXPECT_EQ(listing(), std::set<std::string>{"m.fsm"});
}

TEST_F(SplitSetTest, MainFilePathIsUsedUntrimmed) {
  // " d/m.fsm " and its trimmed twin "d/m.fsm" both exist and name different files;
  // only the one as given is joined, in its own directory " d".
  fs::create_directory(path(" d"));
  fs::create_directory(path("d"));
  writeFile(" d/x.1.fss", "one");
  writeFile(" d/m.fsm ", splitset::mainFileText("x", 1));
  writeFile("d/y.1.fss", "decoy");
  writeFile("d/m.fsm", splitset::mainFileText("y", 1));
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(path("")));
  RecordingHost host;
  const splitset::JoinResult result = JoinFile(" d/m.fsm ", host);
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  EXPECT_EQ(result.outputPath, " d/x");
  EXPECT_EQ(readFile(" d/x"), "one");
  EXPECT_FALSE(exists("d/y"));
}

TEST_F(SplitSetTest, OutputThatCannotBeRecreatedIsLeftAlone) {
  writeSet("ro", {"new"});
  writeFile("ro", "old");
  splitset_test::setReadOnly(path("ro"), true);
  writeSet("held", {"new"});
  writeFile("held", "old");
  std::optional<splitset_test::ForeignLock> holder(std::in_place, path("held"));
  ASSERT_TRUE(holder->holding());
  writeSet("adir", {"new"});
  fs::create_directory(path("adir"));

  const struct {
    std::string name;
    std::string reason;
  } cases[] = {
      {"ro", "Access denied"},
      {"held", "The file is in use by another program"},
      {"adir", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = listing();
    RecordingHost host;
    const std::optional<RefusedError> refused = refusalOf([&] { JoinFile(path(c.name + ".fsm"), host); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->refusal(), Refusal::OutputNotReplaceable);
    EXPECT_EQ(refused->path(), path(c.name)) << "the output";
    EXPECT_EQ(refused->reason(), c.reason);
    EXPECT_TRUE(host.segments.empty());
    EXPECT_EQ(listing(), before);
  }
  holder.reset();  // on Windows it keeps this test's own reads out too
  EXPECT_EQ(readFile("ro"), "old");
  EXPECT_EQ(readFile("held"), "old");
}

// A join never writes over a file of its own set, whatever leads it there: the
// output is refused before anything is written, and the set is left as it was.
TEST_F(SplitSetTest, AJoinNeverReplacesAFileOfItsOwnSet) {
  std::string noLinks;
  const bool links = !splitset_test::symbolicLinksUnavailable(&noLinks);
  // The set of "s" in the folder: three segments, a list and the main file; its
  // source is gone, so that the output's name is free for the case's obstacle.
  const auto splitS = [&](const std::string& folder) {
    writeFile(folder + "/s", patternBytes(3000, 5));
    RecordingHost host;
    SplitFile(path(folder + "/s"), 1, host);
    fs::remove(splitset_test::fsPath(path(folder + "/s")));
  };
  const auto hardLink = [&](const std::string& from, const std::string& to) {
    fs::create_hard_link(splitset_test::fsPath(path(from)), splitset_test::fsPath(path(to)));
  };
  const struct {
    const char* name;
    std::string mainFile;  // in the case's folder
    std::string output;
    std::function<void(const std::string& folder)> make;
    std::string reason;
  } cases[] = {
      {"line 4 names the main file itself", "x.fsm", "x.fsm",
       [&](const std::string& folder) {
         writeFile(folder + "/x.fsm", splitset::mainFileText("x.fsm", 1));
         writeFile(folder + "/x.fsm.1.fss", "segment");
       },
       "It is the main file of the set being joined"},
      {"a hard link of the main file at the output's name", "s.fsm", "s",
       [&](const std::string& folder) {
         splitS(folder);
         hardLink(folder + "/s.fsm", folder + "/s");
       },
       "It is the main file of the set being joined"},
      {"a hard link of a segment at the output's name", "s.fsm", "s",
       [&](const std::string& folder) {
         splitS(folder);
         hardLink(folder + "/s.2.fss", folder + "/s");
       },
       "It is segment file 2 of the set being joined"},
      {"a hard link of the checksum list at the output's name", "s.fsm", "s",
       [&](const std::string& folder) {
         splitS(folder);
         hardLink(folder + "/s.sha256sums", folder + "/s");
       },
       "It is the checksum list of the set being joined"},
      {"a symbolic link at the output's name to a segment", "s.fsm", "s",
       [&](const std::string& folder) {
         splitS(folder);
         fs::create_symlink("s.3.fss", splitset_test::fsPath(path(folder + "/s")));
       },
       "It is segment file 3 of the set being joined"},
#ifdef _WIN32
      // Names in other letters are one name here.
      {"line 4 names the main file in other letters", "Set.FSM", "set.fsm",
       [&](const std::string& folder) {
         writeFile(folder + "/Set.FSM", splitset::mainFileText("set.fsm", 1));
         writeFile(folder + "/set.fsm.1.fss", "segment");
       },
       "It is the main file of the set being joined"},
#endif
  };
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!links && std::string(c.name).find("symbolic") != std::string::npos) {
      splitset_test::caseLeftOut(c.name, noLinks);
      continue;
    }
    const std::string folder = "case" + std::to_string(++number);
    fs::create_directory(splitset_test::fsPath(path(folder)));
    c.make(folder);
    const std::map<std::string, std::string> before = contentsOf(folder);
    RecordingHost host;
    const std::optional<RefusedError> refused =
        refusalOf([&] { JoinFile(path(folder + "/" + c.mainFile), host); });
    EXPECT_TRUE(refused.has_value());
    if (refused) {
      EXPECT_EQ(refused->refusal(), Refusal::OutputNotReplaceable);
      EXPECT_EQ(refused->path(), path(folder + "/" + c.output));
      EXPECT_EQ(refused->reason(), c.reason);
    }
    EXPECT_TRUE(host.segments.empty());
    const std::map<std::string, std::string> after = contentsOf(folder);
    for (const auto& [name, bytes] : before) {
      EXPECT_TRUE(after.contains(name) && after.at(name) == bytes) << name << " is gone or changed";
    }
    EXPECT_EQ(after.size(), before.size()) << "a file was added";
  }
}

// Segment names longer than any file's name can be (line 4 of 250 bytes) are told
// as such on every system, whatever the system itself says of them.
TEST_F(SplitSetTest, SegmentNamesTooLongForAnyFileSaySo) {
  const std::string name(250, 'n');
  writeFile("m.fsm", splitset::mainFileText(name, 1));
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { JoinFile(path("m.fsm"), host); }),
            "Cannot open file \"" + path(name + ".1.fss") + "\". File name too long");
  EXPECT_EQ(listing(), std::set<std::string>{"m.fsm"});
}

#ifdef _WIN32
// The last part of a Windows path.
std::string lastPartOf(const std::wstring& path) {
  return splitset_test::bytesOf(fs::path(path.substr(path.find_last_of(L'\\') + 1)));
}

// The short name the volume gives the file at path, or "" when it gives none.
std::string shortNameOf(const std::string& path) {
  std::wstring shortPath(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetShortPathNameW(splitset_test::fsPath(path).c_str(), shortPath.data(), MAX_PATH);
  if (length == 0 || length > MAX_PATH) return {};
  shortPath.resize(length);
  const std::string name = lastPartOf(shortPath);
  return name == platform::fileNamePart(path) ? std::string() : name;
}

// A line 4 that Windows would read as another name is refused before anything is
// written, whatever form the main file's path has: a plain full path, one that
// turns off what the system drops from names ("\\?\"), or one from the current
// folder.
TEST_F(SplitSetTest, Line4ThatWindowsReadsAsAnotherNameIsRefused) {
  writeFile("notes", "precious");
  writeFile("name", "precious");
  writeFile("x.txt", "precious");
  const std::string longName = "Report for the board.txt";
  writeFile(longName, "precious");
  const std::string shortName = shortNameOf(path(longName));
  const std::string dots = "line 4 is a name that ends in a dot or a blank, which Windows drops";
  const std::string device = "line 4 is a name that is reserved for a device";
  const std::string colon = "line 4 is a name that holds \":\", which names a drive or a stream";
  const struct {
    std::string line4;
    Refusal refusal;
    std::string reason;
  } cases[] = {
      {"notes.", Refusal::MainFileCorrupted, dots},
      {"name...", Refusal::MainFileCorrupted, dots},
      {"CON", Refusal::MainFileCorrupted, device},
      {"NUL", Refusal::MainFileCorrupted, device},
      {"COM1", Refusal::MainFileCorrupted, device},
      {"aux.txt", Refusal::MainFileCorrupted, device},
      {"lpt9.log", Refusal::MainFileCorrupted, device},
      {"com\xC2\xB9", Refusal::MainFileCorrupted, device},  // COM with a superscript 1
      // The drive of the test's folder: from the current folder there, "C:x.txt" is x.txt.
      {dir().substr(0, 1) + ":x.txt", Refusal::MainFileCorrupted, colon},
      {"x.txt:stream", Refusal::MainFileCorrupted, colon},
      {shortName, Refusal::OutputNotReplaceable, "The file there is named \"" + longName + "\""},
  };
  const struct {
    const char* name;
    std::string mainFile;
  } spellings[] = {
      {"a full path", path("m.fsm")},
      {"a \\\\?\\ path", "\\\\?\\" + path("m.fsm")},
      {"a path from the current folder", "m.fsm"},
  };
  std::vector<std::wstring> literals;  // segments under names only the "\\?\" form reaches
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line4);
    if (c.line4.empty()) {
      splitset_test::caseLeftOut("a short name", "the volume makes no short names");
      continue;
    }
    writeFile("m.fsm", splitset::mainFileText(c.line4, 1));
    // Whatever a join that let the name through made is removed by that name too:
    // the plain form of "COM1" is the port.
    literals.push_back(L"\\\\?\\" + splitset_test::fsPath(path(c.line4)).wstring());
    if (c.line4.find(':') != std::string::npos) {
      writeFile(c.line4.substr(c.line4.find(':') + 1) + ".1.fss", "segment");
    } else {
      // "CON.1.fss" is the console in a plain path: the segment is made as it is named.
      literals.push_back(L"\\\\?\\" + splitset_test::fsPath(path(c.line4 + ".1.fss")).wstring());
      const HANDLE segment = ::CreateFileW(literals.back().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                           FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(segment, INVALID_HANDLE_VALUE);
      DWORD put = 0;
      ::WriteFile(segment, "segment", 7, &put, nullptr);
      ::CloseHandle(segment);
    }
    const std::set<std::string> before = listing();
    for (const auto& spelling : spellings) {
      SCOPED_TRACE(spelling.name);
      const std::string previous = platform::currentDirectory();
      ASSERT_TRUE(platform::setCurrentDirectory(dir()));
      RecordingHost host;
      std::optional<RefusedError> refused;
      std::string error;
      try {
        refused = refusalOf([&] { JoinFile(spelling.mainFile, host); });
      } catch (const std::exception& other) {
        error = other.what();
      }
      ASSERT_TRUE(platform::setCurrentDirectory(previous));
      EXPECT_TRUE(refused.has_value()) << error;
      if (refused) {
        EXPECT_EQ(refused->refusal(), c.refusal);
        EXPECT_EQ(refused->reason(), c.reason);
      }
      EXPECT_TRUE(host.segments.empty());
      EXPECT_EQ(listing(), before);
      for (const std::string& kept : {std::string("notes"), std::string("name"), std::string("x.txt"), longName}) {
        EXPECT_EQ(readFile(kept), "precious") << kept;
      }
    }
  }
  for (const std::wstring& literal : literals) ::DeleteFileW(literal.c_str());
}

// A split names the set after the source's name on disk, whatever spelling found
// it: line 4 is a name the join finds again, and the set joins.
TEST_F(SplitSetTest, ASplitRecordsTheSourcesNameOnDisk) {
  const std::string longName = "Report for the board.txt";
  writeFile("x.bin", patternBytes(2500, 3));
  writeFile(longName, patternBytes(1500, 4));
  const std::string shortName = shortNameOf(path(longName));
  const struct {
    std::string given;  // the path the split is given
    std::string name;   // the name on disk
  } cases[] = {
      {path("X.BIN"), "x.bin"},
      {path("x.bin."), "x.bin"},
      {path("x.bin. ."), "x.bin"},
      {"\\\\?\\" + path("X.BIN"), "x.bin"},
      {shortName.empty() ? std::string() : path(shortName), longName},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    if (c.given.empty()) {
      splitset_test::caseLeftOut("a short name", "the volume makes no short names");
      continue;
    }
    const std::string source = readFile(c.name);
    const std::int32_t count = static_cast<std::int32_t>((source.size() + 1023) / 1024);
    RecordingHost host;
    const splitset::SplitResult split = SplitFile(c.given, 1, host);
    EXPECT_EQ(split.mainFilePath, platform::directoryPart(c.given) + c.name + ".fsm");
    EXPECT_EQ(readFile(c.name + ".fsm"), splitset::mainFileText(c.name, count));
    std::set<std::string> expected = {"x.bin", longName, c.name + ".fsm", c.name + ".sha256sums"};
    for (std::int32_t n = 1; n <= count; ++n) expected.insert(SegmentFileName(c.name, n));
    EXPECT_EQ(listing(), expected);
    const splitset::JoinResult join = JoinFile(path(c.name + ".fsm"), host);
    EXPECT_EQ(join.outputPath, path(c.name));
    EXPECT_TRUE(join.verified);
    EXPECT_EQ(readFile(c.name), source);
    for (const std::string& name : expected) {
      if (name != "x.bin" && name != longName) fs::remove(splitset_test::fsPath(path(name)));
    }
  }
}
#endif

TEST_F(SplitSetTest, DirectoryThatCannotBeWritten) {
#ifdef _WIN32
  GTEST_SKIP() << "only an access-control list makes a folder refuse new files on Windows, and Wine keeps none";
#endif
  // Root writes into any directory whatever its mode; a read-only mount stops it.
  std::string why;
  if (splitset_test::runningAsRoot()) {
    if (!mountTmpfs("ro", "1m", &why)) GTEST_SKIP() << why;
  } else {
    fs::create_directory(path("ro"));
  }
  writeFile("ro/f", "0123456789");
  writeSet("ro/out", {"new"});
  writeFile("ro/out", "old");
  if (splitset_test::runningAsRoot()) {
    ASSERT_TRUE(remountReadOnly("ro"));
  } else {
    fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto before = listing(path("ro"));

  RecordingHost join;
  runJoin(path("ro/out.fsm"), join);
  EXPECT_EQ(join.refusals, std::vector<splitset::Refusal>{splitset::Refusal::OutputNotReplaceable});

  RecordingHost split;
  const std::string error = errorOf([&] { SplitFile(path("ro/f"), 1, split); });
  EXPECT_EQ(error.rfind("Cannot create file \"" + path("ro/f.1.fss") + "\". ", 0), 0u) << error;
  EXPECT_EQ(listing(path("ro")), before);
  EXPECT_EQ(readFile("ro/out"), "old");
}

TEST_F(SplitSetTest, SegmentThatCannotBeOpenedStopsTheJoinBeforeWriting) {
  writeSet("f", {"1", "2", "3", "4", "5"});
  writeFile("f", "previous");
  fs::remove(path("f.3.fss"));
  {
    SCOPED_TRACE("missing segment 3 of 5");
    const auto before = listing();
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { JoinFile(path("f.fsm"), host); }),
              "Cannot open file \"" + path("f.3.fss") + "\". No such file or directory");
    EXPECT_EQ(readFile("f"), "previous");
    EXPECT_EQ(listing(), before) << "no temporary file";
    EXPECT_TRUE(host.segments.empty()) << "nothing was appended";
    EXPECT_TRUE(host.bytes.empty()) << "nothing was appended";
  }
  writeFile("f.3.fss", "3");
  {
    SCOPED_TRACE("segment 4 held by another program");
    splitset_test::ForeignLock holder(path("f.4.fss"));
    ASSERT_TRUE(holder.holding());
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { JoinFile(path("f.fsm"), host); }),
              "Cannot open file \"" + path("f.4.fss") + "\". The file is in use by another program");
    EXPECT_EQ(readFile("f"), "previous");
  }
  RecordingHost host;
  JoinFile(path("f.fsm"), host);
  EXPECT_EQ(readFile("f"), "12345");
}

TEST_F(SplitSetTest, FullDiskDuringAJoinKeepsThePreviousOutput) {
  std::string why;
  if (!mountTmpfs("small", "1m", &why)) GTEST_SKIP() << why;
  writeSet("small/f", {patternBytes(300 * 1024, 1), patternBytes(300 * 1024, 2)});
  const std::string previous = patternBytes(300 * 1024, 3);
  writeFile("small/f", previous);
  const auto before = listing(path("small"));
  RecordingHost host;
  // Past the check of the free space, as when the disk fills meanwhile.
  const splitset::JoinOptions options{.verify = true, .outputPath = {}, .directory = {}, .checkFreeSpace = false};
  const std::string error = errorOf([&] { JoinFile(path("small/f.fsm"), host, options); });
  EXPECT_EQ(error, "Cannot write file \"" + path("small/f") + "\". No space left on device");
  EXPECT_EQ(readFile("small/f"), previous);
  EXPECT_EQ(listing(path("small")), before) << "no temporary file";
}

// A host that kills its own process once the first segment has been appended.
class KillingHost : public RecordingHost {
 public:
  void segmentDone(std::int32_t, std::int64_t, std::int64_t, std::int64_t) override {
#ifdef _WIN32
    ::TerminateProcess(::GetCurrentProcess(), kKilled);
#else
    ::raise(SIGKILL);
#endif
  }

#ifdef _WIN32
  static constexpr UINT kKilled = 137;
#endif
};

#ifdef _WIN32
// Windows has no fork(): the join to kill runs in this test started again in a new
// process, which the environment tells where the set is.
constexpr const wchar_t* kKilledJoinDirectory = L"DEZEVIRA_TEST_KILLED_JOIN_DIRECTORY";

// Starts this test program again for the test running now, to join the set in
// directory; its exit code, or nothing when it could not be started or did not end.
std::optional<DWORD> rerunToBeKilled(const std::string& directory) {
  std::wstring program(32768, L'\0');
  program.resize(::GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size())));
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::wstring commandLine = L"\"" + program + L"\" --gtest_filter=" +
                             splitset_test::fsPath(std::string(test->test_suite_name()) + "." + test->name()).wstring();
  ::SetEnvironmentVariableW(kKilledJoinDirectory, splitset_test::fsPath(directory).c_str());
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                        nullptr, &startup, &process);
  ::SetEnvironmentVariableW(kKilledJoinDirectory, nullptr);
  if (started == 0) return std::nullopt;
  ::CloseHandle(process.hThread);
  DWORD code = 0;
  const bool ended = ::WaitForSingleObject(process.hProcess, 120'000) == WAIT_OBJECT_0 &&
                     ::GetExitCodeProcess(process.hProcess, &code) != 0;
  ::CloseHandle(process.hProcess);
  if (!ended) return std::nullopt;
  return code;
}
#endif

TEST_F(SplitSetTest, KilledJoinLeavesThePreviousOutputAndNoTemporaryFile) {
#ifdef _WIN32
  if (const wchar_t* directory = ::_wgetenv(kKilledJoinDirectory)) {
    // The process to kill: its own directory stays unused.
    fs::remove(splitset_test::fsPath(dir()));
    KillingHost host;
    try {
      JoinFile(splitset_test::bytesOf(fs::path(directory)) + "f.fsm", host);
    } catch (...) {
    }
    std::_Exit(3);  // not reached when the kill works
  }
#endif
  writeSet("f", {patternBytes(100'000, 1), patternBytes(100'000, 2), patternBytes(100'000, 3)});
  writeFile("f", "previous");
  const auto before = listing();
#ifdef _WIN32
  const std::optional<DWORD> code = rerunToBeKilled(dir());
  ASSERT_TRUE(code.has_value()) << "the test program could not be run again";
  ASSERT_EQ(*code, KillingHost::kKilled) << "the join did not reach its first segment";
#else
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    KillingHost host;
    try {
      JoinFile(path("f.fsm"), host);
    } catch (...) {
    }
    ::_exit(3);  // not reached when the kill works
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "the join did not reach its first segment";
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
#endif
  EXPECT_EQ(readFile("f"), "previous");
  EXPECT_EQ(listing(), before);
}

TEST_F(SplitSetTest, FailedJoinLeavesNoNewFileWhereThereWasNone) {
  writeSet("f", {"1", "2"});
  fs::remove(path("f.2.fss"));
  RecordingHost host;
  EXPECT_NE(errorOf([&] { JoinFile(path("f.fsm"), host); }), "");
  EXPECT_FALSE(exists("f"));
  EXPECT_EQ(listing(), (std::set<std::string>{"f.fsm", "f.1.fss"}));
}

}  // namespace
