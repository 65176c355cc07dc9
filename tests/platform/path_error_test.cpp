#include <gtest/gtest.h>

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
