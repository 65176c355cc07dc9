/*
 * Checks the texts that tell the outcome of verifying a set: a line for one faulty segment, a
 * summary that counts them, and the box that joins both. The reports are filled in by hand, so no
 * segment files are needed. A problem's fault decides which of its other fields the line uses, and
 * the report supplies the segment count and the path of the checksum list.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "frontend/outcome_texts.h"
#include "platform/error.h"
#include "splitset/verify_set.h"

namespace {

// Sets just what the faults have in common; sizes and errors are added by the test that needs
// them. The number is also part of the path, so problem(2, ...) names "/s/f.2.fss" and a mixed-up
// segment shows in the text.
splitset::SegmentProblem problem(std::int32_t number, splitset::SegmentFault fault) {
  splitset::SegmentProblem found;
  found.number = number;
  found.path = "/s/f." + std::to_string(number) + ".fss";
  found.fault = fault;
  return found;
}

// Each line ends as the general error report ends a message.
TEST(SegmentProblemText, NamesTheSegmentAndWhatIsWrong) {
  splitset::VerifyReport report;
  report.segmentCount = 4;
  report.listPath = "/s/f.sha256sums";
  // Both size changes share one fault, and comparing foundSize with openedSize tells them apart. A
  // grown file is reported only as having more than openedSize, while a shrunk one gives both
  // numbers.
  splitset::SegmentProblem grown = problem(2, splitset::SegmentFault::SizeChanged);
  grown.openedSize = 0;
  grown.foundSize = 1;
  splitset::SegmentProblem shrunk = problem(2, splitset::SegmentFault::SizeChanged);
  shrunk.openedSize = 1024;
  shrunk.foundSize = 100;
  splitset::SegmentProblem inUse = problem(3, splitset::SegmentFault::Unreadable);
  // The reason given here takes the place of the system's text for the errno; the read error below
  // has none and falls back on strerror.
  inUse.error = platform::Error("open file", "f.3.fss", "/s/f.3.fss", EWOULDBLOCK,
                                "The file is in use by another program");
  splitset::SegmentProblem failing = problem(3, splitset::SegmentFault::Unreadable);
  failing.error = platform::Error("read file", "f.3.fss", "/s/f.3.fss", EIO);
  const struct {
    const char* name;
    splitset::SegmentProblem problem;
    std::string text;
  } cases[] = {
      {"missing", problem(1, splitset::SegmentFault::Missing), "Segment file \"/s/f.1.fss\" is missing."},
      {"damaged", problem(4, splitset::SegmentFault::Damaged),
       "Segment file \"/s/f.4.fss\" is damaged: its SHA-256 checksum does not match \"/s/f.sha256sums\""},
      {"grown", grown,
       "Segment file \"/s/f.2.fss\" changed while it was read: it has more than the 0 bytes it had when it was "
       "opened."},
      {"shrunk", shrunk,
       "Segment file \"/s/f.2.fss\" changed while it was read: it has 100 of the 1024 bytes it had when it was "
       "opened."},
      {"in use", inUse, "Cannot open file \"/s/f.3.fss\". The file is in use by another program."},
      {"a read error", failing, std::string("Cannot read file \"/s/f.3.fss\". ") + std::strerror(EIO) + "."},
  };
  for (const auto& c : cases) {
    // The report is passed along for its listPath, which the damaged line quotes. That line ends
    // in a quotation mark, so it gets no full stop.
    EXPECT_EQ(frontend::segmentProblemText(c.problem, report), c.text) << c.name;
  }
}

// The verb follows the number of problems and the noun the size of the set: "1 of 4 segment files
// is". Sets of no files and of one file have sentences of their own.
TEST(VerifySummary, CountsTheSegmentsFoundWanting) {
  const struct {
    std::int32_t count;
    std::size_t problems;
    const char* summary;
  } cases[] = {
      {0, 0, "The set has no segment files."},
      {1, 0, "The segment file is intact."},
      {4, 0, "All 4 segment files are intact."},
      {4, 1, "1 of 4 segment files is missing, unreadable or damaged."},
      {4, 2, "2 of 4 segment files are missing, unreadable or damaged."},
  };
  for (const auto& c : cases) {
    splitset::VerifyReport report;
    report.segmentCount = c.count;
    // Repeating one problem is enough, since the summary depends on how many there are, not on
    // which segments or faults.
    report.problems.assign(c.problems, problem(1, splitset::SegmentFault::Missing));
    EXPECT_EQ(frontend::verifySummary(report), c.summary);
  }
}

// The box lists at most twenty segments, then how many more, then the summary.
TEST(VerifyReportText, ListsTwentySegmentsAtMost) {
  splitset::VerifyReport report;
  report.segmentCount = 30;
  EXPECT_EQ(frontend::verifyReportText(report).text, "All 30 segment files are intact.");
  EXPECT_TRUE(frontend::verifyReportText(report).intact);

  std::string expected;
  // Two problems more than the limit: 20 lines are expected, the other 2 are only counted, and the
  // summary still speaks of all 22.
  for (std::int32_t n = 1; n <= 22; ++n) {
    report.problems.push_back(problem(n, splitset::SegmentFault::Missing));
    if (n <= 20) expected += "Segment file \"/s/f." + std::to_string(n) + ".fss\" is missing.\n";
  }
  // Each listed line brings its own line break, so the count follows directly, and an empty line
  // sets off the summary.
  expected += "... and 2 more.\n\n22 of 30 segment files are missing, unreadable or damaged.";
  const frontend::VerifyReportText box = frontend::verifyReportText(report);
  EXPECT_FALSE(box.intact);
  EXPECT_EQ(box.text, expected);
}

}  // namespace
