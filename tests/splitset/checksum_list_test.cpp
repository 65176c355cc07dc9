// Reading and checking checksum lists, in memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "../error_of.h"
#include "platform/path.h"
#include "splitset/checksum_list.h"
#include "splitset/sha256.h"

namespace {

using splitset::ChecksumListReader;
using testing_support::errorOf;

// The sixteen bytes 00, 11, 22 up to ff, written twice, which makes the 64 digits of a SHA-256
// digest. It holds every hexadecimal digit, so changing its case changes the string, and it is in
// lower case because the results of hexDigest are compared with it directly.
const std::string kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

// How an error about the list "/L" of readerOf begins: with the name made full, as
// every file's is ("Z:\\L" under Wine).
std::string cannotReadL() { return "Cannot read checksum list \"" + platform::fullPath("/L") + "\": "; }

// A reader of text, fed in pieces of at most pieceSize bytes.
ChecksumListReader readerOf(const std::string& text, std::size_t pieceSize) {
  // The position lies on the heap because the lambda outlives this call and may be copied along
  // with the reader. Copies then share one position, and the lambda can advance it without being
  // mutable.
  auto offset = std::make_shared<std::size_t>(0);
  // The text is captured by value, since the parameter is only a reference and the reader goes on
  // reading after this function has returned.
  return ChecksumListReader(
      [text, pieceSize, offset](char* buffer, std::size_t size) {
        // At the end of the text the last term is 0, and so is the result, which tells the reader
        // that nothing is left. A text of 74 bytes in pieces of 7 comes as ten pieces of 7, one of
        // 4, then 0, as long as the reader asks for at least 7 each time.
        const std::size_t n = std::min({size, pieceSize, text.size() - *offset});
        // copy adds no NUL and throws for an offset past the end. That cannot happen here: n is
        // capped by what remains, so the offset stops at text.size(), where copying 0 bytes is
        // still allowed.
        text.copy(buffer, n, *offset);
        *offset += n;
        return n;
      },
      "/L");
}

// Checks writing and reading against each other: the digest built here must print as kHex, and the
// printed line must parse back into the same digest and name.
TEST(ChecksumLine, WritesWhatSha256sumPrints) {
  splitset::Digest digest{};
  // Builds the bytes that kHex spells: byte 10 is 10 * 0x11 = 0xaa, byte 15 is 0xff, and byte 16
  // starts over at 0x00.
  for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<unsigned char>(i % 16 * 0x11);
  // The written line ends in a line feed, while the parser below is given the line without it:
  // cutting the text into lines is the reader's work.
  EXPECT_EQ(splitset::checksumLine(digest, "movie.avi.1.fss"), kHex + "  movie.avi.1.fss\n");
  EXPECT_EQ(splitset::parseChecksumLine(kHex + "  movie.avi.1.fss"),
            (splitset::ParsedChecksumLine{splitset::ChecksumEntry{digest, "movie.avi.1.fss"}, ""}));
}

// Every form sha256sum -c --strict takes, and what is wrong with each line it refuses.
TEST(ChecksumLine, WhatReadingTakes) {
  std::string upper = kHex;
  // The lambda picks the one-argument toupper and casts its int back to char. The input is ASCII
  // digits and letters only, so no negative char reaches toupper.
  std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(std::toupper(c)); });
  // Built by count, because a string made from the literal "\0" would end at the NUL and be empty.
  const std::string nul(1, '\0');
  // The texts that several rows share. They are compared whole, so a change to the parser's
  // wording has to be made here too.
  const std::string notHex = "the checksum is not 64 hexadecimal digits";
  const std::string noName = "no file name after the checksum";
  const std::string noTagName = "no file name between \"SHA256 (\" and \")\"";
  const std::string midCr = "a carriage return (CR) before the end of the line";
  const std::string notTag = "it is not written \"SHA256 (<file name>) = <checksum>\"";
  // A row has one of three outcomes: a file name with no problem is an entry, no name and no
  // problem is a skipped line, and no name with a problem is a refused line.
  const struct {
    const char* name;
    std::string line;
    const char* fileName;  // nullptr: no entry
    std::string problem;   // "" with no entry: a line that is skipped
  } cases[] = {
      {"as written", kHex + "  a.1.fss", "a.1.fss", ""},
      {"upper-case digits", upper + "  a.1.fss", "a.1.fss", ""},
      {"binary mark", kHex + " *a.1.fss", "a.1.fss", ""},
      {"blanks inside the name", kHex + "  a b .1.fss", "a b .1.fss", ""},
      {"one blank", kHex + " a.1.fss", "a.1.fss", ""},
      {"tab", kHex + "\ta.1.fss", "a.1.fss", ""},
      {"tab, then the blank mark", kHex + "\t a.1.fss", "a.1.fss", ""},
      {"tab, then the binary mark", kHex + "\t*a.1.fss", "a.1.fss", ""},
      {"blank, then a tab of the name", kHex + " \ta.1.fss", "\ta.1.fss", ""},
      {"two tabs: the second is the name's", kHex + "\t\ta.1.fss", "\ta.1.fss", ""},
      {"three blanks: the third is the name's", kHex + "   a.1.fss", " a.1.fss", ""},
      {"a name starting with a star", kHex + "  *a.1.fss", "*a.1.fss", ""},
      {"blanks and tabs before the digest", " \t " + kHex + "  a.1.fss", "a.1.fss", ""},
      {"CR before the LF", kHex + "  a.1.fss\r", "a.1.fss", ""},
      {"./ before the name", kHex + "  ./a.1.fss", "a.1.fss", ""},
      {"./ twice and .//", kHex + " *././/a.1.fss", "a.1.fss", ""},
      {"./ inside the name stays", kHex + "  d/./a.1.fss", "d/./a.1.fss", ""},
      {"../ stays", kHex + "  ../a.1.fss", "../a.1.fss", ""},
      {"a backslash of a plain line is the name's", kHex + "  a\\nb", "a\\nb", ""},
      {"tag form", "SHA256 (a.1.fss) = " + kHex, "a.1.fss", ""},
      {"tag form without blanks", "SHA256(a.1.fss)=" + upper, "a.1.fss", ""},
      {"tag form, blanks and tabs around =", "  SHA256(a.1.fss)\t =\t " + kHex, "a.1.fss", ""},
      {"tag form: the name ends at the last )", "SHA256 (a) (b).1.fss) = " + kHex, "a) (b).1.fss", ""},
      {"tag form with ./ and CR", "SHA256 (./a.1.fss) = " + kHex + "\r", "a.1.fss", ""},
      {"escaped name", "\\" + kHex + "  a\\\\b\\nc\\rd", "a\\b\nc\rd", ""},
      {"escaped name after blanks, with ./", " \\" + kHex + " *./a\\\\.1.fss", "a\\.1.fss", ""},
      {"escaped tag form", "\\SHA256 (a\\n(b)) = " + kHex, "a\n(b)", ""},
      {"empty", "", nullptr, ""},
      {"empty with CR", "\r", nullptr, ""},
      {"comment", "# made by hand", nullptr, ""},
      {"a commented-out entry", "#" + kHex + "  a.1.fss", nullptr, ""},
      {"63 digits", kHex.substr(1) + "  a.1.fss", nullptr, notHex},
      {"65 digits", kHex + "0  a.1.fss", nullptr, notHex},
      {"not a digit", "g" + kHex.substr(1) + "  a.1.fss", nullptr, notHex},
      {"a mark without a blank", kHex + "*a.1.fss", nullptr, notHex},
      {"a SHA-512 digest", kHex + kHex + "  a.1.fss", nullptr, notHex},
      {"a blank after the escape mark", "\\ " + kHex + "  a.1.fss", nullptr, notHex},
      {"digits only", kHex, nullptr, noName},
      {"one blank, no name", kHex + " ", nullptr, noName},
      {"two blanks, no name", kHex + "  ", nullptr, noName},
      {"binary mark, no name", kHex + " *", nullptr, noName},
      {"./ only", kHex + "  ./", nullptr, noName},
      {"blanks only", " \t ", nullptr, "blanks but no checksum"},
      {"blanks before a comment", "  # made by hand", nullptr, "blanks before the \"#\" of a comment"},
      {"CR in the digest", kHex.substr(0, 20) + "\r" + kHex.substr(21) + "  a.1.fss", nullptr, midCr},
      {"CR in the name", kHex + "  a\rb", nullptr, midCr},
      {"two CRs at the end", kHex + "  a.1.fss\r\r", nullptr, midCr},
      {"NUL in the name", kHex + "  a" + nul + ".1.fss", nullptr, "it holds a NUL byte"},
      {"NUL in a comment", "#" + nul, nullptr, "it holds a NUL byte"},
      {"byte order mark", "\xEF\xBB\xBF" + kHex + "  a.1.fss", nullptr, "it starts with a byte order mark (BOM)"},
      {"unknown escape", "\\" + kHex + "  a\\qb", nullptr, "\"\\q\" is not an escape sha256sum writes"},
      {"tab escape", "\\" + kHex + "  a\\tb", nullptr, "\"\\t\" is not an escape sha256sum writes"},
      {"escape cut short", "\\" + kHex + "  a\\", nullptr, "the file name ends in a \"\\\" that escapes nothing"},
      {"unknown escape in the tag form", "\\SHA256 (a\\x) = " + kHex, nullptr,
       "\"\\x\" is not an escape sha256sum writes"},
      {"tag form without )", "SHA256 (a.1.fss = " + kHex, nullptr, "no \")\" after the file name"},
      {"tag form without =", "SHA256 (a.1.fss) " + kHex, nullptr, "no \"=\" between the file name and the checksum"},
      {"tag form with ==", "SHA256 (a.1.fss) == " + kHex, nullptr, notHex},
      {"tag form without a digest", "SHA256 (a.1.fss) = ", nullptr, notHex},
      {"tag form, 65 digits", "SHA256 (a.1.fss) = " + kHex + "0", nullptr, notHex},
      {"tag form, blanks after the digest", "SHA256 (a.1.fss) = " + kHex + " \t", nullptr, "blanks after the checksum"},
      {"tag form without a name", "SHA256 () = " + kHex, nullptr, noTagName},
      {"tag form, ./ only", "SHA256 (./) = " + kHex, nullptr, noTagName},
      {"two blanks before (", "SHA256  (a.1.fss) = " + kHex, nullptr, notTag},
      {"a tab before (", "SHA256\t(a.1.fss) = " + kHex, nullptr, notTag},
      {"lower-case tag", "sha256 (a.1.fss) = " + kHex, nullptr, notTag},
      {"MD5", "MD5 (a.1.fss) = 00112233445566778899aabbccddeeff", nullptr, "the checksum is MD5, not SHA-256"},
      {"SHA512", "SHA512(a.1.fss)= " + kHex + kHex, nullptr, "the checksum is SHA512, not SHA-256"},
      {"hex digits before (", "abc (a.1.fss) = " + kHex, nullptr, notHex},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const splitset::ParsedChecksumLine parsed = splitset::parseChecksumLine(c.line);
    EXPECT_EQ(parsed.problem, c.problem);
    // Skipped and refused lines both come back without an entry; the comparison of the problem
    // just above is what tells them apart.
    if (c.fileName == nullptr) {
      EXPECT_FALSE(parsed.entry);
    } else {
      // An ASSERT, not an EXPECT, because the next lines dereference the entry. When it fails, the
      // test ends here and the remaining rows are not run.
      ASSERT_TRUE(parsed.entry);
      EXPECT_EQ(parsed.entry->fileName, c.fileName);
      // Also holds for the rows with upper-case digits: the digest is kept as bytes and printed in
      // lower case, so the case of the input is lost.
      EXPECT_EQ(splitset::hexDigest(parsed.entry->digest), kHex);
    }
  }
}

// A digest that differs in any one digit, the last included, is another digest, in
// both forms.
TEST(ChecksumLine, EveryDigitCounts) {
  // Uses EXPECT because ASSERT cannot stand in a function that returns a value. A line without an
  // entry gives "", which equals no 64-digit string, so the caller's comparison fails instead of
  // an empty entry being dereferenced.
  const auto digestOf = [](const std::string& line) {
    const splitset::ParsedChecksumLine parsed = splitset::parseChecksumLine(line);
    EXPECT_EQ(parsed.problem, "") << line;
    return parsed.entry ? splitset::hexDigest(parsed.entry->digest) : "";
  };
  for (std::size_t i = 0; i < kHex.size(); ++i) {
    std::string other = kHex;
    // A 7 becomes 8 and any other digit becomes 7, so the new digit differs from the old one at
    // each position and is still valid hexadecimal.
    other[i] = other[i] == '7' ? '8' : '7';
    EXPECT_EQ(digestOf(other + "  a.1.fss"), other) << i;
    EXPECT_EQ(digestOf("SHA256 (a.1.fss) = " + other), other) << i;
  }
}

// Covers how the reader cuts text into lines and counts them, and that the entries before a bad
// line are still handed out before the error is thrown.
TEST(ChecksumListReader, LinesAndErrorsInAnyPieces) {
  const std::string line = kHex + "  f.1.fss\n";
  // The name alone is as long as the limit, so with the 64 digits and two blanks the line is 66
  // characters over it.
  const std::string tooLong = kHex + "  " + std::string(splitset::kMaxChecksumLineLength, 'x') + "\n";
  const std::string cannot = cannotReadL();
  const struct {
    const char* name;
    std::string text;
    std::size_t entries;  // read before the end or the error
    std::string error;    // "" when the whole list reads
  } cases[] = {
      {"empty list", "", 0, ""},
      {"one line", line, 1, ""},
      {"last line without LF", line + line.substr(0, line.size() - 1), 2, ""},
      {"last line with CR but without LF", line + line.substr(0, line.size() - 1) + "\r", 2, ""},
      {"CR LF line ends", kHex + "  f.1.fss\r\n" + kHex + "  f.2.fss\r\n\r\n", 2, ""},
      {"empty lines and comments are skipped", "# made by hand\n\n" + line + "\n\n" + line + "\n", 2, ""},
      {"comments only", "# nothing here\n#\n", 0, ""},
      {"garbled third line", line + line + "x" + line, 2,
       cannot + "line 3: the checksum is not 64 hexadecimal digits"},
      {"skipped lines count in the line number", "# made by hand\r\n\r\n" + line + "\n" + line + "garbage\n", 2,
       cannot + "line 6: the checksum is not 64 hexadecimal digits"},
      {"CR line ends are one line with CRs inside", kHex + "  f.1.fss\r" + kHex + "  f.2.fss\r", 0,
       cannot + "line 1: a carriage return (CR) before the end of the line"},
      {"NUL after a comment", line + "# x\n" + std::string(1, '\0') + "\n", 1, cannot + "line 3: it holds a NUL byte"},
      {"line too long", line + tooLong, 1, cannot + "line 2 is too long"},
      {"line too long after empty lines", "\n\n" + tooLong, 0, cannot + "line 3 is too long"},
  };
  for (const auto& c : cases) {
    // Pieces of 1 separate each CR from its LF. Pieces of 7 do not divide the 74 bytes of a plain
    // entry line, so the cuts shift from line to line. With 1 MiB the reader gets as much as it
    // asks for, up to the end of the text.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
      SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
      ChecksumListReader reader = readerOf(c.text, piece);
      // Declared outside the lambda so that the count survives when next() throws.
      std::size_t entries = 0;
      const std::string error = errorOf([&] {
        while (reader.next()) ++entries;
      });
      EXPECT_EQ(entries, c.entries);
      EXPECT_EQ(error, c.error);
    }
  }
}

// 8 MiB without a line break is refused as soon as the line is longer than any a list
// holds, having read no more than that line and one piece.
TEST(ChecksumListReader, AHugeLineIsRefusedWithoutReadingItWhole) {
  // 8 MiB, far above the 128 KiB allowed for a piece below, so reading on to the end of the text
  // would show in the count.
  const std::size_t huge = std::size_t{8} << 20;
  const std::string good = kHex + "  f.1.fss\n";
  // The fills would each be a different problem if the line were parsed: no digest, too many
  // digits, or CRs inside the line. The length has to be what is reported.
  const struct {
    const char* name;
    std::string head;  // before the bytes without a line break
    char fill;
    std::string error;
  } cases[] = {
      {"letters", "", 'x', cannotReadL() + "line 1 is too long"},
      {"hex digits after an entry", good, 'a', cannotReadL() + "line 2 is too long"},
      {"CRs after a comment", "# x\n", '\r', cannotReadL() + "line 2 is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the bytes over all calls. The callback holds it by reference, so it is declared
    // before the reader and outlives it.
    std::size_t handedOut = 0;
    ChecksumListReader reader(
        [&](char* buffer, std::size_t size) {
          // The total is the head plus the fill. Since n never exceeds what is left, handedOut
          // cannot pass the total and the unsigned subtraction cannot wrap.
          const std::size_t n = std::min(size, c.head.size() + huge - handedOut);
          for (std::size_t i = 0; i < n; ++i, ++handedOut) {
            buffer[i] = handedOut < c.head.size() ? c.head[handedOut] : c.fill;
          }
          return n;
        },
        "/L");
    EXPECT_EQ(errorOf([&] {
                while (reader.next()) {
                }
              }),
              c.error);
    // The head, one line of the greatest length, and 128 KiB for the piece in which the limit was
    // passed. A reader that asks for larger pieces would need a larger allowance here.
    EXPECT_LE(handedOut, c.head.size() + splitset::kMaxChecksumLineLength + (std::size_t{128} << 10));
  }
}

TEST(ChecksumListReader, NamesMustBeTheSegmentsInOrder) {
  // Each line carries the same digest, because only the names and their order are checked here.
  const auto lines = [](const std::vector<std::string>& names) {
    std::string text;
    for (const auto& name : names) text += kHex + "  " + name + "\n";
    return text;
  };
  // The "L" is the name handed to checkChecksumNames, not the "/L" the reader was made with, which
  // appears in the reader's own errors.
  const std::string fits = "Checksum list \"L\" does not fit the main file: ";
  const std::string inOrder = ": the list must name the segment files in order of their numbers";
  // What "sha256sum f.*.fss" gives for a set of 12.
  std::vector<std::string> globOrder = {"f.1.fss", "f.10.fss", "f.11.fss", "f.12.fss"};
  for (int n = 2; n <= 9; ++n) globOrder.push_back("f." + std::to_string(n) + ".fss");
  const struct {
    const char* name;
    std::string text;
    std::int32_t count;
    std::string error;
  } cases[] = {
      {"exact", lines({"f.1.fss", "f.2.fss", "f.3.fss"}), 3, ""},
      {"empty set", "", 0, ""},
      {"negative count asks for nothing", "", -4, ""},
      {"./ before the names, in other forms, comments between",
       "# made by hand\r\n" + kHex + "  ./f.1.fss\r\n\r\nSHA256 (./f.2.fss) = " + kHex + "\r\n\\" + kHex +
           "  f.3.fss\r\n",
       3, ""},
      {"one more", lines({"f.1.fss", "f.2.fss", "f.3.fss", "f.4.fss"}), 3,
       fits + "it lists 4 segment files and the main file counts 3"},
      {"one less", lines({"f.1.fss", "f.2.fss"}), 3, fits + "it lists 2 segment files and the main file counts 3"},
      {"a line more, for a file that is no segment", lines({"f.1.fss", "f.2.fss", "f.3.fss", "notes.txt"}), 3,
       fits + "line 4 names \"notes.txt\", which is not a segment file of the set"},
      {"a line more inside, for another set's segment", lines({"f.1.fss", "g.1.fss", "f.2.fss"}), 2,
       fits + "line 2 names \"g.1.fss\", which is not a segment file of the set"},
      {"a gap counts first", lines({"f.1.fss", "f.3.fss"}), 3,
       fits + "it lists 2 segment files and the main file counts 3"},
      {"swapped", lines({"f.2.fss", "f.1.fss"}), 2,
       fits + "line 1 names \"f.2.fss\" where segment file \"f.1.fss\" belongs" + inOrder},
      {"in the order of a glob", lines(globOrder), 12,
       fits + "line 2 names \"f.10.fss\" where segment file \"f.2.fss\" belongs" + inOrder},
      {"the line number counts skipped lines", "# x\n\n" + lines({"f.1.fss", "f.3.fss", "f.2.fss"}), 3,
       fits + "line 4 names \"f.3.fss\" where segment file \"f.2.fss\" belongs" + inOrder},
      {"a segment beyond the count", lines({"f.1.fss", "f.3.fss"}), 2,
       fits + "line 2 names \"f.3.fss\" where segment file \"f.2.fss\" belongs"},
      {"another set", lines({"f.1.fss", "g.2.fss"}), 2,
       fits + "line 2 names \"g.2.fss\" where segment file \"f.2.fss\" belongs"},
      {"in a directory", lines({"d/f.1.fss"}), 1,
       fits + "line 1 names \"d/f.1.fss\" where segment file \"f.1.fss\" belongs"},
      {"leading zero", lines({"f.1.fss", "f.02.fss"}), 2,
       fits + "line 2 names \"f.02.fss\" where segment file \"f.2.fss\" belongs"},
      {"a sign", lines({"f.+1.fss"}), 1, fits + "line 1 names \"f.+1.fss\" where segment file \"f.1.fss\" belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Pieces of 5 bytes are shorter than any of the names, so names and digests reach the reader
    // split over several reads.
    ChecksumListReader reader = readerOf(c.text, 5);
    EXPECT_EQ(errorOf([&] { splitset::checkChecksumNames(reader, "L", "f", c.count); }), c.error);
  }
}

}  // namespace
