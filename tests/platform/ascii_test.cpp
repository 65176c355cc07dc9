#include "platform/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The three blanks differ only where their texts need them to: the zero byte, the
// bytes 0x01 to 0x20 other than tab and space, and nowhere above 0x20 (a byte
// from 0x80 up must not read as a negative, and so as a control byte).
TEST(Ascii, TheThreeBlanks) {
  const struct {
    char byte;
    bool spaceOrTab;
    bool controlOrSpace;
    bool nonZeroControlOrSpace;
  } cases[] = {
      {'\0', false, true, false},   {'\x01', false, true, true}, {'\t', true, true, true},
      {'\r', false, true, true},    {'\x1f', false, true, true}, {' ', true, true, true},
      {'!', false, false, false},   {'a', false, false, false},  {'\x7f', false, false, false},
      {'\x80', false, false, false}, {'\xa0', false, false, false}, {'\xff', false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c.byte)));
    EXPECT_EQ(platform::isSpaceOrTab(c.byte), c.spaceOrTab);
    EXPECT_EQ(platform::isControlOrSpace(c.byte), c.controlOrSpace);
    EXPECT_EQ(platform::isNonZeroControlOrSpace(c.byte), c.nonZeroControlOrSpace);
  }
}

TEST(Ascii, AllControlOrSpace) {
  using namespace std::string_literals;
  const struct {
    std::string text;
    bool all;
  } cases[] = {
      {"", true}, {" \t\r\n"s, true}, {"\0 "s, true}, {"  a "s, false}, {"\xff"s, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::isAllControlOrSpace(c.text), c.all) << '"' << c.text << '"';
  }
}

}  // namespace
