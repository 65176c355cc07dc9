// Reading and checking checksum lists, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../error_of.h"
#include "splitset/checksum_list.h"
#include "splitset/sha256.h"

namespace {

using splitset::ChecksumListReader;
using testing_support::errorOf;

const std::string kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// A reader of text, fed in pieces of at most pieceSize bytes.
ChecksumListReader readerOf(const std::string& text, std::size_t pieceSize) {
  auto offset = std::make_shared<std::size_t>(0);
  return ChecksumListReader(
      [text, pieceSize, offset](char* buffer, std::size_t size) {
        const std::size_t n = std::min({size, pieceSize, text.size() - *offset});
        text.copy(buffer, n, *offset);
        *offset += n;
        return n;
      },
      "L");
}

TEST(ChecksumLine, WritesWhatSha256sumPrints) {
  splitset::Digest digest{};
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i % 16 * 0x11);
  EXPECT_EQ(splitset::checksumLine(digest, "movie.avi.1.fss"), kHex + "  movie.avi.1.fss\n");
  EXPECT_EQ(splitset::parseChecksumLine(kHex + "  movie.avi.1.fss"),
            (splitset::ChecksumEntry{digest, "movie.avi.1.fss"}));
}

TEST(ChecksumLine, WhatReadingTakes) {
  std::string upper = kHex;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  const struct {
    const char* name;
    std::string line;
    const char* fileName;  // nullptr: not a checksum line
  } cases[] = {
      {"as written", kHex + "  a.1.fss", "a.1.fss"},
      {"upper-case digits", upper + "  a.1.fss", "a.1.fss"},
      {"binary mark", kHex + " *a.1.fss", "a.1.fss"},
      {"blanks inside the name", kHex + "  a b .1.fss", "a b .1.fss"},
      {"one blank", kHex + " a.1.fss", nullptr},
      {"tab", kHex + "\t a.1.fss", nullptr},
      {"63 digits", kHex.substr(1) + "  a.1.fss", nullptr},
      {"65 digits", kHex + "0  a.1.fss", nullptr},
      {"not a digit", "g" + kHex.substr(1) + "  a.1.fss", nullptr},
      {"no name", kHex + "  ", nullptr},
      {"CR at the end", kHex + "  a.1.fss\r", nullptr},
      {"NUL in the name", kHex + "  a" + std::string(1, '\0') + ".1.fss", nullptr},
      {"empty", "", nullptr},
  };
  for (const auto& c : cases) {
    const auto entry = splitset::parseChecksumLine(c.line);
    if (c.fileName == nullptr) {
      EXPECT_FALSE(entry) << c.name;
    } else {
      ASSERT_TRUE(entry) << c.name;
      EXPECT_EQ(entry->fileName, c.fileName) << c.name;
    }
  }
}

TEST(ChecksumListReader, LinesAndErrorsInAnyPieces) {
  const std::string line = kHex + "  f.1.fss\n";
  const std::string tooLong = kHex + "  " + std::string(splitset::kMaxChecksumLineLength, 'x') + "\n";
  const struct {
    const char* name;
    std::string text;
    std::size_t entries;  // read before the end or the error
    std::string error;    // "" when the whole list reads
  } cases[] = {
      {"empty list", "", 0, ""},
      {"one line", line, 1, ""},
      {"last line without LF", line + line.substr(0, line.size() - 1), 2, ""},
      {"empty line in the middle", line + "\n" + line, 1,
       "Cannot read checksum list \"L\": line 2 is not \"<64 hexadecimal digits>  <file name>\""},
      {"garbled third line", line + line + "x" + line, 2,
       "Cannot read checksum list \"L\": line 3 is not \"<64 hexadecimal digits>  <file name>\""},
      {"CR LF line ends", kHex + "  f.1.fss\r\n", 0,
       "Cannot read checksum list \"L\": line 1 is not \"<64 hexadecimal digits>  <file name>\""},
      {"line too long", line + tooLong, 1, "Cannot read checksum list \"L\": line 2 is too long"},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      ChecksumListReader reader = readerOf(c.text, piece);
      std::size_t entries = 0;
      const std::string error = errorOf([&] {
        while (reader.next()) ++entries;
      });
      EXPECT_EQ(entries, c.entries);
      EXPECT_EQ(error, c.error);
    }
  }
}

TEST(ChecksumListReader, NamesMustBeTheSegmentsInOrder) {
  const auto lines = [](const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += kHex + "  " + name + "\n";
    return text;
  };
  const std::string fits = "Checksum list \"L\" does not fit the main file: ";
  const struct {
    const char* name;
    std::string text;
    std::int32_t count;
    std::string error;
  } cases[] = {
      {"exact", lines({"f.1.fss", "f.2.fss", "f.3.fss"}), 3, ""},
      {"empty set", "", 0, ""},
      {"negative count asks for nothing", "", -4, ""},
      {"one more", lines({"f.1.fss", "f.2.fss", "f.3.fss", "f.4.fss"}), 3,
       fits + "it lists 4 segment files and the main file counts 3"},
      {"one less", lines({"f.1.fss", "f.2.fss"}), 3, fits + "it lists 2 segment files and the main file counts 3"},
      {"a gap counts first", lines({"f.1.fss", "f.3.fss"}), 3,
       fits + "it lists 2 segment files and the main file counts 3"},
      {"swapped", lines({"f.2.fss", "f.1.fss"}), 2,
       fits + "line 1 names \"f.2.fss\" where segment file \"f.1.fss\" belongs"},
      {"another set", lines({"f.1.fss", "g.2.fss"}), 2,
       fits + "line 2 names \"g.2.fss\" where segment file \"f.2.fss\" belongs"},
      {"with a directory", lines({"./f.1.fss"}), 1,
       fits + "line 1 names \"./f.1.fss\" where segment file \"f.1.fss\" belongs"},
      {"leading zero", lines({"f.01.fss"}), 1,
       fits + "line 1 names \"f.01.fss\" where segment file \"f.1.fss\" belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChecksumListReader reader = readerOf(c.text, 5);
    EXPECT_EQ(errorOf([&] { splitset::checkChecksumNames(reader, "L", "f", c.count); }), c.error);
  }
}

}  // namespace
