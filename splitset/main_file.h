#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "splitset/int_conversion.h"
#include "splitset/line_splitter.h"

// The main file of a split set: five text lines, each followed by CR LF.
//   1 "Dado Dezevira"            the signature; read back case-insensitively (ASCII)
//   2 "Version 1.00"             not read back
//   3 "*Warning* Don't modify!"  not read back
//   4 the source's file name     trimmed of bytes 0x00-0x20 at both ends when read
//   5 the segment count          decimal when written; see Int32Converter for reading
// Reading cuts lines at CR LF, CR or LF, stops at a NUL byte, and ignores anything
// after line 5.
namespace splitset {

inline constexpr std::string_view kSignature = "Dado Dezevira";

// Longest line 4 (after trimming) that reading accepts. No path that long can be
// opened, so a longer name could never be rebuilt; such a main file is refused as
// corrupted instead of being held in memory.
inline constexpr std::size_t kMaxFileNameLength = 64 * 1024;

// What a main file says, once its lines have passed the checks on their own.
struct MainFileInfo {
  std::string fileName;       // line 4, trimmed
  std::int32_t segmentCount;  // line 5, converted

  bool operator==(const MainFileInfo&) const = default;
};

// The bytes of a main file for fileName and segmentCount.
std::string mainFileText(const std::string& fileName, std::int32_t segmentCount);

// Reads a main file from pieces of any size, keeping only what the checks need:
// memory stays bounded however large the input, and feeding stops being useful as
// soon as the outcome is settled.
class MainFileReader {
 public:
  // Takes the next piece. Returns false when the outcome is settled and further
  // pieces would change nothing.
  bool feed(std::string_view piece);

  // Ends the input. Nothing when the lines do not make a valid main file: fewer than
  // five lines, a wrong signature, a line 5 that does not convert, or a line 4 longer
  // than kMaxFileNameLength after trimming. Then *why, when given, says which, in
  // words that follow "it is not a main file: " ("its first line is not \"Dado
  // Dezevira\"", "it has only 3 lines, not 5", "it is empty", ...).
  std::optional<MainFileInfo> finish(std::string* why = nullptr);

 private:
  class Lines final : public LineSplitter::Receiver {
   public:
    void lineText(std::string_view text) override;
    void lineEnd() override;
    bool wantsMore() const override { return !m_failed && m_line < 5; }

    // Settles the outcome as a failure, for the reason why.
    void fail(std::string why);

    bool m_failed = false;
    std::string m_why;            // what m_failed stands for
    int m_line = 0;               // lines completed so far
    std::string m_signature;      // line 1, at most one byte more than the signature
    std::string m_fileName;       // line 4 without its leading control bytes
    std::size_t m_keptLength = 0; // length of m_fileName up to its last byte above 0x20
    Int32Converter m_count;       // line 5
  };

  LineSplitter m_splitter;
  Lines m_lines;
  bool m_empty = true;  // no byte fed yet
};

// A main file given as bytes, read in pieces of pieceSize bytes (the whole at once
// when 0). The result does not depend on pieceSize; why as for MainFileReader::finish.
std::optional<MainFileInfo> parseMainFile(std::string_view bytes, std::size_t pieceSize = 0,
                                          std::string* why = nullptr);

// Writes the main file path for fileName and segmentCount with one write, under a
// temporary name that replaces path when complete; its permission bits are mode
// less the umask. Raises platform::Error ("Cannot create file ..." or
// "Cannot write file ...").
void writeMainFile(const std::string& path, const std::string& fileName,
                   std::int32_t segmentCount, unsigned mode = 0666);

// Whether bytes, the start of a file, begin as a main file does: with a first line
// that is the signature in any letter case, as reading checks it (the line ends at
// CR, LF, a NUL byte or the end of bytes). The first kSignature.size() + 1 bytes are
// enough to tell.
bool beginsWithSignature(std::string_view bytes);

// Whether the file at path is a main file by its content (beginsWithSignature),
// whatever its name. Nothing when it cannot be told: nothing is there, or it cannot
// be opened or read; a directory, a device or a pipe is not opened (reading a pipe
// would take its bytes) and tells nothing either.
std::optional<bool> startsAsMainFile(const std::string& path);

// Reads the main file path, letting others read it meanwhile but not write it. Reads
// in bounded pieces and only as far as the first five lines need. Nothing when the
// content is not a valid main file; then *why, when given, says why (see
// MainFileReader::finish). Raises platform::Error when path cannot be opened or read.
std::optional<MainFileInfo> readMainFile(const std::string& path, std::string* why = nullptr);

}  // namespace splitset
