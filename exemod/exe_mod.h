#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// ExeMod: the program's access to its own file. Byte strings are std::string of
// raw bytes; zero bytes and bytes 0x80 to 0xFF pass through every operation
// unchanged. Everything here runs on the user-interface thread.
namespace exemod {

// --- The program file ------------------------------------------------------

// The full path of the program file: the running program's own, unless
// setProgramFile pointed the module elsewhere.
std::string programFile();

// Makes the module treat path as the program file (tests, and tools that look
// at another program's trailer); an empty path returns to the running program's
// own file. Drops a loaded ExeImage, since it belongs to the previous file.
void setProgramFile(const std::string& path);

// The directory part of programFile(), with its final separator.
std::string programDirectory();

// --- The program image -----------------------------------------------------

// The whole program file as bytes, trailer included; empty until loaded.
const std::string& ExeImage();

// Reads the whole program file into ExeImage, replacing what it held, also when
// it was loaded already. Raises platform::Error when the file cannot be opened
// or delivers fewer bytes than its size.
void LoadExeImage();

// Empties ExeImage (module shut-down).
void releaseExeImage();

// Writes image as a program file at path with the permission bits mode: under no
// name beside it, flushed, and renamed into place when complete, so that nobody
// ever finds (or starts) a half-written program there. Raises platform::Error.
void writeProgramFile(const std::string& path, const std::string& image, unsigned mode);

// --- Marked blocks ---------------------------------------------------------

// The markers around a tag's block: "so!#" + tag + 0xB6 and "eo!#" + tag,
// upper-cased (only a-z change). They are assembled here at run time so that no
// marker ever stands whole in the program's own bytes; the first occurrence in
// the program file is then the one in its trailer.
std::string startMarker(const std::string& tag);
std::string endMarker(const std::string& tag);

// The bytes between the first start marker of tag in image and the first end
// marker anywhere in image; empty when either is missing or the end marker does
// not lie after the start marker's end.
std::string findMarkedBlock(const std::string& image, const std::string& tag);

// Finds the same block as findMarkedBlock in bytes that arrive piece by
// piece, keeping only a few bytes of them: a program file need not be held
// whole to find its banner.
class MarkedBlockScanner {
 public:
  // Where a block lies in the bytes fed: the offset of its first byte and its
  // size; a size of 0 means no block.
  struct Span {
    std::int64_t offset = 0;
    std::int64_t size = 0;
  };

  explicit MarkedBlockScanner(const std::string& tag);

  // Takes the next bytes. Returns false once the block is known, when nothing
  // that follows can change it (the first end marker has been seen).
  bool feed(std::string_view bytes);

  // Takes count zero bytes (a hole of a sparse file) without looking at them:
  // no marker holds a zero byte.
  void skipZeros(std::int64_t count);

  // The block in the bytes fed so far, as if they were all there is.
  Span block() const;

 private:
  struct Search {
    std::string marker;
    std::int64_t at = -1;  // offset of the first occurrence; -1 while none
  };
  void find(Search& search, std::string_view bytes) const;
  void keepTail(std::string_view bytes);

  Search m_start;
  Search m_end;
  std::string m_tail;  // the last bytes fed, for a marker cut between two pieces
  std::int64_t m_fed = 0;
};

// The block of tag in the file at path, read in bounded pieces: only the block
// itself is held. Empty when there is none. Raises platform::Error when the file
// cannot be read, or when the block is longer than maxBytes (it is then not
// read).
std::string readMarkedBlock(const std::string& path, const std::string& tag, std::int64_t maxBytes);

// The block of tag in the program file: from ExeImage when it is loaded,
// otherwise as readMarkedBlock reads it, without loading ExeImage. Raises as
// readMarkedBlock does.
std::string ExtractMarkedBlock(const std::string& tag, std::int64_t maxBytes);

// --- Scrambling ------------------------------------------------------------

// The build's scramble key (the DEZEVIRA_SCRAMBLE_KEY setting).
unsigned char scrambleKey();

// A copy of data with every byte XOR the scramble key; its own inverse.
std::string ScrambleBytes(const std::string& data);

// --- Waiting ---------------------------------------------------------------

// Returns once at least ms milliseconds have passed on the tick counter
// (differences modulo 2^32, so a wrap of the counter does no harm), handing the
// pending window messages to the message handler meanwhile (setMessageHandler in
// exemod/startup.h; without one it sleeps). 0 returns at once without handling
// any message. Message handlers may run during the wait.
void WaitWithMessages(std::uint32_t ms);

// Replaces the millisecond tick counter (tests); an empty function restores the
// system's monotonic one.
void setTickSource(std::function<std::uint32_t()> source);

// The tick counter in use.
std::uint32_t tickCount();

// --- System facts ----------------------------------------------------------

// Where a program started from read-only media puts its copy: the root of the
// system's drive ("C:", platform::systemDrive) on a system that has drives
// (Windows), else the user's data directory ($XDG_DATA_HOME, else
// $HOME/.local/share); without a final separator. Empty when the system names
// none.
std::string RelocationRoot();

// The byte at 1-based position of the program's own header as loaded in memory
// (1 to 3: 0x7F 'E' 'L' of the ELF header on Linux; 'M' 'Z' and the low byte of
// the MZ header's e_cblp field on Windows); 0 outside the header.
unsigned char ImageHeaderByte(std::int32_t position);

}  // namespace exemod
