#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/path.h"

namespace {

TEST(ErrorReportText, AppendsAFullStopAfterBytesThatSortAfterIt) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"Cannot open file \"/a\". No such file or directory",
       "Cannot open file \"/a\". No such file or directory."},
      {"ends in a digit 7", "ends in a digit 7."},
      {"a question?", "a question?."},
      {"Done!!", "Done!!"},
      {"(in brackets)", "(in brackets)"},
      {"File is corrupted.", "File is corrupted."},
      {"a comma,", "a comma,"},      // "," sorts before "."
      {"a hyphen-", "a hyphen-"},    // so does "-"
      {"a slash/", "a slash/."},     // "/" sorts after "."
      {"a blank ", "a blank "},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes above 0x7F sort after "."
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::errorReportText(c.message), c.shown) << c.message;
  }
}

// One text for every failure about a file, composed from its fields; the fields stay
// readable for a front end that words the failure its own way.
TEST(Error, ComposesItsTextFromItsFields) {
  const std::string here = platform::currentDirectory();
  const struct {
    const char* name;
    platform::Error error;
    std::string text;
    std::string reason;
  } cases[] = {
      {"the system's reason, a relative path in full",
       platform::Error("open file", "movie.avi", ENOENT),
       "Cannot open file \"" + here + "/movie.avi\". " + std::strerror(ENOENT), std::strerror(ENOENT)},
      {"a detail in place of the system's text",
       platform::Error("open file", "/a/b", EWOULDBLOCK, "The file is in use by another program"),
       "Cannot open file \"/a/b\". The file is in use by another program",
       "The file is in use by another program"},
      {"a detail that is no sentence follows a colon",
       platform::Error("read checksum list", "/a/b.sha256sums", 0, "line 3 is too long"),
       "Cannot read checksum list \"/a/b.sha256sums\": line 3 is too long", "line 3 is too long"},
      {"no reason at all", platform::Error("join main file", "/a/b.fsm", 0), "Cannot join main file \"/a/b.fsm\"",
       ""},
      {"about no one file", platform::Error("The segment size must be from 1 to 9 KB"),
       "The segment size must be from 1 to 9 KB", "The segment size must be from 1 to 9 KB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.error.what(), c.text) << c.name;
    EXPECT_EQ(c.error.reason(), c.reason) << c.name;
  }
  const platform::Error error("open file", "movie.avi", ENOENT);
  EXPECT_EQ(error.operation(), "open file");
  EXPECT_EQ(error.path(), "movie.avi") << "as the program used it";
  EXPECT_EQ(error.code(), ENOENT);
  EXPECT_EQ(error.detail(), "");
  EXPECT_EQ(platform::Error("no file here").path(), "");
}

TEST(Paths, DirectoryAndFileNameParts) {
  const struct {
    std::string path;
    std::string directory;
    std::string name;
  } cases[] = {
      {"/data/movie.avi", "/data/", "movie.avi"},
      {"movie.avi", "", "movie.avi"},
      {"dir/", "dir/", ""},
      {"/", "/", ""},
      {"C:\\data\\movie.avi", "", "C:\\data\\movie.avi"},  // "\" and ":" are name bytes
      {"a/b\\c:d", "a/", "b\\c:d"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::directoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(platform::fileNamePart(c.path), c.name) << c.path;
  }
}

TEST(Paths, PathFromAFolderKeepsTheNameAsItIs) {
  const struct {
    std::string folder;
    std::string name;
    std::string path;
  } cases[] = {
      {"/home/ann", "movie.avi", "/home/ann/movie.avi"},
      {"/home/ann/", "movie.avi", "/home/ann/movie.avi"},
      {"/", "movie.avi", "/movie.avi"},
      {"/home/ann", "../bob/x ", "/home/ann/../bob/x "},  // blanks and ".." stay
      {"/home/ann", "/etc/x", "/etc/x"},
      {"", "movie.avi", "movie.avi"},
      {"/home/ann", "", "/home/ann/"},
      {"/home/ann", "./deltemp", "/home/ann/deltemp"},
      {"/home/ann", "././a", "/home/ann/a"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::pathFrom(c.folder, c.name), c.path) << c.folder << " + " << c.name;
  }
}

TEST(Paths, FullPathResolvesAgainstTheCurrentDirectory) {
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory("/usr/share"));
  const struct {
    std::string path;
    std::string full;
  } cases[] = {
      {"x", "/usr/share/x"},
      {"./x", "/usr/share/x"},
      {"../x", "/usr/x"},
      {"../../../../x", "/x"},
      {"a//b/./c", "/usr/share/a/b/c"},
      {"a/b/..", "/usr/share/a"},
      {"dir/", "/usr/share/dir/"},
      {"", "/usr/share/"},
      {"/etc/../var/", "/var/"},
      {"..\\x", "/usr/share/..\\x"},  // "\\" is an ordinary byte here
      {"a\\b\\..\\c", "/usr/share/a\\b\\..\\c"},
      {"/", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::fullPath(c.path), c.full) << c.path;
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
}

}  // namespace
