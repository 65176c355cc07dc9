// Feeds arbitrary bytes to the main-file reader. Besides crashes and sanitizer
// reports, it stops on any difference between: the reader fed at once, the reader
// fed in small pieces (the first byte picks the size), and the plain reference
// reading; and on a valid result that does not survive being written and read back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "reference_main_file.h"
#include "splitset/main_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t pieceSize = size == 0 ? 1 : std::size_t{data[0]} % 32 + 1;

  const auto whole = splitset::parseMainFile(bytes);
  if (splitset::parseMainFile(bytes, pieceSize) != whole) std::abort();
  if (fuzz::referenceMainFile(bytes) != whole) std::abort();
  if (whole) {
    const std::string written = splitset::mainFileText(whole->fileName, whole->segmentCount);
    if (splitset::parseMainFile(written) != whole) std::abort();
  }
  return 0;
}
