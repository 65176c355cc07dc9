#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

// SHA-256 digests, computed by a cryptographic library that uses the CPU's SHA
// instructions where there are any: OpenSSL's libcrypto on Linux, libgcrypt on
// Windows (sha256_openssl.cpp, sha256_gcrypt.cpp).
namespace splitset {

using Digest = std::array<unsigned char, 32>;

// An incremental SHA-256 computation. Raises platform::Error when the library fails
// (out of memory, a provider that cannot be loaded).
class Sha256 {
 public:
  Sha256();

  void update(const void* data, std::size_t size);
  // The digest of everything given so far; the object then starts afresh.
  Digest finish();

 private:
  struct Context;  // the library's own state, defined by the file that uses it
  struct Free {
    void operator()(Context* context) const;
  };
  std::unique_ptr<Context, Free> m_context;
};

// The digest of size bytes at data.
Digest sha256Of(const void* data, std::size_t size);

// The 64 lower-case hexadecimal digits of digest.
std::string hexDigest(const Digest& digest);

}  // namespace splitset
