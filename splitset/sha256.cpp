#include "splitset/sha256.h"

#include <openssl/evp.h>

#include "platform/ascii.h"
#include "platform/error.h"

namespace splitset {

namespace {

[[noreturn]] void fail() { throw platform::Error("The SHA-256 computation failed (libcrypto)"); }

// The algorithm, looked up once: EVP_sha256() makes libcrypto look it up again at
// every start of a digest, which costs more than hashing a small segment.
const EVP_MD* sha256Algorithm() {
  static const EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  if (algorithm == nullptr) fail();
  return algorithm;
}

}  // namespace

void Sha256::Free::operator()(evp_md_ctx_st* context) const { EVP_MD_CTX_free(context); }

Sha256::Sha256() : m_context(EVP_MD_CTX_new()) {
  if (!m_context || EVP_DigestInit_ex(m_context.get(), sha256Algorithm(), nullptr) != 1) fail();
}

void Sha256::update(const void* data, std::size_t size) {
  if (size != 0 && EVP_DigestUpdate(m_context.get(), data, size) != 1) fail();
}

Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_context.get(), digest.data(), &length) != 1 || length != digest.size() ||
      EVP_DigestInit_ex(m_context.get(), sha256Algorithm(), nullptr) != 1) {
    fail();
  }
  return digest;
}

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
