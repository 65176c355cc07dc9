/*
 * Pins the wording of errors as the two front ends show them. errorText takes a message or an
 * exception and finishes it for its reader: the window may add a full stop, the command line adds
 * nothing. For exceptions the sentence comes first, from the error's action, path and reason, from
 * the sizes of a lack of space, or from what a stopped operation left behind. The window's full
 * stop is then decided on that finished sentence.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "frontend/error_text.h"
#include "platform/error.h"
#include "splitset/progress.h"
#include "splitset/split_set.h"

namespace {

using frontend::ErrorReader;

// The window's general error report ends a message by its last byte; the command
// line prints every message as it is.
TEST(ErrorText, EachReaderEndsAMessageByItsOwnRule) {
  // The window adds a full stop only when the last byte is greater than ".", 0x2E. So "!" (0x21),
  // ")" (0x29) and a closing quote (0x22) stay bare, while "7" (0x37) and "?" (0x3F) get one. The
  // comparison has to be unsigned: as a signed char, the 0xA9 that ends the accented letter would
  // be negative and sort before the full stop. An empty message has no last byte and stays empty.
  const struct {
    std::string message;
    std::string window;
  } cases[] = {
      {"Cannot open file \"/a\". No such file or directory",
       "Cannot open file \"/a\". No such file or directory."},
      {"ends in a digit 7", "ends in a digit 7."},
      {"a question?", "a question?."},
      {"Done!!", "Done!!"},
      {"(in brackets)", "(in brackets)"},
      {"File is corrupted.", "File is corrupted."},
      {"it has no checksum list \"/a\"", "it has no checksum list \"/a\""},
      {"a comma,", "a comma,"},      // "," sorts before "."
      {"a hyphen-", "a hyphen-"},    // so does "-"
      {"a slash/", "a slash/."},     // "/" sorts after "."
      {"a blank ", "a blank "},
      {"caf\xC3\xA9", "caf\xC3\xA9."},  // bytes above 0x7F sort after "."
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::errorText(c.message, ErrorReader::Window), c.window) << c.message;
    EXPECT_EQ(frontend::errorText(c.message, ErrorReader::CommandLine), c.message) << c.message;
  }
}

// The flag chooses the direction of rounding to one decimal: 3,000,000 bytes are 2.86 MB, shown as
// 2.8 or 2.9. The unit is chosen before rounding, so one byte less than a megabyte reads 1024.0 KB
// when rounded up, not 1.0 MB. INT64_MAX is one byte short of 8 EB, so adding to the byte count in
// order to round up would overflow.
TEST(ErrorText, SizesReadAsPeopleReadThem) {
  const struct {
    std::int64_t bytes;
    std::string down;
    std::string up;
  } cases[] = {
      {0, "0 bytes", "0 bytes"},
      {1, "1 byte", "1 byte"},
      {1023, "1023 bytes", "1023 bytes"},
      {1024, "1.0 KB", "1.0 KB"},
      {1025, "1.0 KB", "1.1 KB"},
      {1536, "1.5 KB", "1.5 KB"},
      {1024 * 1024 - 1, "1023.9 KB", "1024.0 KB"},
      {1024 * 1024, "1.0 MB", "1.0 MB"},
      {3'000'000, "2.8 MB", "2.9 MB"},
      {std::int64_t{5} << 30, "5.0 GB", "5.0 GB"},
      {(std::int64_t{1} << 40) + (std::int64_t{1} << 39), "1.5 TB", "1.5 TB"},
      {INT64_MAX, "7.9 EB", "8.0 EB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::readableSize(c.bytes, false), c.down) << c.bytes;
    EXPECT_EQ(frontend::readableSize(c.bytes, true), c.up) << c.bytes;
  }
}

// What is needed is rounded up and what is free down, so that the two never read
// alike; the folder is named without its closing separator.
TEST(ErrorText, NotEnoughSpaceSaysWhatIsNeededAndWhatIsFree) {
  // One byte more than the free megabyte is the closest call: rounded the same way, both sizes
  // would read 1.0 MB.
  const splitset::NotEnoughSpaceError error("stick/", "/media/stick/", 1024 * 1024 + 1, 1024 * 1024);
  const std::string text = "Not enough free space in /media/stick: it needs 1.1 MB, 1.0 MB are free";
  EXPECT_EQ(frontend::notEnoughSpaceText(error), text);
  EXPECT_EQ(frontend::errorText(error, ErrorReader::CommandLine), text);
  EXPECT_EQ(frontend::errorText(error, ErrorReader::Window), text + ".");
  // The root folder keeps its separator, since without it no name would be left.
  EXPECT_EQ(frontend::notEnoughSpaceText(splitset::NotEnoughSpaceError("/", "/", 2048, 0)),
            "Not enough free space in /: it needs 2.0 KB, 0 bytes are free");
}

TEST(ErrorText, TheMessageOfEachKindOfException) {
  const platform::Error error("open file", "a", "/x/a", ENOENT);
  // The message quotes the full path, not the short name. The system's reason is fetched with
  // strerror because its wording depends on the C library.
  EXPECT_EQ(frontend::errorMessage(error), std::string("Cannot open file \"/x/a\". ") + std::strerror(ENOENT));
  EXPECT_EQ(frontend::errorText(error, ErrorReader::Window),
            std::string("Cannot open file \"/x/a\". ") + std::strerror(ENOENT) + ".");
  // A Continuation reason follows a colon within the same sentence, where the errno reason above
  // begins a new one.
  const platform::Error list("read checksum list", "l", "/x/l", platform::ErrorKind::Other, "line 3 is too long",
                             platform::ReasonForm::Continuation);
  EXPECT_EQ(frontend::errorText(list, ErrorReader::CommandLine), "Cannot read checksum list \"/x/l\": line 3 is too long");
  EXPECT_EQ(frontend::errorMessage(std::runtime_error("Unexpected")), "Unexpected");
  // A stop is told in its words, not as an error about a file.
  const splitset::Interrupted stopped(splitset::Operation::Verify, "s.fsm", "/x/s.fsm");
  EXPECT_EQ(frontend::errorText(stopped, ErrorReader::Window), "Verify of \"/x/s.fsm\" interrupted.");
}

TEST(InterruptedText, SaysWhatTheStoppedOperationLeft) {
  using splitset::Interrupted;
  using splitset::Operation;
  // One const split serves three rows. withEarlierSet leaves it unchanged, so the first row still
  // has no earlier set to tell of.
  const Interrupted split(Operation::Split, "f", "/x/f");
  const struct {
    const char* name;
    Interrupted stopped;
    std::string text;
  } cases[] = {
      {"a split", split, "Split of \"/x/f\" interrupted: the segments it wrote are removed"},
      {"a split over an earlier set", split.withEarlierSet(Interrupted::EarlierSet::Removed),
       "Split of \"/x/f\" interrupted: the segments it wrote are removed, and the earlier set of that name was "
       "removed too"},
      {"a split that could not remove all of an earlier set",
       split.withEarlierSet(Interrupted::EarlierSet::PartlyLeft),
       "Split of \"/x/f\" interrupted: the segments it wrote are removed, and of the earlier set of that name "
       "only the segments that could not be removed are left"},
      {"a join", Interrupted(Operation::Join, "f.fsm", "/x/f.fsm"),
       "Join of \"/x/f.fsm\" interrupted: nothing was written"},
      {"a verify", Interrupted(Operation::Verify, "f.fsm", "/x/f.fsm"), "Verify of \"/x/f.fsm\" interrupted"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frontend::interruptedText(c.stopped), c.text) << c.name;
    // The kind must survive withEarlierSet as well, so that code looking only at the kind still
    // recognises a stop.
    EXPECT_EQ(c.stopped.kind(), platform::ErrorKind::Interrupted) << c.name;
  }
}

}  // namespace
