// Reading the trailer's text record and splitting it into fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "exemod/trailer.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

using namespace std::string_literals;
using Fields = std::vector<std::string>;

// Blanks (control bytes such as \x01 included) end an unquoted field just as a delimiter does, but
// a quote counts only at the start of a field. A delimiter with nothing after it still yields an
// empty last field, so "a|" gives two fields, while blanks alone give none. Without a closing
// quote the field runs to the end of the text less one byte: "abc after an opening quote comes out
// as "ab".
TEST(SplitDelimited, ReadingRuleTable) {
  static const struct {
    const char* name;
    std::string text;
    Fields fields;
  } cases[] = {
      {"one field", "\"Title\"\r\n", {"Title"}},
      {"two fields", "\"Title\"|\"Caption\"\r\n", {"Title", "Caption"}},
      {"three fields", "\"Title\"|\"Caption\"|\"http://x/\"\r\n", {"Title", "Caption", "http://x/"}},
      {"more than three", "\"a\"|\"b\"|\"c\"|\"d\"\r\n", {"a", "b", "c", "d"}},
      {"unquoted with a blank splits", "My Title|\"Caption\"\r\n", {"My", "Title", "Caption"}},
      {"delimiter and doubled quotes inside quotes", "\"a|b \"\"q\"\"\"|\"c\"\r\n",
       {"a|b \"q\"", "c"}},
      {"no final line break", "\"Title\"|\"Caption\"", {"Title", "Caption"}},
      {"empty quoted field", "\"\"|\"Caption\"\r\n", {"", "Caption"}},
      {"two delimiters in a row", "a||b", {"a", "", "b"}},
      {"leading delimiter", "|a", {"", "a"}},
      {"blanks around delimiters", "  a \t|  b  ", {"a", "b"}},
      {"delimiter as last byte", "a|", {"a", ""}},
      {"text right after a closing quote", "\"a\"b", {"a", "b"}},
      {"quote inside an unquoted field", "a\"b|c", {"a\"b", "c"}},
      {"line break inside quotes", "\"a\r\nb\"|c", {"a\r\nb", "c"}},
      {"unterminated quote drops the last byte", "\"abc\r\n", {"abc\r"}},
      {"unterminated quote at the end", "x|\"abc", {"x", "ab"}},
      {"lone opening quote", "\"", {""}},
      {"zero and high bytes pass", "\"\xe4\x80\xff\"|\"\0x\"|y\0z"s,
       {"\xe4\x80\xff", "\0x"s, "y\0z"s}},
      {"empty text", "", {}},
      {"blanks only", "\r\n \x01", {}},
  };
  for (const auto& c : cases) {
    // The stale entry shows that the call replaces the vector's contents; the cases that expect no
    // fields would fail if it merely appended.
    Fields fields{"left over"};
    exemod::SplitDelimited('|', c.text, fields);
    EXPECT_EQ(fields, c.fields) << c.name;
  }
}

// Builds the four bytes that end a trailer, lowest byte first: 7 becomes 07 00 00 00. Going
// through unsigned gives negative values their two's complement bytes, so -7 becomes F9 FF FF FF.
std::string lengthWord(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string word;
  for (int i = 0; i < 4; ++i) word += static_cast<char>(bits >> (8 * i) & 0xFF);
  return word;
}

// Found text comes back with every line end turned into CR LF, one added at the end if absent, and
// nothing from the first zero byte on. The two limit cases count quotes and CR LF too: 65532 + 4 =
// 65536 bytes are read, 65537 are not.
TEST(ReadTrailerText, LengthWordAndLineTable) {
  // The literal is split after \x7f because the E would otherwise be taken as another hex digit.
  // The s suffix keeps the zero byte, which a plain C string would end at.
  const std::string program = "\x7f" "ELF program bytes\0\xff"s;
  // Since -1 selects the computed length, a case cannot test -1 itself as a stored length; the
  // negative case uses -7.
  static constexpr std::int32_t kRight = -1;  // the record's real length plus 4
  const struct {
    const char* name;
    std::string record;
    std::int32_t length;
    bool found;
    std::string text;
  } cases[] = {
      {"writer's record", "\"T\"|\"C\"|\"U\"\r\n", kRight, true, "\"T\"|\"C\"|\"U\"\r\n"},
      {"no final CR LF", "\"T\"|\"C\"", kRight, true, "\"T\"|\"C\"\r\n"},
      {"lone CR and LF end lines", "a\rb\nc", kRight, true, "a\r\nb\r\nc\r\n"},
      {"CR LF then lone CR", "a\r\n\rb", kRight, true, "a\r\n\r\nb\r\n"},
      {"zero byte ends the text", "\"T\"\0\"C\"\r\n"s, kRight, true, "\"T\"\r\n"},
      {"high bytes pass", "\"\xe4\xf6\x80\"\r\n", kRight, true, "\"\xe4\xf6\x80\"\r\n"},
      {"length 4", "\"T\"\r\n", 4, false, ""},
      {"length below 4", "\"T\"\r\n", 3, false, ""},
      {"length 0", "\"T\"\r\n", 0, false, ""},
      {"negative length", "\"T\"\r\n", -7, false, ""},
      {"length beyond the file", "\"T\"\r\n", 1 << 30, false, ""},
      {"length word 0x7FFFFFF0", "\"T\"\r\n", 0x7FFFFFF0, false, ""},
      {"most negative length", "\"T\"\r\n", INT32_MIN, false, ""},
      // The longest record read, and one byte more: that one counts as none.
      {"record at the limit", "\"" + std::string(65532, 'x') + "\"\r\n", kRight, true,
       "\"" + std::string(65532, 'x') + "\"\r\n"},
      {"record one byte too long", "\"" + std::string(65533, 'x') + "\"\r\n", kRight, false, ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // The stored length counts its own four bytes: the 7-byte record "T"|"C" gets 11.
    const std::int32_t length =
        c.length == kRight ? static_cast<std::int32_t>(c.record.size() + 4) : c.length;
    writeFile(dir.file("prog"), program + c.record + lengthWord(length));
    const exemod::TrailerText result = exemod::ReadTrailerText(dir.file("prog"));
    EXPECT_EQ(result.found, c.found) << c.name;
    // A rejected record must also leave the text empty, not just clear the found flag.
    EXPECT_EQ(result.text, c.text) << c.name;
    // The reading in memory agrees.
    const exemod::TrailerText inMemory = exemod::trailerTextOf(program + c.record + lengthWord(length));
    EXPECT_EQ(inMemory.found, c.found) << c.name;
    EXPECT_EQ(inMemory.text, c.text) << c.name;
  }
}

TEST(ReadTrailerText, EdgesOfTheFile) {
  TempDir dir;
  // A length that covers the whole file takes everything before the word.
  writeFile(dir.file("whole"), "\"T\"" + lengthWord(7));
  // Three record bytes plus the four of the word make 7, exactly the file's size, so no program
  // bytes need to precede the record.
  EXPECT_EQ(exemod::ReadTrailerText(dir.file("whole")).text, "\"T\"\r\n");
  // One byte more than the file is out of range.
  writeFile(dir.file("over"), "\"T\"" + lengthWord(8));
  // With 8 the record would have to begin one byte before the start of the file.
  EXPECT_FALSE(exemod::ReadTrailerText(dir.file("over")).found);
  // Shorter than a length word, and no file at all: nothing, and no error.
  writeFile(dir.file("short"), "abc");
  EXPECT_FALSE(exemod::ReadTrailerText(dir.file("short")).found);
  EXPECT_FALSE(exemod::ReadTrailerText(dir.file("missing")).found);
  // A directory in place of a file also counts as having no trailer.
  EXPECT_FALSE(exemod::ReadTrailerText(dir.path().string()).found);
}

}  // namespace
}  // namespace exemod_test
