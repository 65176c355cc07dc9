// Sets made in another folder than the source's, files joined to another name or
// folder, and the refusal of what cannot fit in the free space.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../error_of.h"
#include "platform/error.h"
#include "platform/file_access.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset::JoinFile;
using splitset::JoinOptions;
using splitset::SplitFile;
using splitset::SplitOptions;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using splitset_test::StoppingHost;
using testing_support::errorOf;

// An empty directory puts the set beside the source, which the split in place further down relies
// on. The free-space check is on in every split that takes its options from here.
SplitOptions into(const std::string& directory, bool checksums = true) {
  return SplitOptions{.checksums = checksums, .directory = directory, .checkFreeSpace = true};
}

// Callers give one of the two: outputPath is the full path of the joined file, while directory
// changes just the folder and keeps the name, so "dst" gives dst/f for a set of f.
JoinOptions joinTo(const std::string& outputPath, const std::string& directory = {}) {
  return JoinOptions{.verify = true, .outputPath = outputPath, .directory = directory, .checkFreeSpace = true};
}

class PlacesTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    fs::create_directory(splitset_test::fsPath(path("src")));
    fs::create_directory(splitset_test::fsPath(path("dst")));
  }
};

TEST_F(PlacesTest, ASplitIntoAnotherFolderWritesTheSameSetAsASplitInPlace) {
  // At 1 KB a segment, 2 * 1024 + 5 bytes give segments of 1024, 1024 and 5 bytes, and 11 * 1024
  // bytes reach two-digit segment numbers; 300 KB stay within one segment of 1400 KB.
  const struct {
    const char* name;
    std::int64_t size;
    std::int32_t kb;
    bool checksums;
  } cases[] = {
      {"empty", 0, 1, true},
      {"three segments and a list", 2 * 1024 + 5, 1, true},
      {"more than 9 segments, no list", 11 * 1024, 1, false},
      {"one large segment", 300 * 1024, 1400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs fresh folders, because the one before leaves its joined file and set in dst
    // and the set of the split in place in src.
    for (const char* folder : {"src", "dst"}) fs::remove_all(splitset_test::fsPath(path(folder)));
    fs::create_directory(splitset_test::fsPath(path("src")));
    fs::create_directory(splitset_test::fsPath(path("dst")));
    const std::string bytes = patternBytes(static_cast<std::size_t>(c.size));
    writeFile("src/movie.avi", bytes);
    // An earlier set in the folder, of more segments, goes whole.
    writeFile("dst/movie.avi.fsm", splitset::mainFileText("movie.avi", 40));
    // No case makes more than 11 segments, so most of these 40 are not overwritten by name and
    // have to be deleted; the comparison of the whole folder below would show any that stayed.
    for (int n = 1; n <= 40; ++n) writeFile("dst/" + splitset::SegmentFileName("movie.avi", n), "old");

    RecordingHost there;
    const splitset::SplitResult result =
        SplitFile(path("src/movie.avi"), c.kb, there, into(path("dst"), c.checksums));
    EXPECT_EQ(result.mainFilePath, path("dst/movie.avi.fsm"));
    // Has to be checked before the split in place, which fills this folder.
    EXPECT_EQ(listing(path("src")), std::set<std::string>{"movie.avi"}) << "nothing beside the source";

    RecordingHost inPlace;
    SplitFile(path("src/movie.avi"), c.kb, inPlace, into("", c.checksums));
    // The set made beside the source is the model; the source is taken out of it, as dst gets no
    // copy.
    std::map<std::string, std::string> expected = contentsOf("src");
    expected.erase("movie.avi");
    EXPECT_EQ(contentsOf("dst"), expected);
    EXPECT_EQ(there.segments, inPlace.segments);

    // The set joins where it is, into the file that was split.
    fs::remove(splitset_test::fsPath(path("src/movie.avi")));
    RecordingHost join;
    JoinFile(path("dst/movie.avi.fsm"), join);
    // Compared inside EXPECT_TRUE, so a failure does not print the whole binary content.
    EXPECT_TRUE(readFile("dst/movie.avi") == bytes);
  }
}

TEST_F(PlacesTest, ASplitIntoAFolderChecksItAndTheNamesThere) {
  writeFile("src/f", patternBytes(3000));
  writeFile("file", "not a folder");
  const struct {
    const char* name;
    std::string folder;
    std::string error;
  } cases[] = {
      {"no such folder", path("none"),
       "Cannot put a set into folder \"" + path("none") + "\". There is no such folder"},
      {"a file", path("file"), "Cannot put a set into folder \"" + path("file") + "\". It is not a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    // The split neither makes the missing folder nor touches the plain file that stands where a
    // folder was expected.
    EXPECT_EQ(errorOf([&] { SplitFile(path("src/f"), 1, host, into(c.folder)); }), c.error);
    EXPECT_FALSE(exists("none"));
    EXPECT_EQ(readFile("file"), "not a folder");
  }
  {
    SCOPED_TRACE("a name of the set there is the source itself");
    // 3000 bytes at 1 KB make three segments, so f.2.fss is a name the split needs. It shares its
    // data with the source, and writing through it would change the bytes being split.
    fs::create_hard_link(splitset_test::fsPath(path("src/f")), splitset_test::fsPath(path("dst/f.2.fss")));
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { SplitFile(path("src/f"), 1, host, into(path("dst"))); }),
              "Cannot create file \"" + path("dst/f.2.fss") +
                  "\". It is the source itself under another name (a hard link to it)");
    // f.1.fss is absent too, although its name was free: a refusal over one name leaves none of
    // the set behind.
    EXPECT_EQ(listing(path("dst")), std::set<std::string>{"f.2.fss"});
    EXPECT_TRUE(readFile("src/f") == patternBytes(3000));
  }
}

TEST_F(PlacesTest, ALinkAtANameOfTheSetInTheFolderIsReplacedNotFollowed) {
  std::string why;
  if (splitset_test::symbolicLinksUnavailable(&why)) GTEST_SKIP() << why;
  writeFile("src/f", patternBytes(3000));
  writeFile("elsewhere", "keep");
  // Unlike a hard link to the source, a symbolic link is no reason to refuse. Both names point at
  // one file, whose "keep" would be lost if either link were written through.
  fs::create_symlink(splitset_test::fsPath(path("elsewhere")), splitset_test::fsPath(path("dst/f.1.fss")));
  fs::create_symlink(splitset_test::fsPath(path("elsewhere")), splitset_test::fsPath(path("dst/f.fsm")));
  RecordingHost host;
  SplitFile(path("src/f"), 1, host, into(path("dst")));
  EXPECT_EQ(readFile("elsewhere"), "keep");
  EXPECT_FALSE(fs::is_symlink(splitset_test::fsPath(path("dst/f.1.fss"))));
  EXPECT_FALSE(fs::is_symlink(splitset_test::fsPath(path("dst/f.fsm"))));
  EXPECT_TRUE(readFile("dst/f.1.fss") == patternBytes(3000).substr(0, 1024));
}

TEST_F(PlacesTest, ASplitIntoAFolderThatCannotBeWrittenWritesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "only an access-control list makes a folder refuse new files on Windows, and Wine keeps none";
#endif
  std::string why;
  // Permission bits do not hold root back, so root gets a read-only mount instead, and the test is
  // skipped where mounting fails.
  if (splitset_test::runningAsRoot()) {
    if (!mountTmpfs("ro", "1m", &why)) GTEST_SKIP() << why;
    ASSERT_TRUE(remountReadOnly("ro"));
  } else {
    fs::create_directory(path("ro"));
    fs::permissions(path("ro"), fs::perms::owner_read | fs::perms::owner_exec);
  }
  writeFile("src/f", patternBytes(3000));
  RecordingHost host;
  const std::string error = errorOf([&] { SplitFile(path("src/f"), 1, host, into(path("ro"))); });
  // rfind() from position 0 matches only at the start. The system's reason after it is left open,
  // as a read-only mount and a missing permission give different ones.
  EXPECT_EQ(error.rfind("Cannot create file \"" + path("ro/f.1.fss") + "\". ", 0), 0u) << error;
  EXPECT_TRUE(listing(path("ro")).empty());
  EXPECT_EQ(listing(path("src")), std::set<std::string>{"f"});
}

TEST_F(PlacesTest, AStoppedSplitIntoAFolderLeavesNothingThere) {
  writeFile("src/f", patternBytes(5 * 1024));
  // A full split would make five segments. The second round relies on the first having left dst
  // empty.
  for (const int askedBefore : {0, 3}) {
    SCOPED_TRACE(askedBefore);
    StoppingHost host(askedBefore);
    EXPECT_THROW(SplitFile(path("src/f"), 1, host, into(path("dst"))), splitset::Interrupted);
    EXPECT_TRUE(listing(path("dst")).empty());
    EXPECT_EQ(listing(path("src")), std::set<std::string>{"f"});
  }
}

TEST_F(PlacesTest, AJoinWritesTheFileWhereItIsAsked) {
  const std::string bytes = patternBytes(5000);
  writeFile("src/f", bytes);
  RecordingHost split;
  SplitFile(path("src/f"), 1, split);
  fs::remove(splitset_test::fsPath(path("src/f")));
  // Taken once the source is gone, so it holds the set alone and a joined file left in src would
  // show as a difference.
  const auto set = contentsOf("src");
  const struct {
    const char* name;
    JoinOptions options;
    std::string output;
  } cases[] = {
      {"-o another folder", joinTo(path("dst/g")), "dst/g"},
      {"-o another name beside the set", joinTo(path("src/copy of f")), "src/copy of f"},
      {"-C another folder", joinTo("", path("dst")), "dst/f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier file there is replaced.
    writeFile(c.output, "earlier");
    RecordingHost host;
    const splitset::JoinResult result = JoinFile(path("src/f.fsm"), host, c.options);
    EXPECT_EQ(result.outputPath, path(c.output));
    EXPECT_TRUE(result.verified);
    EXPECT_TRUE(readFile(c.output) == bytes);
    // The second case writes into src itself, so its output has to go before that folder is
    // compared with the set.
    fs::remove(splitset_test::fsPath(path(c.output)));
    EXPECT_EQ(contentsOf("src"), set) << "the set as it was, nothing beside it";
  }
}

TEST_F(PlacesTest, AJoinNeverWritesOverAFileOfItsSetWhereverItIsAsked) {
  writeFile("src/f", patternBytes(3000));
  RecordingHost split;
  SplitFile(path("src/f"), 1, split);
  fs::remove(splitset_test::fsPath(path("src/f")));
  // Neither the name nor the folder of this link points to the set; only the file behind it is
  // segment 2, so comparing paths would miss it.
  fs::create_hard_link(splitset_test::fsPath(path("src/f.2.fss")), splitset_test::fsPath(path("dst/link")));
  const auto set = contentsOf("src");
  const struct {
    const char* name;
    JoinOptions options;
    std::string why;
  } cases[] = {
      {"a segment", joinTo(path("src/f.1.fss")), "It is segment file 1 of the set being joined"},
      {"the main file", joinTo(path("src/f.fsm")), "It is the main file of the set being joined"},
      {"the list", joinTo(path("src/f.sha256sums")), "It is the checksum list of the set being joined"},
      {"a segment under another name elsewhere", joinTo(path("dst/link")),
       "It is segment file 2 of the set being joined"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingHost host;
    try {
      JoinFile(path("src/f.fsm"), host, c.options);
      // ADD_FAILURE() records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "joined";
    } catch (const splitset::RefusedError& refused) {
      EXPECT_EQ(refused.refusal(), splitset::Refusal::OutputNotReplaceable);
      EXPECT_EQ(refused.reason(), c.why);
    }
    EXPECT_EQ(contentsOf("src"), set);
  }
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { JoinFile(path("src/f.fsm"), host, joinTo("", path("none"))); }),
            "Cannot put the joined file into folder \"" + path("none") + "\". There is no such folder");
  EXPECT_EQ(listing(path("dst")), std::set<std::string>{"link"});
}

// --- free space -----------------------------------------------------------------

TEST_F(PlacesTest, WhatCannotFitInTheFreeSpaceIsRefusedWritingNothing) {
  std::string why;
  if (!mountTmpfs("small", "1m", &why)) GTEST_SKIP() << why;
  const std::string big = patternBytes(2 * 1024 * 1024);
  writeFile("src/big", big);
  writeFile("src/small", patternBytes(300 * 1024, 2));
  {
    SCOPED_TRACE("a split");
    RecordingHost host;
    try {
      // 2048 KB at 1400 KB a segment would be two segments, the first already larger than the 1
      // MiB mount.
      SplitFile(path("src/big"), 1400, host, into(path("small")));
      ADD_FAILURE() << "split";
    } catch (const splitset::NotEnoughSpaceError& refused) {
      // Exactly the size of the source: nothing is added for the main file or the checksum list.
      EXPECT_EQ(refused.needed(), 2 * 1024 * 1024);
      EXPECT_LE(refused.free(), 1024 * 1024);
      EXPECT_EQ(refused.fullPath(), path("small/"));
      EXPECT_EQ(refused.kind(), platform::ErrorKind::NoSpace);
    }
    EXPECT_TRUE(listing(path("small")).empty());
    EXPECT_TRUE(host.bytes.empty()) << "nothing was written";
  }
  {
    SCOPED_TRACE("a join");
    RecordingHost split;
    SplitFile(path("src/big"), 1400, split);
    writeFile("small/big", "earlier");
    RecordingHost host;
    // Replacing the earlier file would free only its 7 bytes, far from the 2 MiB needed, so the
    // refusal has to come while that file is still whole.
    EXPECT_THROW(JoinFile(path("src/big.fsm"), host, joinTo("", path("small"))), splitset::NotEnoughSpaceError);
    EXPECT_EQ(listing(path("small")), std::set<std::string>{"big"});
    EXPECT_EQ(readFile("small/big"), "earlier");
  }
  {
    SCOPED_TRACE("what fits");
    RecordingHost host;
    // The set of 300 KB and the file of 300 KB joined beside it come to about 600 KB, which the 1
    // MiB mount can hold.
    SplitFile(path("src/small"), 100, host, into(path("small")));
    EXPECT_EQ(listing(path("small")).count("small.fsm"), 1u);
    RecordingHost join;
    JoinFile(path("small/small.fsm"), join, joinTo(path("small/joined")));
    EXPECT_TRUE(readFile("small/joined") == readFile("src/small"));
  }
}

TEST_F(PlacesTest, WhatAnEarlierSetOfTheNameFreesCounts) {
  std::string why;
  if (!mountTmpfs("small", "1m", &why)) GTEST_SKIP() << why;
  // 600 KB of an earlier set of the name leave too little room for 700 KB, but the
  // split replaces them.
  writeFile("src/f", patternBytes(600 * 1024, 1));
  RecordingHost first;
  SplitFile(path("src/f"), 100, first, into(path("small"), false));
  writeFile("src/f", patternBytes(700 * 1024, 2));
  const std::optional<std::int64_t> free = platform::freeSpace(path("small"));
  ASSERT_TRUE(free);
  // Without this the test would prove nothing: at most 1024 - 600 = 424 KB may be free, too little
  // for 700 KB unless the earlier set is counted.
  ASSERT_LT(*free, 700 * 1024);
  RecordingHost host;
  // Old and new segments together would take 1300 KB, so earlier ones have to go before the new
  // set is complete. A refusal would throw and so fail the test.
  SplitFile(path("src/f"), 100, host, into(path("small"), false));
  RecordingHost join;
  // Joined into dst, because beside the new set the mount has at most 324 KB left.
  JoinFile(path("small/f.fsm"), join, joinTo(path("dst/f")));
  EXPECT_TRUE(readFile("dst/f") == patternBytes(700 * 1024, 2));
}

}  // namespace
