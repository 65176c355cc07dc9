/*
 * Checks the text of the progress bar and what a ConsoleHost writes to the two streams it is
 * given. Temporary files take the place of standard output and standard error, and a test reads
 * them back after the calls. Where timing matters, the host gets a clock function that returns a
 * local variable, so the test moves time by assigning to it before the next bytesDone. The bar
 * tests keep the host in an inner block, so that its end has come before the streams are read.
 */
#include "cli/console_host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// A stream whose text the test reads back.
class CapturedStream {
 public:
  // tmpfile opens for update, so the same stream takes the writes and gives them back.
  CapturedStream() : m_file(std::tmpfile()) {}
  ~CapturedStream() {
    if (m_file != nullptr) std::fclose(m_file);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* get() const { return m_file; }
  std::string text() const {
    // A stream that was written to must be flushed or repositioned before it is read; without
    // this, buffered text could be missed.
    std::fflush(m_file);
    std::string all;
    std::rewind(m_file);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, m_file)) > 0) all.append(buffer, got);
    return all;
  }

 private:
  std::FILE* m_file;
};

// The bars drawn: the texts between the carriage returns that start them, blanks at
// the end removed; an erase (only blanks) gives "".
std::vector<std::string> drawnLines(const std::string& err) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while ((at = err.find('\r', at)) != std::string::npos) {
    const std::size_t next = err.find('\r', at + 1);
    std::string line = err.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
    // With only blanks, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    // A last return with nothing after it only moves the cursor back. "\rAB \r   \r" therefore
    // gives "AB" and "", not a third entry.
    if (next == std::string::npos && line.empty()) break;
    lines.push_back(line);
    at = next == std::string::npos ? err.size() : next;
  }
  return lines;
}

constexpr std::int64_t kMiB = 1024 * 1024;

// Cells and percent round down, time left rounds up: 25% of 30 cells is 7.5 and draws 7; 1 MiB at
// 49.5 MiB/s is 0.02 s and shows 0:01. At 1000 B/s the 9,999,000 bytes left take 9999 s, which is
// 2:46:39.
TEST(ProgressLine, ShowsTheShareOfBytesTheRateAndTheTimeLeft) {
  const struct {
    std::int64_t done, total, elapsedMs;
    const char* line;
  } cases[] = {
      {0, 100 * kMiB, 0, "[                              ]   0%"},
      {25 * kMiB, 100 * kMiB, 1000, "[#######                       ]  25%  25.0 MiB/s  0:03 left"},
      {99 * kMiB, 100 * kMiB, 2000, "[#############################" " ]  99%  49.5 MiB/s  0:01 left"},
      {100 * kMiB, 100 * kMiB, 2000, "[##############################] 100%  50.0 MiB/s  0:00 left"},
      {1000, 10'000'000, 1000, "[                              ]   0%  1000 B/s  2:46:39 left"},
      {3 * kMiB, 4 * kMiB, 500'000, "[######################        ]  75%  6.1 KiB/s  2:47 left"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::progressLine(c.done, c.total, c.elapsedMs), c.line) << c.line;
  }
}

TEST(ConsoleHost, RedrawsAtMostTenTimesASecondAndClearsTheBar) {
  CapturedStream out;
  frontend::OutputStream outStream(out.get());
  CapturedStream err;
  std::int64_t now = 0;
  {
    cli::ConsoleHost host(outStream, err.get(), true, true, [&now] { return now; });
    // After the draw at 10 ms, the calls at 60 and 109 come 50 and 99 ms later and are skipped;
    // 110 is exactly 100 ms later and draws. 150 is too soon again, 300 is not.
    const struct {
      std::int64_t at;
      std::int64_t done;
    } steps[] = {{10, 1 * kMiB}, {60, 2 * kMiB}, {109, 3 * kMiB}, {110, 4 * kMiB}, {150, 5 * kMiB},
                 {300, 9 * kMiB}};
    for (const auto& s : steps) {
      now = s.at;
      host.bytesDone(s.done, 10 * kMiB);
    }
    host.infoMessage("Done!!");
  }
  const std::vector<std::string> lines = drawnLines(err.text());
  ASSERT_EQ(lines.size(), 4u) << err.text();  // at 10, 110 and 300 ms, then the erase
  // 37 characters cover the brackets, 30 cells and the percent, leaving out the rate and time.
  EXPECT_EQ(lines[0].substr(0, 37), "[###                           ]  10%");
  EXPECT_EQ(lines[1].substr(0, 37), "[############                  ]  40%");
  EXPECT_EQ(lines[2].substr(0, 37), "[###########################   ]  90%");
  EXPECT_EQ(lines[3], "") << "the bar is cleared before the message";
  EXPECT_EQ(err.text().back(), '\r');
  EXPECT_EQ(out.text(), "Done!!\n");
}

TEST(ConsoleHost, DrawsNothingWhenNotOnATerminal) {
  CapturedStream out;
  frontend::OutputStream outStream(out.get());
  CapturedStream err;
  {
    cli::ConsoleHost host(outStream, err.get(), false, true, [] { return std::int64_t{0}; });
    host.bytesDone(5, 10);
    host.errorMessage("Can't read file specified.  Try again.");
  }
  EXPECT_EQ(err.text(), "dezevira-cli: Can't read file specified.  Try again.\n");
  EXPECT_EQ(out.text(), "");
}

TEST(ConsoleHost, AShorterLineCoversALongerOne) {
  CapturedStream out;
  frontend::OutputStream outStream(out.get());
  CapturedStream err;
  std::int64_t now = 1;
  {
    cli::ConsoleHost host(outStream, err.get(), true, true, [&now] { return now; });
    now = 1000;
    host.bytesDone(1, 3'000'000'000);  // a long time left: a long line
    now = 2000;
    host.bytesDone(2'999'999'999, 3'000'000'000);
  }
  const std::string text = err.text();
  // The first draw starts at 0, so the distance between neighbouring returns is the width of one
  // draw, its return included.
  const std::size_t second = text.find('\r', 1);
  const std::size_t third = text.find('\r', second + 1);
  ASSERT_NE(third, std::string::npos);
  EXPECT_EQ(second, third - second) << "each draw is as wide as the widest before";
}

// A report that could not be written is remembered for the end (the exit status
// comes from the operation's result and from this), not turned into an error line.
TEST(ConsoleHost, RemembersALostReport) {
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> full(std::fopen("/dev/full", "w"), &std::fclose);
  ASSERT_NE(full, nullptr);
  CapturedStream err;
  frontend::OutputStream out(full.get());
  cli::ConsoleHost host(out, err.get(), false);
  host.infoMessage("Done!!");
  EXPECT_EQ(out.error(), ENOSPC) << "each message is flushed as it is printed";
  EXPECT_EQ(err.text(), "");
}

}  // namespace
