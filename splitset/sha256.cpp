#include "splitset/sha256.h"

#include "platform/ascii.h"

namespace splitset {

Digest sha256Of(const void* data, std::size_t size) {
  // One context for each thread that hashes pieces whole: making one costs more
  // than hashing a small segment.
  thread_local Sha256 sha;
  sha.update(data, size);
  return sha.finish();
}

std::string hexDigest(const Digest& digest) {
  std::string text;
  text.reserve(digest.size() * 2);
  for (const unsigned char byte : digest) {
    text += platform::kHexDigits[byte >> 4];
    text += platform::kHexDigits[byte & 0x0f];
  }
  return text;
}

}  // namespace splitset
