/*
 * Checks the main file of a split set, a text of five lines: the first is a signature, the fourth
 * names the file and the fifth counts the segments. The text is built by mainFileText(), parsed
 * from memory whole and in pieces, and then written to and read from disk. One table of cases
 * drives both the whole and the piecewise parse, so the result may not depend on how the bytes
 * arrive. Further tests cover the reasons for a refusal, sharing with other programs, and telling
 * a main file by its content or its name.
 */
#include "splitset/main_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/error.h"
#include "platform/file.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

using splitset::kMaxFileNameLength;
using splitset::MainFileInfo;
using splitset::parseMainFile;

// Takes up 15 + 14 + 25 = 54 bytes. It has to stay above kCases, whose entries are built from it
// at start-up, in the order of definition.
const std::string kHead = "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\n";

std::string lines(const std::string& line4, const std::string& line5,
                  const std::string& end = "\r\n") {
  return kHead + line4 + "\r\n" + line5 + end;
}

TEST(MainFileText, IsTheFiveLinesWithCrLf) {
  const std::string text = splitset::mainFileText("movie.avi", 3);
  EXPECT_EQ(text,
            "Dado Dezevira\r\nVersion 1.00\r\n*Warning* Don't modify!\r\nmovie.avi\r\n3\r\n");
  // 54 bytes of head, 11 for the name and 3 for the count, CR LF included.
  EXPECT_EQ(text.size(), 68u);
  EXPECT_EQ(splitset::mainFileText("x", 0).substr(kHead.size()), "x\r\n0\r\n");
}

struct Case {
  const char* name;
  std::string bytes;
  std::optional<MainFileInfo> expected;
};

const std::string kLongName(kMaxFileNameLength, 'n');

const Case kCases[] = {
    {"as written", lines("movie.avi", "3"), MainFileInfo{"movie.avi", 3}},
    {"LF line ends",
     "Dado Dezevira\nVersion 1.00\n*Warning* Don't modify!\nmovie.avi\n3\n",
     MainFileInfo{"movie.avi", 3}},
    {"CR line ends", "Dado Dezevira\rV\rW\rmovie.avi\r3\r", MainFileInfo{"movie.avi", 3}},
    {"no line end after line 5", lines("movie.avi", "3", ""), MainFileInfo{"movie.avi", 3}},
    {"lines 2 and 3 are not examined", "Dado Dezevira\r\n\r\ngarbage\r\nm\r\n1\r\n",
     MainFileInfo{"m", 1}},
    {"lower-case signature", "dado dezevira\r\nV\r\nW\r\nm\r\n1\r\n", MainFileInfo{"m", 1}},
    {"mixed-case signature", "dAdO DeZeViRa\r\nV\r\nW\r\nm\r\n1\r\n", MainFileInfo{"m", 1}},
    {"blank before the signature", " Dado Dezevira\r\nV\r\nW\r\nm\r\n1\r\n", std::nullopt},
    {"blank after the signature", "Dado Dezevira \r\nV\r\nW\r\nm\r\n1\r\n", std::nullopt},
    {"signature with one more byte", "Dado DezeviraX\r\nV\r\nW\r\nm\r\n1\r\n", std::nullopt},
    {"signature cut short", "Dado Dezevir\r\nV\r\nW\r\nm\r\n1\r\n", std::nullopt},
    {"a very long line 1", std::string(100'000, 'D') + "\r\nV\r\nW\r\nm\r\n1\r\n", std::nullopt},
    {"only 4 lines", kHead + "movie.avi\r\n", std::nullopt},
    {"6 lines, the sixth ignored", lines("m", "2") + "anything at all\r\n",
     MainFileInfo{"m", 2}},
    {"empty file", "", std::nullopt},
    {"line 4 trimmed of blanks", lines("  movie.avi  ", "3"), MainFileInfo{"movie.avi", 3}},
    {"line 4 trimmed of controls", lines("\t\x01movie.avi\x1f\x20\x0b", "3"),
     MainFileInfo{"movie.avi", 3}},
    {"blanks inside line 4 stay", lines(" my movie.avi ", "3"), MainFileInfo{"my movie.avi", 3}},
    {"bytes above 0x20 stay, 0x7F and 0xA0 included", lines("\x7F" "a\xA0", "3"),
     MainFileInfo{"\x7F" "a\xA0", 3}},
    {"blank line 4", lines("   ", "3"), MainFileInfo{"", 3}},
    {"line 5 hexadecimal", lines("m", "$A"), MainFileInfo{"m", 10}},
    {"line 5 with a plus sign", lines("m", "+5"), MainFileInfo{"m", 5}},
    {"line 5 with leading blanks", lines("m", "  7"), MainFileInfo{"m", 7}},
    {"line 5 negative", lines("m", "-1"), MainFileInfo{"m", -1}},
    {"line 5 with a trailing blank", lines("m", "7 "), std::nullopt},
    {"line 5 with a letter after the digits", lines("m", "7a"), std::nullopt},
    {"line 5 empty", lines("m", ""), std::nullopt},
    {"line 5 a prefix alone", lines("m", "0x"), std::nullopt},
    {"line 5 out of range", lines("m", "2147483648"), std::nullopt},
    {"line 5 eight hex digits", lines("m", "$FFFFFFFF"), MainFileInfo{"m", -1}},
    {"line 5 nine hex digits", lines("m", "$1FFFFFFFF"), std::nullopt},
    {"NUL before line 5 begins", kHead + "m\r\n" + std::string(1, '\0') + "3\r\n", std::nullopt},
    {"NUL in line 2", "Dado Dezevira\r\nVer" + std::string(1, '\0') + "\r\nW\r\nm\r\n3\r\n",
     std::nullopt},
    {"NUL inside line 5 ends it", kHead + "m\r\n12" + std::string(1, '\0') + "x\r\n",
     MainFileInfo{"m", 12}},
    {"NUL after line 5", lines("m", "4") + std::string(1, '\0') + "junk",
     MainFileInfo{"m", 4}},
    {"line 4 at the length limit", lines(kLongName, "1"), MainFileInfo{kLongName, 1}},
    {"line 4 past the length limit", lines(kLongName + "n", "1"), std::nullopt},
    {"line 4 at the limit with many trailing blanks",
     lines(" " + kLongName + std::string(100'000, ' '), "1"), MainFileInfo{kLongName, 1}},
    {"line 4 whose inner blanks take it past the limit",
     lines(kLongName + std::string(10, ' ') + "n", "1"), std::nullopt},
};

TEST(MainFileReading, FollowsTheLineRules) {
  for (const Case& c : kCases) {
    EXPECT_EQ(parseMainFile(c.bytes), c.expected) << c.name << " (whole)";
  }
}

// What is not a main file is refused with the reason, whatever the pieces it comes in.
TEST(MainFileReading, SaysWhyItIsNotAMainFile) {
  const struct {
    const char* name;
    std::string bytes;
    const char* why;
  } cases[] = {
      {"empty file", "", "it is empty"},
      {"another text", "not a main file\r\n", "its first line is not \"Dado Dezevira\""},
      {"a very long line 1", std::string(100'000, 'D') + "\r\n",
       "its first line is not \"Dado Dezevira\""},
      {"NUL first", std::string(1, '\0') + lines("m", "1"), "its first line is not \"Dado Dezevira\""},
      {"the signature alone", "Dado Dezevira", "it has only 1 line, not 5"},
      {"only 4 lines", kHead + "movie.avi\r\n", "it has only 4 lines, not 5"},
      {"NUL before line 5 begins", kHead + "m\r\n" + std::string(1, '\0') + "3\r\n",
       "it has only 4 lines, not 5"},
      {"line 5 with a letter", lines("m", "7a"), "line 5 is not a segment count"},
      {"line 5 empty", lines("m", ""), "line 5 is not a segment count"},
      {"line 4 past the length limit", lines(kLongName + "n", "1"),
       "line 4 is longer than any name a file can have"},
  };
  for (const auto& c : cases) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}}) {
      // The preset text shows up if parseMainFile() refuses without giving a reason, and the
      // reason of one run cannot pass for that of the next.
      std::string why = "untouched";
      EXPECT_EQ(parseMainFile(c.bytes, size, &why), std::nullopt) << c.name;
      EXPECT_EQ(why, c.why) << c.name << " (pieces of " << size << ")";
    }
  }
}

TEST(MainFileReading, GivesTheSameResultForAnyPieceSize) {
  for (const Case& c : kCases) {
    if (c.bytes.size() > 1000) {
      // Every size on a text of 100,000 bytes would mean parsing about 10^10 bytes for a single
      // case, so long texts get four sizes only.
      for (const std::size_t size : {1u, 7u, 4096u, 65536u}) {
        EXPECT_EQ(parseMainFile(c.bytes, size), c.expected) << c.name << " (pieces of " << size << ")";
      }
      continue;
    }
    // Every size up to the whole: each line end falls on a piece boundary for some.
    for (std::size_t size = 1; size <= c.bytes.size(); ++size) {
      EXPECT_EQ(parseMainFile(c.bytes, size), c.expected) << c.name << " (pieces of " << size << ")";
    }
  }
}

TEST(MainFileReading, CrLfSplitAcrossPiecesIsOneLineEnd) {
  // Pieces end right after every CR: an LF starting the next piece must not make an
  // empty line, which would shift line 4 and line 5.
  splitset::MainFileReader reader;
  // The last piece is a lone LF that belongs to the CR after 42; it must neither add a line nor
  // spoil the number.
  for (const char* piece : {"Dado Dezevira\r", "\nVersion 1.00\r", "\n*Warning*\r", "\nname\r",
                            "\n42\r", "\n"}) {
    reader.feed(piece);
  }
  EXPECT_EQ(reader.finish(), (MainFileInfo{"name", 42}));
}

class MainFileOnDisk : public splitset_test::TempDirTest {};

TEST_F(MainFileOnDisk, WritesReplacingAnOldFileAndReadsBack) {
  // Longer than the 68 bytes that replace it, so a leftover tail of the old file would show in the
  // comparison.
  writeFile("set.fsm", std::string(5000, 'x'));
  splitset::writeMainFile(path("set.fsm"), "movie.avi", 3);
  EXPECT_EQ(readFile("set.fsm"), splitset::mainFileText("movie.avi", 3));
  EXPECT_EQ(splitset::readMainFile(path("set.fsm")), (MainFileInfo{"movie.avi", 3}));
  EXPECT_EQ(listing(), std::set<std::string>{"set.fsm"}) << "no temporary file is left";
}

TEST_F(MainFileOnDisk, ReadsOnlyTheFirstLinesOfAHugeFile) {
  // Five valid lines and then 64 GiB (sparse): reading it all would take minutes
  // and reading it into memory would fail.
  writeFile("big.fsm", splitset::mainFileText("big", 9));
  splitset_test::resizeFile(path("big.fsm"), std::uint64_t{64} << 30);
  EXPECT_EQ(splitset::readMainFile(path("big.fsm")), (MainFileInfo{"big", 9}));
}

TEST_F(MainFileOnDisk, MissingFileRaisesCannotOpen) {
  try {
    (void)splitset::readMainFile(path("none.fsm"));
    FAIL() << "no error";
  } catch (const platform::Error& error) {
    EXPECT_EQ(std::string(error.what()),
              "Cannot open file \"" + path("none.fsm") + "\". No such file or directory");
  }
}

TEST_F(MainFileOnDisk, OthersMayReadButNotWriteMeanwhile) {
  splitset::writeMainFile(path("set.fsm"), "m", 1);
  {
    // An open reader that shares reading does not hinder readMainFile(). It is closed at the end
    // of the block, before the writer below takes the file.
    const platform::File reader = platform::File::openRead(path("set.fsm"), platform::Share::Read);
    EXPECT_EQ(splitset::readMainFile(path("set.fsm")), (MainFileInfo{"m", 1}));
  }
  splitset_test::ForeignLock writer(path("set.fsm"));
  ASSERT_TRUE(writer.holding());
  EXPECT_THROW((void)splitset::readMainFile(path("set.fsm")), platform::Error);
}

// A main file is told by its first line, as reading checks it, whatever follows.
TEST(MainFileContent, BeginsWithTheSignatureLine) {
  // The line end may be missing, but the line has to hold the signature and nothing more; only
  // letter case is free. The NUL case needs its length of 15, or the string would stop after 13
  // bytes.
  const struct {
    std::string bytes;
    bool mainFile;
  } cases[] = {
      {kHead, true},
      {"DADO dezevira\n", true},
      {"Dado Dezevira\r", true},
      {"Dado Dezevira", true},                   // a one-line file: a damaged main file
      {std::string("Dado Dezevira\0x", 15), true},  // a NUL ends the text
      {"Dado DezeviraX\r\n", false},
      {"Dado Dezevira \r\n", false},
      {" Dado Dezevira\r\n", false},
      {"Dado Dezevir", false},
      {"\xEF\xBB\xBF" "Dado Dezevira\r\n", false},  // a byte-order mark is no part of it
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(splitset::beginsWithSignature(c.bytes), c.mainFile) << c.bytes;
  }
}

TEST_F(MainFileOnDisk, IsToldByItsContentWhenItCanBeRead) {
  // The names mislead: the real main file lacks the .fsm ending and notes.fsm is ordinary text.
  // The answer has three values, true or false when the content could be read and nullopt when it
  // could not, so an empty file gives false but a missing one or a folder gives nullopt.
  writeFile("h.bin main", splitset::mainFileText("h.bin", 2));
  writeFile("notes.fsm", "Dado, the plan\r\n");
  writeFile("empty.fsm", "");
  EXPECT_EQ(splitset::startsAsMainFile(path("h.bin main")), true);
  EXPECT_EQ(splitset::startsAsMainFile(path("notes.fsm")), false);
  EXPECT_EQ(splitset::startsAsMainFile(path("empty.fsm")), false);
  EXPECT_EQ(splitset::startsAsMainFile(path("none.fsm")), std::nullopt);
  EXPECT_EQ(splitset::startsAsMainFile(dir()), std::nullopt);  // a folder
#ifndef _WIN32
  // One that a program holds for writing is looked at all the same (Windows lets
  // nobody open a file held that way).
  splitset_test::ForeignLock writer(path("h.bin main"));
  ASSERT_TRUE(writer.holding());
  EXPECT_EQ(splitset::startsAsMainFile(path("h.bin main")), true);
#endif
}

#ifndef _WIN32
// A pipe is not opened: that would let a waiting writer go on into a pipe closed
// at once.
TEST_F(MainFileOnDisk, APipeIsNotOpened) {
  const std::string pipe = path("pipe.fsm");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit(), which skips exit handlers and the test's own clean-up, both
  // of them the parent's business. Its status is 1 if the open succeeded and 2 if it failed.
  if (child == 0) {
    // Opening for writing waits until someone opens the pipe for reading.
    const int fd = ::open(pipe.c_str(), O_WRONLY);
    ::_exit(fd >= 0 ? 1 : 2);
  }
  EXPECT_EQ(splitset::startsAsMainFile(pipe), std::nullopt);
  ::usleep(200'000);
  int status = 0;
  // With WNOHANG waitpid() returns 0 while the child still runs; the child's id here would mean
  // that startsAsMainFile() had opened the pipe and let the writer through.
  EXPECT_EQ(::waitpid(child, &status, WNOHANG), 0) << "the writer went on";
  // O_NONBLOCK lets this open return even with no writer there, so the parent cannot hang in it.
  const int fd = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);  // lets it go
  // The read end stays open until the child has ended; were it closed sooner, a child that had not
  // yet reached its open would wait for ever.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(fd);
  EXPECT_EQ(WEXITSTATUS(status), 1);
}
#endif

}  // namespace

namespace {

// Only the end of the path counts: "/x/.fsm" passes with nothing before the dot, while "a.fsm/"
// fails because of its slash.
TEST(MainFileName, IsToldByItsEndingInAnyCase) {
  for (const char* name : {"a.fsm", "SET.FSM", "b.Fsm", "/x/.fsm", "dir.bin/a b.fsm"}) {
    EXPECT_TRUE(splitset::looksLikeMainFileName(name)) << name;
  }
  for (const char* name : {"a.fsm.bin", "afsm", "fsm", "a.fss", "a.fsm/", ""}) {
    EXPECT_FALSE(splitset::looksLikeMainFileName(name)) << name;
  }
}

}  // namespace
