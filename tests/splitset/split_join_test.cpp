#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../error_of.h"

#include <csignal>
#include <cstdint>
#include <filesystem>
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
using splitset_test::patternBytes;
using splitset_test::RecordingHost;

const std::string kCantRead = "Can't read file specified.  Try again.";
const std::string kCorrupted = "File is corrupted.";
const std::string kCantRecreate = " Can't recreate file.  Please try again.";

using testing_support::errorOf;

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
};

TEST_F(SplitSetTest, RoundTripsAtTheBoundaries) {
  for (const RoundTrip& c : kRoundTrips) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string("src") + std::to_string(c.kb) + "-" + std::to_string(c.size);
    const std::string source = patternBytes(static_cast<std::size_t>(c.size), static_cast<std::uint32_t>(c.size));
    writeFile(name, source);

    RecordingHost splitHost;
    SplitFile(path(name), c.kb, splitHost);
    EXPECT_TRUE(splitHost.errors.empty());
    EXPECT_EQ(splitHost.infos, std::vector<std::string>{"Done!!"});

    const std::int64_t s = std::int64_t{c.kb} * 1024;
    const std::int64_t count = (c.size + s - 1) / s;
    EXPECT_EQ(readFile(name + ".fsm"), splitset::mainFileText(name, static_cast<std::int32_t>(count)));
    for (std::int64_t n = 1; n <= count; ++n) {
      const std::string segment = readFile(SegmentFileName(name, static_cast<std::int32_t>(n)));
      EXPECT_EQ(segment, source.substr(static_cast<std::size_t>((n - 1) * s), static_cast<std::size_t>(s)))
          << "segment " << n;
    }
    EXPECT_FALSE(exists(SegmentFileName(name, static_cast<std::int32_t>(count + 1))));

    fs::remove(path(name));
    RecordingHost joinHost;
    JoinFile(path(name + ".fsm"), joinHost);
    EXPECT_TRUE(joinHost.errors.empty());
    EXPECT_EQ(joinHost.infos, std::vector<std::string>{"Complete!"});
    EXPECT_EQ(readFile(name), source);
  }
}

TEST_F(SplitSetTest, WorkedExample) {
  writeFile("movie.avi", patternBytes(3'000'000));
  RecordingHost host;
  SplitFile(path("movie.avi"), 1400, host);
  EXPECT_EQ(fs::file_size(path("movie.avi.1.fss")), 1'433'600u);
  EXPECT_EQ(fs::file_size(path("movie.avi.2.fss")), 1'433'600u);
  EXPECT_EQ(fs::file_size(path("movie.avi.3.fss")), 132'800u);
  EXPECT_EQ(readFile("movie.avi.fsm"),
            "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nmovie.avi\r\n3\r\n");
  EXPECT_EQ(listing(), (std::set<std::string>{"movie.avi", "movie.avi.fsm", "movie.avi.sha256sums",
                                               "movie.avi.1.fss", "movie.avi.2.fss", "movie.avi.3.fss"}));
  // 1433600 × 100 / 3000000 = 47, plus one, twice; then 4 + 1 clamps at 100.
  EXPECT_EQ(host.progressSteps, (std::vector<int>{0, 48, 96, 100, 0}));
}

TEST_F(SplitSetTest, ProgressAndMessagesInOrder) {
  struct Case {
    const char* name;
    std::int64_t size;
    std::vector<std::string> events;
  } const cases[] = {
      {"three equal segments", 3 * 1024,
       {"progress 0", "progress 34", "repaint", "progress 68", "repaint", "progress 100",
        "repaint", "info Done!!", "clear", "progress 0"}},
      {"one byte", 1, {"progress 0", "progress 100", "repaint", "info Done!!", "clear", "progress 0"}},
      {"empty", 0, {"progress 0", "info Done!!", "clear", "progress 0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", patternBytes(static_cast<std::size_t>(c.size)));
    RecordingHost split;
    SplitFile(path("f"), 1, split);
    EXPECT_EQ(split.events(), c.events);

  }
}

// The join's bar shows the share of bytes appended, rounded down: it reaches 100
// with the last byte and not before, however many segments there are.
TEST_F(SplitSetTest, JoinProgressIsTheShareOfBytesAppended) {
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
    const std::int64_t count = (size + segment - 1) / segment;
    std::vector<int> expected{0};
    for (std::int64_t n = 1; n <= count; ++n) {
      const std::int64_t done = std::min(n * segment, size);
      expected.push_back(static_cast<int>(done * 100 / size));
    }
    expected.push_back(0);
    RecordingHost join;
    JoinFile(path("f.fsm"), join);
    EXPECT_EQ(join.progressSteps, expected);
    EXPECT_EQ(std::count(join.progressSteps.begin(), join.progressSteps.end(), 100), 1);
    EXPECT_EQ(join.infos, std::vector<std::string>{"Complete!"});
  }
}

// A host that asks to stop once it has been asked `askedBefore` times, and counts
// the bytes it is told.
class StoppingHost : public RecordingHost {
 public:
  explicit StoppingHost(int askedBefore) : m_left(askedBefore) {}
  bool stopRequested() const override { return m_left-- <= 0; }
  void bytesDone(std::int64_t done, std::int64_t total) override {
    lastDone = done;
    lastTotal = total;
  }
  std::int64_t lastDone = -1;
  std::int64_t lastTotal = -1;

 private:
  mutable int m_left;
};

TEST_F(SplitSetTest, AStoppedSplitRemovesItsSegmentsAndWritesNoMainFile) {
  const struct {
    const char* name;
    std::size_t size;
    std::int32_t sizeKB;
    int askedBefore;
    int firstKept;  // the first segment of the earlier set that this run never wrote
  } cases[] = {
      {"before the first segment", 5 * 1024, 1, 0, 1},
      {"after three of five segments", 5 * 1024, 1, 3, 4},
      // A 20 MiB segment is copied in steps; the stop comes inside it.
      {"inside a large segment", 20 << 20, 30 * 1024, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier set of the same name: its segments beyond this run stay, its main
    // file does not (it would count a mix of old and new segments).
    writeFile("f", patternBytes(7 * 1024, 9));
    RecordingHost earlier;
    SplitFile(path("f"), 1, earlier);
    writeFile("f", patternBytes(c.size));
    StoppingHost host(c.askedBefore);
    EXPECT_THROW(SplitFile(path("f"), c.sizeKB, host), splitset::Interrupted);
    std::set<std::string> expected{"f"};
    for (int n = c.firstKept; n <= 7; ++n) expected.insert("f." + std::to_string(n) + ".fss");
    EXPECT_EQ(listing(), expected);
    EXPECT_TRUE(host.infos.empty());
    for (const std::string& name : listing()) fs::remove(path(name));
  }
}

TEST_F(SplitSetTest, AStoppedSplitSaysWhatStopped) {
  writeFile("f", patternBytes(3 * 1024));
  StoppingHost host(1);
  try {
    SplitFile(path("f"), 1, host);
    ADD_FAILURE() << "not interrupted";
  } catch (const splitset::Interrupted& e) {
    EXPECT_EQ(std::string(e.what()),
              "Split of \"" + path("f") + "\" interrupted: the segments it wrote are removed");
  }
  EXPECT_EQ(host.lastDone, 1024);
  EXPECT_EQ(host.lastTotal, 3 * 1024);
}

TEST_F(SplitSetTest, AStoppedJoinLeavesTheEarlierFileAndNoTemporary) {
  const struct {
    const char* name;
    bool earlierFile;
    int askedBefore;
  } cases[] = {
      {"no earlier file, while reading the list", false, 0},
      {"no earlier file, while appending", false, 60},
      {"an earlier file, while appending", true, 60},
      {"an earlier file, at the last safe point", true, 152},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("f", patternBytes(150 * 1024));
    RecordingHost split;
    SplitFile(path("f"), 1, split);
    if (c.earlierFile) {
      writeFile("f", "the earlier file");
    } else {
      fs::remove(path("f"));
    }
    const std::set<std::string> before = listing();
    StoppingHost host(c.askedBefore);
    try {
      JoinFile(path("f.fsm"), host);
      ADD_FAILURE() << "not interrupted";
    } catch (const splitset::Interrupted& e) {
      EXPECT_EQ(std::string(e.what()),
                "Join of \"" + path("f.fsm") + "\" interrupted: nothing was written");
    }
    EXPECT_EQ(listing(), before);
    if (c.earlierFile) {
      EXPECT_EQ(readFile("f"), "the earlier file");
    }
    EXPECT_TRUE(host.infos.empty());
    for (const std::string& name : listing()) fs::remove(path(name));
  }
}

TEST_F(SplitSetTest, OneHundredEqualSegmentsFillTheBarAtTheFiftieth) {
  writeFile("f", patternBytes(100 * 1024));
  RecordingHost host;
  SplitFile(path("f"), 1, host);
  ASSERT_EQ(host.progressSteps.size(), 102u);
  EXPECT_EQ(host.progressSteps[1], 2);
  EXPECT_EQ(host.progressSteps[49], 98);
  EXPECT_EQ(host.progressSteps[50], 100);
  EXPECT_EQ(host.progressSteps[100], 100);
}

// --- splitting: what it replaces, refuses and keeps ------------------------------

TEST_F(SplitSetTest, ReplacesAnEarlierSetAndLeavesHigherSegmentsAlone) {
  writeFile("f", patternBytes(5 * 1024, 1));
  RecordingHost first;
  SplitFile(path("f"), 1, first);
  writeFile("f", patternBytes(2 * 1024 + 10, 2));
  RecordingHost second;
  SplitFile(path("f"), 2, second);

  EXPECT_EQ(readFile("f.fsm"), splitset::mainFileText("f", 2));
  EXPECT_EQ(readFile("f.2.fss"), patternBytes(2 * 1024 + 10, 2).substr(2048));
  for (int n = 3; n <= 5; ++n) {  // from the first split, untouched
    EXPECT_EQ(readFile(SegmentFileName("f", n)), patternBytes(5 * 1024, 1).substr(static_cast<std::size_t>(n - 1) * 1024, 1024));
  }
  fs::remove(path("f"));
  RecordingHost join;
  JoinFile(path("f.fsm"), join);
  EXPECT_EQ(readFile("f"), patternBytes(2 * 1024 + 10, 2)) << "segments above the count are ignored";
}

TEST_F(SplitSetTest, SourceThatCannotBeOpenedIsRefusedAndNothingChanges) {
  fs::create_directory(path("adir"));
  writeFile("held", "data");
  splitset_test::ForeignLock holder(path("held"));
  ASSERT_TRUE(holder.holding());
  for (const std::string name : {"missing", "adir", "held", "adir/"}) {
    SCOPED_TRACE(name);
    const auto before = listing();
    RecordingHost host;
    host.setProgress(42);
    SplitFile(path(name), 1, host);
    EXPECT_EQ(host.errors, std::vector<std::string>{kCantRead});
    EXPECT_TRUE(host.infos.empty());
    EXPECT_FALSE(host.cleared);
    EXPECT_EQ(host.progress(), 42) << "the bar keeps what it showed";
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
  SplitFile(" d/f", 1, host);
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  EXPECT_EQ(host.infos, std::vector<std::string>{"Done!!"});
  EXPECT_EQ(readFile(" d/f.1.fss"), "abc");
  EXPECT_EQ(readFile(" d/f.fsm"), splitset::mainFileText("f", 1));
  EXPECT_FALSE(exists("d/f.1.fss"));
  EXPECT_FALSE(exists("d/f.fsm"));
}

TEST_F(SplitSetTest, ReadOnlySourceSplitsLikeAnyOther) {
  writeFile("ro", patternBytes(3000));
  splitset_test::setReadOnly(path("ro"), true);
  RecordingHost host;
  SplitFile(path("ro"), 1, host);
  EXPECT_EQ(host.infos, std::vector<std::string>{"Done!!"});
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
  EXPECT_TRUE(host.infos.empty());
  EXPECT_FALSE(host.cleared);
}

// A source that would need more segment files than a main file can count is refused
// before any name is looked at or written (a sparse file of 2 TiB and a byte).
TEST_F(SplitSetTest, ASourceNeedingTooManySegmentsIsRefusedAtOnce) {
  writeFile("huge", "");
  fs::resize_file(path("huge"), (std::uintmax_t{1} << 41) + 1);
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
  const struct {
    const char* name;
    const char* obstacle;  // the file of the earlier set that stands in the way
    bool held;             // held by another program; else read-only
    const char* reason;
  } cases[] = {
      {"a read-only list", "f.sha256sums", false, "Access denied"},
      {"a list a verify holds", "f.sha256sums", true, "The file is in use by another program"},
      {"a held segment", "f.3.fss", true, "The file is in use by another program"},
      {"a read-only last segment", "f.5.fss", false, "Access denied"},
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
    writeFile("f", patternBytes(4 * 1024 + 10, 4));
    {
      std::optional<splitset_test::ForeignLock> holder;
      if (c.held) {
        holder.emplace(path(c.obstacle));
        ASSERT_TRUE(holder->holding());
      } else {
        splitset_test::setReadOnly(path(c.obstacle), true);
      }
      RecordingHost host;
      EXPECT_EQ(errorOf([&] { SplitFile(path("f"), 1, host); }),
                "Cannot create file \"" + path(c.obstacle) + "\". " + c.reason);
    }
    splitset_test::setReadOnly(path(c.obstacle), false);
    EXPECT_EQ(readFile("f.fsm"), mainFile);
    EXPECT_EQ(readFile("f.sha256sums"), list);
    fs::remove(path("f"));
    RecordingHost join;
    JoinFile(path("f.fsm"), join);
    EXPECT_EQ(join.infos, std::vector<std::string>{"Complete!"});
    EXPECT_TRUE(readFile("f") == earlier) << "the earlier set no longer joins to its file";
  }
}

TEST_F(SplitSetTest, MainFileThatCannotBeReplacedStopsTheSplitBeforeAnySegment) {
  writeFile("f", patternBytes(3000));
  writeFile("ro.fsm", "old");
  fs::copy_file(path("f"), path("ro"));
  splitset_test::setReadOnly(path("ro.fsm"), true);
  writeFile("held.fsm", "old");
  fs::copy_file(path("f"), path("held"));
  splitset_test::ForeignLock holder(path("held.fsm"));
  ASSERT_TRUE(holder.holding());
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
      {"a\nb", "holding a line break"},
      {"a\rb", "holding a line break"},
      {"a\\b", "holding a backslash"},
      {" lead", "that begins or ends with a blank or a control character"},
      {"trail ", "that begins or ends with a blank or a control character"},
      {"tab\t", "that begins or ends with a blank or a control character"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.name, "data");
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { SplitFile(path(c.name), 1, host); }),
              "Cannot create file \"" + path(c.name + ".fsm") +
                  "\". A main file cannot record a name " + c.why);
    EXPECT_EQ(listing(), std::set<std::string>{c.name});
    EXPECT_TRUE(host.infos.empty());
    fs::remove(path(c.name));
  }
  // Blanks inside the name are fine.
  writeFile("in side", "data");
  RecordingHost host;
  SplitFile(path("in side"), 1, host);
  EXPECT_EQ(host.infos, std::vector<std::string>{"Done!!"});
}

// --- joining ---------------------------------------------------------------------

TEST_F(SplitSetTest, JoinReplacesAnExistingFileAndKeepsItsPermissions) {
  writeSet("out", {"abc", "", "def"});  // an empty segment appends nothing
  writeFile("out", "previous content, longer than the new one");
  fs::permissions(path("out"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  RecordingHost host;
  JoinFile(path("out.fsm"), host);
  EXPECT_EQ(host.infos, std::vector<std::string>{"Complete!"});
  EXPECT_EQ(readFile("out"), "abcdef");
  EXPECT_EQ(fs::status(path("out")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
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
    JoinFile(path("e.fsm"), host);
    if (c.joins) {
      EXPECT_EQ(host.infos, std::vector<std::string>{"Complete!"});
      EXPECT_EQ(readFile("e"), "");
    } else {
      EXPECT_EQ(host.errors, std::vector<std::string>{kCorrupted});
      EXPECT_TRUE(host.infos.empty());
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
  JoinFile(path("elsewhere/any other name.txt"), join);
  EXPECT_EQ(join.infos, std::vector<std::string>{"Complete!"});
  EXPECT_EQ(readFile("elsewhere/movie.avi"), patternBytes(5000));
}

TEST_F(SplitSetTest, CorruptedMainFilesWriteNothing) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"four lines", "Dado Dezevira\r\nV\r\nW\r\nx\r\n"},
      {"wrong signature", "Dado Dezeviro\r\nV\r\nW\r\nx\r\n1\r\n"},
      {"count with a trailing blank", "Dado Dezevira\r\nV\r\nW\r\nx\r\n1 \r\n"},
      {"count out of range", "Dado Dezevira\r\nV\r\nW\r\nx\r\n4294967296\r\n"},
      {"empty file", ""},
  };
  writeFile("x.1.fss", "segment");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("c.fsm", c.text);
    const auto before = listing();
    RecordingHost host;
    host.setProgress(50);
    JoinFile(path("c.fsm"), host);
    EXPECT_EQ(host.errors, std::vector<std::string>{kCorrupted});
    EXPECT_EQ(host.progress(), 0);
    EXPECT_FALSE(host.cleared);
    EXPECT_EQ(listing(), before);
  }
}

TEST_F(SplitSetTest, MissingMainFileRaisesCannotOpen) {
  RecordingHost host;
  host.setProgress(30);
  EXPECT_EQ(errorOf([&] { JoinFile(path("none.fsm"), host); }),
            "Cannot open file \"" + path("none.fsm") + "\". No such file or directory");
  EXPECT_EQ(host.progress(), 0);
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(SplitSetTest, Line4MustNotLeadOutOfTheDirectory) {
  fs::create_directory(path("sub"));
  writeFile("sub/x.1.fss", "segment");
  writeFile("x.1.fss", "segment");
  // "sub/a/.." is "sub" by the names alone, but "other" on disk.
  fs::create_directories(path("other/deeper"));
  fs::create_directory_symlink("../other/deeper", path("sub/a"));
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
      {"a/../x", false},  // through the link: other/x
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line4);
    writeFile("sub/m.fsm", "Dado Dezevira\r\nV\r\nW\r\n" + std::string(c.line4) + "\r\n1\r\n");
    const auto before = listing(path("sub"));
    const auto beforeTop = listing();
    const auto beforeOther = listing(path("other"));
    RecordingHost host;
    JoinFile(path("sub/m.fsm"), host);
    if (c.joins) {
      EXPECT_TRUE(host.errors.empty());
      EXPECT_EQ(readFile("sub/x"), "segment");
      fs::remove(path("sub/x"));
    } else {
      EXPECT_EQ(host.errors, std::vector<std::string>{kCorrupted});
      EXPECT_EQ(listing(path("sub")), before);
      EXPECT_EQ(listing(), beforeTop);
      EXPECT_EQ(listing(path("other")), beforeOther);
    }
  }
}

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
    JoinFile(path("sub\\m.fsm"), host);
    EXPECT_EQ(host.errors, std::vector<std::string>{kCorrupted});
    EXPECT_FALSE(exists("sub/x"));
    EXPECT_FALSE(exists("sub\\x"));
  }
}

TEST_F(SplitSetTest, BlankLine4) {
  const std::string main = "Dado Dezevira\r\nV\r\nW\r\n   \r\n1\r\n";
  writeFile("m.fsm", main);
  {
    SCOPED_TRACE("main file with a directory part: the output would be the directory");
    RecordingHost host;
    JoinFile(path("m.fsm"), host);
    EXPECT_EQ(host.errors, std::vector<std::string>{kCantRecreate});
    EXPECT_EQ(host.progress(), 0);
  }
  {
    SCOPED_TRACE("main file without a directory part: nothing to name");
    const std::string previous = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir()));
    RecordingHost host;
    JoinFile("m.fsm", host);
    ASSERT_TRUE(platform::setCurrentDirectory(previous));
    EXPECT_EQ(host.errors, std::vector<std::string>{kCorrupted});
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
  JoinFile(" d/m.fsm ", host);
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  EXPECT_EQ(host.infos, std::vector<std::string>{"Complete!"});
  EXPECT_EQ(readFile(" d/x"), "one");
  EXPECT_FALSE(exists("d/y"));
}

TEST_F(SplitSetTest, OutputThatCannotBeRecreatedIsLeftAlone) {
  writeSet("ro", {"new"});
  writeFile("ro", "old");
  splitset_test::setReadOnly(path("ro"), true);
  writeSet("held", {"new"});
  writeFile("held", "old");
  splitset_test::ForeignLock holder(path("held"));
  ASSERT_TRUE(holder.holding());
  writeSet("adir", {"new"});
  fs::create_directory(path("adir"));

  for (const std::string name : {"ro", "held", "adir"}) {
    SCOPED_TRACE(name);
    const auto before = listing();
    RecordingHost host;
    JoinFile(path(name + ".fsm"), host);
    EXPECT_EQ(host.errors, std::vector<std::string>{kCantRecreate});
    EXPECT_TRUE(host.infos.empty());
    EXPECT_EQ(host.progress(), 0);
    EXPECT_EQ(listing(), before);
  }
  EXPECT_EQ(readFile("ro"), "old");
  EXPECT_EQ(readFile("held"), "old");
}

TEST_F(SplitSetTest, DirectoryThatCannotBeWritten) {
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
  JoinFile(path("ro/out.fsm"), join);
  EXPECT_EQ(join.errors, std::vector<std::string>{kCantRecreate});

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
    EXPECT_EQ(host.progressSteps, std::vector<int>{0}) << "nothing was appended";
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
  const std::string error = errorOf([&] { JoinFile(path("small/f.fsm"), host); });
  EXPECT_EQ(error, "Cannot write file \"" + path("small/f") + "\". No space left on device");
  EXPECT_TRUE(host.infos.empty());
  EXPECT_EQ(readFile("small/f"), previous);
  EXPECT_EQ(listing(path("small")), before) << "no temporary file";
}

// A host that kills its own process once the first segment has been appended.
class KillingHost : public RecordingHost {
 public:
  void setProgress(int position) override {
    RecordingHost::setProgress(position);
    if (position > 0) ::raise(SIGKILL);
  }
};

TEST_F(SplitSetTest, KilledJoinLeavesThePreviousOutputAndNoTemporaryFile) {
  writeSet("f", {patternBytes(100'000, 1), patternBytes(100'000, 2), patternBytes(100'000, 3)});
  writeFile("f", "previous");
  const auto before = listing();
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
