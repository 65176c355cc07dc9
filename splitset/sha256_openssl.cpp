// SHA-256 by OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "platform/error.h"
#include "splitset/sha256.h"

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

struct Sha256::Context {
  EVP_MD_CTX* digest = nullptr;
};

void Sha256::Free::operator()(Context* context) const {
  EVP_MD_CTX_free(context->digest);
  delete context;
}

Sha256::Sha256() : m_context(new Context{EVP_MD_CTX_new()}) {
  if (m_context->digest == nullptr ||
      EVP_DigestInit_ex(m_context->digest, sha256Algorithm(), nullptr) != 1) {
    fail();
  }
}

void Sha256::update(const void* data, std::size_t size) {
  if (size != 0 && EVP_DigestUpdate(m_context->digest, data, size) != 1) fail();
}

Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(m_context->digest, digest.data(), &length) != 1 || length != digest.size() ||
      EVP_DigestInit_ex(m_context->digest, sha256Algorithm(), nullptr) != 1) {
    fail();
  }
  return digest;
}

}  // namespace splitset
