/*
 * Checks the platform layer's error type and its path functions by the values they give back, with
 * tables of cases. The error tests build platform::Error objects directly and read their fields
 * and texts, so they open no file. The path tests pass strings through the functions that split,
 * join and resolve paths, where only "/" separates the parts. The one state shared with the rest
 * of the process is the current directory, which the test of fullPath changes and must put back.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/error.h"
#include "platform/path.h"

namespace {

// The kind says what went wrong in terms every system has; the system's own number
// stays beside it.
TEST(Error, TakesItsKindFromTheSystemsNumber) {
  // Several numbers may lead to one kind: ENOENT and ENOTDIR both give NotFound. EIO and 0 both
  // end in Other, so an error without a system number still has a kind.
  const struct {
    int code;
    platform::ErrorKind kind;
  } cases[] = {
      {ENOENT, platform::ErrorKind::NotFound},       {ENOTDIR, platform::ErrorKind::NotFound},
      {EACCES, platform::ErrorKind::AccessDenied},   {EPERM, platform::ErrorKind::AccessDenied},
      {EWOULDBLOCK, platform::ErrorKind::InUse},     {ETXTBSY, platform::ErrorKind::InUse},
      {EBUSY, platform::ErrorKind::InUse},           {ENOSPC, platform::ErrorKind::NoSpace},
      {EDQUOT, platform::ErrorKind::NoSpace},        {EROFS, platform::ErrorKind::ReadOnly},
      {EEXIST, platform::ErrorKind::Exists},         {EISDIR, platform::ErrorKind::IsDirectory},
      {ENAMETOOLONG, platform::ErrorKind::NameTooLong}, {EINTR, platform::ErrorKind::Interrupted},
      {EIO, platform::ErrorKind::Other},             {0, platform::ErrorKind::Other},
  };
  for (const auto& c : cases) {
    const platform::Error error("open file", "a", "/a", c.code);
    // The rows have no names, so the number is printed to tell which one failed.
    EXPECT_EQ(error.kind(), c.kind) << c.code;
    EXPECT_EQ(error.code(), c.code);
  }
  // A kind given without a system number: code() says that there was none.
  const platform::Error given("replace file", "a", "/a", platform::ErrorKind::NotFound, "There is no such file");
  // The given kind wins over the one the number would lead to: code 0 alone gives Other, as in the
  // last row above.
  EXPECT_EQ(given.kind(), platform::ErrorKind::NotFound);
  EXPECT_EQ(given.code(), 0);
}

// One text for every failure about a file, composed from its fields; the fields stay
// readable for a front end that words the failure its own way.
TEST(Error, ComposesItsTextFromItsFields) {
  using platform::ReasonForm;
  // The text names the full path, not the path as given: "movie.avi" appears as "/here/movie.avi".
  // A Sentence reason follows ". ", a Continuation follows ": ", and without a reason the text
  // ends after the quoted path. Expected system texts come from strerror because their wording
  // differs between systems.
  const struct {
    const char* name;
    platform::Error error;
    std::string text;
    std::string reason;
  } cases[] = {
      {"the system's reason", platform::Error("open file", "movie.avi", "/here/movie.avi", ENOENT),
       std::string("Cannot open file \"/here/movie.avi\". ") + std::strerror(ENOENT), std::strerror(ENOENT)},
      {"a detail in place of the system's text",
       platform::Error("open file", "/a/b", "/a/b", EWOULDBLOCK, "The file is in use by another program"),
       "Cannot open file \"/a/b\". The file is in use by another program",
       "The file is in use by another program"},
      {"a detail that continues the sentence follows a colon",
       platform::Error("read checksum list", "/a/b.sha256sums", "/a/b.sha256sums", 0, "line 3 is too long",
                       ReasonForm::Continuation),
       "Cannot read checksum list \"/a/b.sha256sums\": line 3 is too long", "line 3 is too long"},
      {"the form is what the thrower says, not the first letter",
       platform::Error("read file", "/a", "/a", 0, "it ended early"), "Cannot read file \"/a\". it ended early",
       "it ended early"},
      {"no reason at all", platform::Error("join main file", "/a/b.fsm", "/a/b.fsm", 0),
       "Cannot join main file \"/a/b.fsm\"", ""},
      {"about no one file", platform::Error("The segment size must be from 1 to 9 KB"),
       "The segment size must be from 1 to 9 KB", "The segment size must be from 1 to 9 KB"},
  };
  for (const auto& c : cases) {
    // The std::string on the right makes this compare characters, not pointers.
    EXPECT_EQ(c.error.what(), c.text) << c.name;
    EXPECT_EQ(c.error.reason(), c.reason) << c.name;
  }
  // Path and full path differ here, so a mix-up of the two would show.
  const platform::Error error("open file", "movie.avi", "/here/movie.avi", ENOENT);
  EXPECT_EQ(error.operation(), "open file");
  EXPECT_EQ(error.path(), "movie.avi") << "as the program used it";
  EXPECT_EQ(error.fullPath(), "/here/movie.avi");
  EXPECT_EQ(error.code(), ENOENT);
  // The system's text is part of reason() but does not count as a detail.
  EXPECT_EQ(error.detail(), "");
  EXPECT_EQ(error.reasonForm(), ReasonForm::Sentence);
  EXPECT_TRUE(error.aboutFile());
  EXPECT_EQ(platform::Error("no file here").path(), "");
  EXPECT_FALSE(platform::Error("no file here").aboutFile());
}

// A note joins the reason and keeps every other fact.
TEST(Error, ANoteFollowsTheReason) {
  const platform::Error error("open file", "a", "/x/a", ENOENT);
  // The note is appended as it stands, so it brings its own comma and blank. The result is a
  // separate object.
  const platform::Error noted = error.withNote(", and more");
  EXPECT_EQ(noted.reason(), std::string(std::strerror(ENOENT)) + ", and more");
  EXPECT_EQ(noted.kind(), platform::ErrorKind::NotFound);
  EXPECT_EQ(noted.code(), ENOENT);
  EXPECT_EQ(noted.fullPath(), "/x/a");
  EXPECT_EQ(noted.path(), "a");
  // An error about no file has its whole message as the reason, so the note ends up at the end of
  // what().
  const platform::Error text = platform::Error("Disk on fire", platform::ErrorKind::NoSpace).withNote(", twice");
  EXPECT_STREQ(text.what(), "Disk on fire, twice");
  EXPECT_EQ(text.kind(), platform::ErrorKind::NoSpace);
}

// The directory part keeps its final "/", so in each row directory and name joined give the path
// again: "a/" and "b\c:d" make "a/b\c:d".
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

// A "/" is added only where the folder lacks one, an absolute name replaces the folder, and an
// empty folder adds nothing. Leading "./" is dropped as often as it occurs, so "././a" becomes
// "a".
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

// From /usr/share two steps up reach the root, and further ".." stay there, so "../../../../x" is
// "/x". A final "/" is kept, and an empty path gives the directory itself with a "/" at its end.
TEST(Paths, FullPathResolvesAgainstTheCurrentDirectory) {
  const std::string previous = platform::currentDirectory();
  // Each relative row counts on this directory, so the test stops here if it cannot be entered.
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
  // EXPECT rather than ASSERT: a failed row must not skip the restoring below, or later tests
  // would run in /usr/share.
  for (const auto& c : cases) EXPECT_EQ(platform::fullPath(c.path), c.full) << c.path;
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
}

}  // namespace
