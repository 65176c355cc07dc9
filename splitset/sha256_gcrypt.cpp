// SHA-256 by libgcrypt (the Windows build: Debian's libgcrypt-mingw-w64-dev).
#include <gcrypt.h>

#include <algorithm>
#include <mutex>

#include "platform/error.h"
#include "splitset/sha256.h"

namespace splitset {

namespace {

[[noreturn]] void fail() { throw platform::Error("The SHA-256 computation failed (libgcrypt)"); }

// libgcrypt wants to be set up once before its first use, from one thread. Digests
// need no secure memory (nothing secret is hashed), so none is asked for.
void initialise() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] {
    if (gcry_check_version(GCRYPT_VERSION) == nullptr) return;
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
    ready = true;
  });
  if (!ready) fail();
}

}  // namespace

struct Sha256::Context {
  gcry_md_hd_t digest = nullptr;
};

void Sha256::Free::operator()(Context* context) const {
  gcry_md_close(context->digest);
  delete context;
}

Sha256::Sha256() : m_context(new Context) {
  initialise();
  if (gcry_md_open(&m_context->digest, GCRY_MD_SHA256, 0) != 0) fail();
}

void Sha256::update(const void* data, std::size_t size) {
  if (size != 0) gcry_md_write(m_context->digest, data, size);
}

Digest Sha256::finish() {
  const unsigned char* result = gcry_md_read(m_context->digest, GCRY_MD_SHA256);
  if (result == nullptr) fail();
  Digest digest{};
  std::copy(result, result + digest.size(), digest.begin());
  gcry_md_reset(m_context->digest);
  return digest;
}

}  // namespace splitset
