#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>

struct evp_md_ctx_st;  // libcrypto's EVP_MD_CTX

// SHA-256 digests, computed by OpenSSL's libcrypto (which uses the CPU's SHA
// instructions where there are any).
namespace splitset {

using Digest = std::array<unsigned char, 32>;

// An incremental SHA-256 computation. Raises platform::Error when libcrypto fails
// (out of memory, a provider that cannot be loaded).
class Sha256 {
 public:
  Sha256();

  void update(const void* data, std::size_t size);
  // The digest of everything given so far; the object then starts afresh.
  Digest finish();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* context) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> m_context;
};

// The digest of size bytes at data.
Digest sha256Of(const void* data, std::size_t size);

// The 64 lower-case hexadecimal digits of digest.
std::string hexDigest(const Digest& digest);

}  // namespace splitset
