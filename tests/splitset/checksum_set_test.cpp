// Splitting with a checksum list, verified joins and VerifySet, on disk.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../error_of.h"
#include "platform/path.h"
#include "splitset/checksum_list.h"
#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset::JoinFile;
using splitset::SplitFile;
using splitset::VerifySet;
using splitset_test::fsPath;
using splitset_test::patternBytes;
using splitset_test::RecordingHost;
using splitset_test::segmentsTold;
using testing_support::errorOf;

#ifndef _WIN32
// What a shell command prints on its standard output.
std::string outputOf(const std::string& command) {
  std::string text;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "<popen failed>";
  char buffer[4096];
  std::size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, got);
  ::pclose(pipe);
  return text;
}
#endif

class ChecksumSetTest : public splitset_test::TempDirTest {
 protected:
  // Splits name (bytes of size) into 1 KB segments; the source is kept as "<name>.orig".
  void makeSet(const std::string& name, std::size_t size, splitset::SplitOptions options = {}) {
    writeFile(name, patternBytes(size, 7));
    RecordingHost host;
    const splitset::SplitResult result = SplitFile(path(name), 1, host, options);
    ASSERT_EQ(result.segmentCount, static_cast<std::int32_t>((size + 1023) / 1024));
    ASSERT_EQ(result.checksumList, options.checksums);
    fs::rename(fsPath(path(name)), fsPath(path(name + ".orig")));
  }

  void flipByte(const std::string& name, std::size_t offset) {
    std::string bytes = readFile(name);
    bytes.at(offset) = static_cast<char>(bytes[offset] ^ 0x01);
    writeFile(name, bytes);
  }
};

#ifdef _WIN32
// What sha256sum printed on Linux for the segments of makeSet("s<size>", size): the
// list written on Windows must be the same bytes (LF line ends, bare names).
std::string sha256sumOutput(std::size_t size) {
  const std::string blockOf7 = "8df319a1eb080a85a083cc11f6e30eb224c6580e3ed41cabb7253a97f2673f44";
  switch (size) {
    case 0:
      return "";
    case 1:
      return "2e7d2c03a9507ae265ecf5b5356885a53393a2029d241394997265a1a25aefc6  s1.1.fss\n";
    case 1024:
      return blockOf7 + "  s1024.1.fss\n";
    case 11 * 1024 + 5:
      return blockOf7 + "  s11269.1.fss\n"
             "06c9d98fa0929e421408f3831fbc2a377a4e868f8616c03a31afb3b5dca2a300  s11269.2.fss\n"
             "42828dcb7b7b7956c26cf604a32fe1c4e8414b37812237280f54ebcb15bf285e  s11269.3.fss\n"
             "5b2382e8fe850040c55574afa5f717519d376cd4d6ff6a2c6e247b44b3872f41  s11269.4.fss\n"
             "8addd9154baf7bdc0c76f15bc059c1d2a4331e13def97e86e89d1f4416a80d16  s11269.5.fss\n"
             "5fc0f0e44d2c4ba97fd23d262ca8545789ea7fe2802227cdb2d7dcbd857e9a70  s11269.6.fss\n"
             "2b38347d4b7a54ad5ce38a9235f2a77ca0a5a13b58543183756d7e034c0a8768  s11269.7.fss\n"
             "ae86cedd09ee0bed541a42f14c1f90efbf41c4037fdf20a71df53dfe23fbed9d  s11269.8.fss\n"
             "a747cffb17e72f6c7723bfccb3a1b4808a1e028d2a87a554943be6326f4e23bb  s11269.9.fss\n"
             "800be34d559ffeb6b15b0f3646fe09a7e37ea3f9341a2569231befca6cf6cf27  s11269.10.fss\n"
             "147a38b8a5a08f54eee6898fe729ec9fedefd5cde7d27564ea8572b666450399  s11269.11.fss\n"
             "1bc4e9e66400d760e4d153b5a50cfdafcb3c898fe7f8896da0ec32d1bf2486b0  s11269.12.fss\n";
    default:
      ADD_FAILURE() << "no recorded list for " << size << " bytes";
      return "";
  }
}
#endif

TEST_F(ChecksumSetTest, TheListIsWhatSha256sumPrints) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{1024}, std::size_t{11 * 1024 + 5}}) {
    SCOPED_TRACE(size);
    const std::string name = "s" + std::to_string(size);
    makeSet(name, size);
#ifdef _WIN32
    EXPECT_EQ(readFile(name + ".sha256sums"), sha256sumOutput(size));
#else
    std::string names;
    for (std::size_t n = 1; n <= (size + 1023) / 1024; ++n) {
      names += " " + splitset::SegmentFileName(name, static_cast<std::int32_t>(n));
    }
    const std::string expected = size == 0 ? "" : outputOf("cd '" + dir() + "' && sha256sum" + names);
    EXPECT_EQ(readFile(name + ".sha256sums"), expected);
    if (size != 0) {
      EXPECT_EQ(outputOf("cd '" + dir() + "' && sha256sum -c --quiet " + name + ".sha256sums && echo ok"), "ok\n")
          << "sha256sum -c accepts the set";
    }
#endif
  }
}

TEST_F(ChecksumSetTest, OrderOfWritingAndNoListWhenSwitchedOff) {
  makeSet("f", 3000);
  EXPECT_EQ(listing(), (std::set<std::string>{"f.orig", "f.fsm", "f.sha256sums", "f.1.fss", "f.2.fss", "f.3.fss"}));
  // The main file is written last, so it is the newest file of the set.
  const auto mainTime = fs::last_write_time(path("f.fsm"));
  for (const std::string other : {"f.sha256sums", "f.3.fss"}) {
    EXPECT_LE(fs::last_write_time(path(other)), mainTime) << other;
  }
  makeSet("g", 3000, splitset::SplitOptions{.checksums = false, .directory = {}, .checkFreeSpace = true});
  EXPECT_FALSE(exists("g.sha256sums"));
}

// A source name 247 bytes long leaves room for the set's names but not for the
// list's (".sha256sums" takes it past 255 bytes).
TEST_F(ChecksumSetTest, ANameTooLongForAListSplitsOnlyWithoutOne) {
  const std::string name(247, 'n');
  makeSet(name, 3000, splitset::SplitOptions{.checksums = false, .directory = {}, .checkFreeSpace = true});
  EXPECT_TRUE(exists(name + ".fsm"));
  writeFile(name, patternBytes(3000, 7));
  RecordingHost host;
  const std::string error = errorOf([&] { SplitFile(path(name), 1, host); });
  // The same reason on every system, whatever the system says of such a name
  // (Windows finds it invalid, Wine finds no such file).
  EXPECT_EQ(error, "Cannot create file \"" + path(name + ".sha256sums") + "\". File name too long");
}

TEST_F(ChecksumSetTest, AStaleListIsRemovedBeforeTheFirstSegment) {
  makeSet("f", 3000);
  const std::string staleList = readFile("f.sha256sums");
  // A new split of other bytes, without a list: the old list would condemn the new set.
  writeFile("f", patternBytes(2500, 9));
  RecordingHost host;
  SplitFile(path("f"), 1, host, splitset::SplitOptions{.checksums = false, .directory = {}, .checkFreeSpace = true});
  EXPECT_FALSE(exists("f.sha256sums"));
  // With a list, it is replaced by the new one.
  writeFile("f.sha256sums", staleList);
  RecordingHost again;
  SplitFile(path("f"), 1, again);
  EXPECT_NE(readFile("f.sha256sums"), staleList);
  EXPECT_TRUE(VerifySet(path("f.fsm"), again).intact());
}

TEST_F(ChecksumSetTest, GoodSetsJoinWithAndWithoutAList) {
  for (const bool withList : {true, false}) {
    SCOPED_TRACE(withList ? "with a list" : "without a list");
    makeSet("f", 5000, splitset::SplitOptions{.checksums = withList, .directory = {}, .checkFreeSpace = true});
    RecordingHost host;
    const splitset::JoinResult result = JoinFile(path("f.fsm"), host);
    EXPECT_EQ(result.verified, withList);
    EXPECT_EQ(result.segmentCount, 5);
    EXPECT_EQ(result.bytes, 5000);
    EXPECT_EQ(readFile("f"), readFile("f.orig"));
    // Told as without a list: once per segment, in order, once it is appended.
    EXPECT_EQ(host.segments, segmentsTold({1024, 1024, 1024, 1024, 904}));
    fs::remove(path("f"));
  }
}

// Each way a set can be damaged, with what a join and a verification say about it.
TEST_F(ChecksumSetTest, DamagedSets) {
  const auto full = [this](const std::string& name) { return path(name); };
  const std::string list = full("f.sha256sums");
  const std::string fits = "Checksum list \"" + list + "\" does not fit the main file: ";
  const std::string garbled = "Cannot read checksum list \"" + list + "\": line 2: the checksum is not 64 hexadecimal digits";
  const auto damaged = [&](const std::string& segment) {
    return "Segment file \"" + full(segment) + "\" is damaged: its SHA-256 checksum does not match \"" + list + "\"";
  };
  const auto damagedFinding = [&](const std::string& segment) { return "damaged " + full(segment); };
  const auto setLine5 = [this](const std::string& count) {
    const std::string text = splitset::mainFileText("f", 0);
    writeFile("f.fsm", text.substr(0, text.size() - 3) + count + "\r\n");
  };
  const auto editList = [this](const std::function<void(std::string&)>& edit) {
    std::string text = readFile("f.sha256sums");
    edit(text);
    writeFile("f.sha256sums", text);
  };
  const std::size_t lineLength = 64 + 2 + 7 + 1;
  const struct {
    const char* name;
    std::function<void()> damage;
    std::string joinError;                   // "" when the join succeeds
    std::vector<std::string> verifyProblems;  // the report's findings, when verifyError is empty
    std::string verifyError;
  } cases[] = {
      {"flipped byte in a middle segment", [&] { flipByte("f.2.fss", 100); }, damaged("f.2.fss"),
       {damagedFinding("f.2.fss")}, ""},
      {"truncated last segment", [&] { fs::resize_file(path("f.4.fss"), 10); }, damaged("f.4.fss"),
       {damagedFinding("f.4.fss")}, ""},
      {"two damaged segments: the first is named", [&] { flipByte("f.3.fss", 0); flipByte("f.2.fss", 1023); },
       damaged("f.2.fss"), {damagedFinding("f.2.fss"), damagedFinding("f.3.fss")}, ""},
      {"missing segment", [&] { fs::remove(path("f.3.fss")); },
       "Cannot open file \"" + full("f.3.fss") + "\". No such file or directory",
       {"missing " + full("f.3.fss")}, ""},
      {"extra segment file beside the set is ignored", [&] { writeFile("f.5.fss", "extra"); }, "", {}, ""},
      {"count lowered", [&] { setLine5("3"); }, fits + "it lists 4 segment files and the main file counts 3", {},
       fits + "it lists 4 segment files and the main file counts 3"},
      {"count raised", [&] { setLine5("5"); writeFile("f.5.fss", "extra"); },
       fits + "it lists 4 segment files and the main file counts 5", {},
       fits + "it lists 4 segment files and the main file counts 5"},
      {"list with a line too many", [&] { editList([&](std::string& t) { t += t.substr(0, lineLength); }); },
       fits + "it lists 5 segment files and the main file counts 4", {},
       fits + "it lists 5 segment files and the main file counts 4"},
      {"list garbled", [&] { editList([&](std::string& t) { t[lineLength + 10] = 'z'; }); }, garbled, {}, garbled},
      {"list naming other files", [&] { editList([&](std::string& t) { t[lineLength + 66] = 'g'; }); },
       fits + "line 2 names \"g.2.fss\" where segment file \"f.2.fss\" belongs", {},
       fits + "line 2 names \"g.2.fss\" where segment file \"f.2.fss\" belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) fs::remove(path(name));
    makeSet("f", 3500);
    writeFile("f", "previous");
    c.damage();
    const auto before = listing();

    RecordingHost join;
    const std::string joinError = errorOf([&] { JoinFile(path("f.fsm"), join); });
    EXPECT_EQ(joinError, c.joinError);
    if (c.joinError.empty()) {
      EXPECT_EQ(readFile("f"), readFile("f.orig"));
      writeFile("f", "previous");
    } else {
      EXPECT_EQ(readFile("f"), "previous") << "the previous output is intact";
      EXPECT_EQ(listing(), before) << "no temporary file is left";
    }

    RecordingHost verify;
    splitset::VerifyReport report;
    EXPECT_EQ(errorOf([&] { report = VerifySet(path("f.fsm"), verify); }), c.verifyError);
    EXPECT_EQ(splitset_test::findingsOf(report), c.verifyProblems);
    if (!report.problems.empty()) {
      EXPECT_EQ(report.listPath, list);
    }
    if (c.verifyError.empty()) {
      // Every segment is told, in order, with the size checked (none when it is
      // missing): the bytes done reach the sizes' sum with the last one.
      std::vector<std::int64_t> sizes;
      for (std::int32_t n = 1; n <= report.segmentCount; ++n) {
        const std::string segment = path(splitset::SegmentFileName("f", n));
        sizes.push_back(fs::exists(segment) ? static_cast<std::int64_t>(fs::file_size(segment)) : 0);
      }
      EXPECT_EQ(report.segmentCount, 4);
      EXPECT_EQ(verify.segments, segmentsTold(sizes));
    }
  }
}

// A list rewritten by hand or by another tool into a form "sha256sum -c --strict" takes
// still checks the set: it verifies and joins, and a digest changed in its last digit
// condemns its segment. (A set's names hold no backslash, CR or LF, so an escaped line
// carries only the mark; its escapes are read in checksum_list_test.cpp.)
TEST_F(ChecksumSetTest, ListsInOtherFormsCheckTheSet) {
  using Line = std::function<std::string(const std::string& hex, const std::string& name)>;
  const struct {
    const char* name;
    std::string head;  // before the first line
    Line line;         // one line, with its end
    std::string tail;  // after the last line
  } cases[] = {
      {"CR LF", "", [](auto& hex, auto& name) { return hex + "  " + name + "\r\n"; }, ""},
      {"./ before the names", "", [](auto& hex, auto& name) { return hex + " *./" + name + "\n"; }, ""},
      {"tag form", "", [](auto& hex, auto& name) { return "SHA256 (" + name + ") = " + hex + "\n"; }, ""},
      {"tab", "", [](auto& hex, auto& name) { return hex + "\t" + name + "\n"; }, ""},
      {"escaped lines", "", [](auto& hex, auto& name) { return "\\" + hex + "  " + name + "\n"; }, ""},
      {"escaped tag form", "", [](auto& hex, auto& name) { return "\\SHA256 (" + name + ")= " + hex + "\n"; }, ""},
      {"trailing empty line", "", [](auto& hex, auto& name) { return hex + "  " + name + "\n"; }, "\n"},
      {"comments and blank lines", "# made by hand\n\n",
       [](auto& hex, auto& name) { return "  " + hex + " " + name + "\n\n"; }, "# end\n"},
  };
  const std::string name = "f";
  makeSet(name, 3000);
  // The digest and file name of each line as written.
  std::vector<std::pair<std::string, std::string>> entries;
  const std::string written = readFile(name + ".sha256sums");
  for (std::size_t start = 0; start < written.size(); start = written.find('\n', start) + 1) {
    entries.emplace_back(written.substr(start, 64), written.substr(start + 66, written.find('\n', start) - start - 66));
  }
  ASSERT_EQ(entries.size(), 3u);
  const auto rewrite = [&](const auto& form, std::size_t changedSegment) {
    std::string text = form.head;
    for (std::size_t n = 1; n <= entries.size(); ++n) {
      std::string hex = entries[n - 1].first;
      if (n == changedSegment) hex.back() = hex.back() == '0' ? '1' : '0';
      text += form.line(hex, entries[n - 1].second);
    }
    writeFile(name + ".sha256sums", text + form.tail);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rewrite(c, 0);
#ifndef _WIN32  // sha256sum is a Linux program: the forms are checked by the Linux run
    EXPECT_EQ(outputOf("cd '" + dir() + "' && sha256sum -c --strict --quiet '" + name + ".sha256sums' && echo ok"),
              "ok\n")
        << "sha256sum takes the form";
#endif
    RecordingHost verify;
    EXPECT_TRUE(VerifySet(path(name + ".fsm"), verify).intact());
    RecordingHost join;
    EXPECT_TRUE(JoinFile(path(name + ".fsm"), join).verified);
    EXPECT_EQ(readFile(name), readFile(name + ".orig"));
    fs::remove(path(name));

    rewrite(c, 2);
    RecordingHost changed;
    const splitset::VerifyReport report = VerifySet(path(name + ".fsm"), changed);
    EXPECT_EQ(splitset_test::findingsOf(report), std::vector<std::string>{"damaged " + path(name + ".2.fss")});
    EXPECT_EQ(report.listPath, path(name + ".sha256sums"));
  }
}

// Checking a long list takes time of its own: a stop asked for meanwhile ends the
// join or verify as a stop, not with what the rest of the list would have said.
TEST_F(ChecksumSetTest, AStopWhileTheListIsCheckedIsAStop) {
  class StoppedHost : public RecordingHost {
   public:
    bool stopRequested() const override { return true; }
  };
  writeFile("f", patternBytes(3 * 1024));
  RecordingHost split;
  splitset::SplitFile(path("f"), 1, split);
  writeFile("f.sha256sums", readFile("f.sha256sums") + "not a checksum line\n");
  fs::remove(path("f"));
  StoppedHost join;
  EXPECT_THROW(splitset::JoinFile(path("f.fsm"), join), splitset::Interrupted);
  EXPECT_FALSE(exists("f"));
  StoppedHost verify;
  EXPECT_THROW(splitset::VerifySet(path("f.fsm"), verify), splitset::Interrupted);
}

TEST_F(ChecksumSetTest, NoVerifyIgnoresTheList) {
  makeSet("f", 3000);
  flipByte("f.2.fss", 5);
  writeFile("f.sha256sums", "not a list at all\n");
  RecordingHost host;
  EXPECT_FALSE(JoinFile(path("f.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true}).verified);
  std::string expected = readFile("f.orig");
  expected[1024 + 5] = static_cast<char>(expected[1024 + 5] ^ 0x01);
  EXPECT_EQ(readFile("f"), expected) << "joined as the segments are";
}

// A list that is there but cannot be read stops the join and verify, naming it: a
// directory, or a link whose target is gone (never taken for "no list").
TEST_F(ChecksumSetTest, AListThatCannotBeReadStopsTheJoin) {
  const struct {
    const char* name;
    std::function<void()> spoil;
    const char* reason;
  } cases[] = {
      {"a directory", [&] { fs::create_directory(path("f.sha256sums")); }, "Is a directory"},
      {"a dangling link", [&] { fs::create_symlink(path("gone"), path("f.sha256sums")); },
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string why;
    if (std::string(c.name) == "a dangling link" && splitset_test::symbolicLinksUnavailable(&why)) {
      splitset_test::caseLeftOut(c.name, why);
      continue;
    }
    makeSet("f", 3000);
    fs::remove(path("f.sha256sums"));
    c.spoil();
    const std::string error = "Cannot open file \"" + path("f.sha256sums") + "\". " + c.reason;
    RecordingHost host;
    EXPECT_EQ(errorOf([&] { JoinFile(path("f.fsm"), host); }), error);
    EXPECT_FALSE(exists("f"));
    EXPECT_EQ(errorOf([&] { VerifySet(path("f.fsm"), host); }), error);
    fs::remove(path("f.sha256sums"));
  }
}

TEST_F(ChecksumSetTest, VerifyWithoutAListOrWithACorruptedMainFile) {
  makeSet("f", 3000, splitset::SplitOptions{.checksums = false, .directory = {}, .checkFreeSpace = true});
  RecordingHost host;
  EXPECT_EQ(errorOf([&] { VerifySet(path("f.fsm"), host); }),
            "Cannot verify the set of \"" + path("f.fsm") + "\": it has no checksum list \"" +
                path("f.sha256sums") + "\"");
  // A file that is no main file is refused as a join refuses it.
  writeFile("bad.fsm", "Dado Dezevira\r\n");
  try {
    VerifySet(path("bad.fsm"), host);
    ADD_FAILURE() << "no refusal";
  } catch (const splitset::RefusedError& refused) {
    EXPECT_EQ(refused.refusal(), splitset::Refusal::MainFileCorrupted);
    EXPECT_EQ(refused.path(), path("bad.fsm"));
    EXPECT_EQ(refused.reason(), "it has only 1 line, not 5");
  }
#ifdef _WIN32
  // A line 4 that is no UTF-8 names no file here: that is the reason, as a join
  // says it, not a missing list.
  writeFile("odd.fsm", splitset::mainFileText("odd\xFF", 1));
  EXPECT_EQ(errorOf([&] { VerifySet(path("odd.fsm"), host); }),
            "Cannot open file \"" + path("odd\xFF.sha256sums") + "\". The name is not valid UTF-8");
#endif
}

TEST_F(ChecksumSetTest, VerifyNamesASegmentThatCannotBeOpened) {
  makeSet("f", 3000);
  splitset_test::ForeignLock holder(path("f.2.fss"));
  ASSERT_TRUE(holder.holding());
  RecordingHost host;
  const splitset::VerifyReport report = VerifySet(path("f.fsm"), host);
  EXPECT_EQ(splitset_test::findingsOf(report), std::vector<std::string>{"unreadable " + path("f.2.fss") + " (open file, in use)"});
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].number, 2);
  ASSERT_TRUE(report.problems[0].error);
  EXPECT_EQ(report.problems[0].error->fullPath(), path("f.2.fss"));
  EXPECT_EQ(report.segmentCount, 3);
}

TEST_F(ChecksumSetTest, AFullDiskRemovesWhatTheSplitWrote) {
  std::string why;
  if (!mountTmpfs("small", "1m", &why)) GTEST_SKIP() << why;
  writeFile("small/f", patternBytes(700 * 1024));
  for (const bool checksums : {true, false}) {
    for (const std::int32_t kb : {1000, 1, 256}) {
      SCOPED_TRACE(std::to_string(kb) + (checksums ? " KB with a list" : " KB without a list"));
      RecordingHost host;
      // Past the check of the free space, as when the disk fills meanwhile.
      const splitset::SplitOptions options{.checksums = checksums, .directory = {}, .checkFreeSpace = false};
      const std::string error = errorOf([&] { SplitFile(path("small/f"), kb, host, options); });
      EXPECT_EQ(error.rfind("Cannot write file \"" + path("small/f."), 0), 0u) << error;
      EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
      EXPECT_EQ(listing(path("small")), std::set<std::string>{"f"}) << "no segment, list or main file";
    }
  }
}

// The main file is written last; when it cannot be, the list and the segments go too.
TEST_F(ChecksumSetTest, AMainFileThatCannotBeWrittenTakesTheListAndSegmentsAlong) {
  // A tmpfs with room for the root, the source, three segments and the list, but no
  // inode left for the main file.
  std::string why;
  if (!mountTmpfs("few", "1m", &why, "nr_inodes=6")) GTEST_SKIP() << why;
  writeFile("few/f", patternBytes(3000));
  RecordingHost host;
  const std::string error = errorOf([&] { SplitFile(path("few/f"), 1, host); });
  EXPECT_EQ(error, "Cannot create file \"" + path("few/f.fsm") + "\". No space left on device");
  EXPECT_EQ(listing(path("few")), std::set<std::string>{"f"});
}

}  // namespace
