/*
 * Checks how a text fed in pieces is cut into lines ended by CR, LF or CR LF. Pieces go to feed(),
 * which hands text and line ends to a collecting receiver and returns false once the text has
 * ended or the receiver wants no more; finish() then closes a last line that has no line end. The
 * same text has to give the same lines wherever the pieces are cut.
 */
#include "splitset/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using splitset::LineSplitter;

// The text of one line may come in several calls, so it is gathered in m_current and becomes a
// line only at lineEnd(); text with no such call after it would be missing from lines.
class Collector final : public LineSplitter::Receiver {
 public:
  explicit Collector(std::size_t wanted = 1000) : m_wanted(wanted) {}
  void lineText(std::string_view text) override { m_current += text; }
  void lineEnd() override {
    lines.push_back(m_current);
    m_current.clear();
  }
  bool wantsMore() const override { return lines.size() < m_wanted; }

  std::vector<std::string> lines;

 private:
  std::size_t m_wanted;
  std::string m_current;
};

// pieceSize must be above 0, or the loop never moves on. finish() is called even after feed() has
// stopped the loop, as in the NUL cases.
std::vector<std::string> splitInPieces(const std::string& text, std::size_t pieceSize) {
  LineSplitter splitter;
  Collector collector;
  for (std::size_t offset = 0; offset < text.size(); offset += pieceSize) {
    if (!splitter.feed(std::string_view(text).substr(offset, pieceSize), collector)) break;
  }
  splitter.finish(collector);
  return collector.lines;
}

struct Case {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

// Texts with a NUL inside are given with their length, since a plain literal would end at the NUL.
const Case kCases[] = {
    {"empty text", "", {}},
    {"one line without a line end", "abc", {"abc"}},
    {"CR LF", "ab\r\ncd\r\n", {"ab", "cd"}},
    {"LF only", "ab\ncd\n", {"ab", "cd"}},
    {"CR only", "ab\rcd\r", {"ab", "cd"}},
    {"mixed", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
    {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
    {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
    {"a single line end", "\r\n", {""}},
    {"empty lines kept", "\n\n\nx", {"", "", "", "x"}},
    {"line end at the very end adds no line", "a\r\n\r\n", {"a", ""}},
    {"NUL ends the text mid-line", std::string("ab\0cd\nef", 8), {"ab"}},
    {"NUL right after a line end", std::string("ab\n\0cd", 6), {"ab"}},
    {"NUL first", std::string("\0ab\n", 4), {}},
    {"NUL after CR, before LF", std::string("ab\r\0\ncd", 7), {"ab"}},
    {"bytes above 0x7F and controls are line text", "\xE9\t\x01x\n", {"\xE9\t\x01x"}},
};

TEST(LineSplitter, CutsLinesTheSameWhateverThePieces) {
  for (const Case& c : kCases) {
    EXPECT_EQ(splitInPieces(c.text, c.text.size() + 1), c.lines) << c.name << " (whole)";
    // Piece sizes 1 and 2 put every CR LF pair across a boundary at least once.
    for (std::size_t size = 1; size <= 3; ++size) {
      EXPECT_EQ(splitInPieces(c.text, size), c.lines) << c.name << " (pieces of " << size << ")";
    }
  }
}

TEST(LineSplitter, CrAtTheEndOfOnePieceAndLfAtTheStartOfTheNextIsOneLineEnd) {
  LineSplitter splitter;
  Collector collector;
  EXPECT_TRUE(splitter.feed("first\r", collector));
  EXPECT_TRUE(splitter.feed("\nsecond\r", collector));
  EXPECT_TRUE(splitter.feed("\n", collector));
  EXPECT_TRUE(splitter.feed("\rthird", collector));
  splitter.finish(collector);
  EXPECT_EQ(collector.lines, (std::vector<std::string>{"first", "second", "", "third"}));
}

TEST(LineSplitter, StopsWhenTheReceiverHasEnoughOrTheTextEnds) {
  {
    LineSplitter splitter;
    Collector collector(2);
    // The receiver is full after "b", so "c" and "d" must not turn up as lines.
    EXPECT_FALSE(splitter.feed("a\nb\nc\nd\n", collector));
    EXPECT_EQ(collector.lines, (std::vector<std::string>{"a", "b"}));
  }
  {
    LineSplitter splitter;
    Collector collector;
    EXPECT_FALSE(splitter.feed(std::string_view("a\nb\0c", 5), collector));
    EXPECT_FALSE(splitter.feed("more\n", collector));  // nothing after the NUL counts
    splitter.finish(collector);
    EXPECT_EQ(collector.lines, (std::vector<std::string>{"a", "b"}));
  }
}

}  // namespace
