// Hashes the same 64 MiB with the two SHA-256 implementations a Windows build can
// use without code of its own: the system's BCrypt and libgcrypt. Prints each
// one's rate per round and the median. Built and run by bench/windows/sha256.sh.
#include <windows.h>
#include <bcrypt.h>
#include <gcrypt.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Has to stay a multiple of kPiece: both digest loops pass whole pieces, here 64 of them, and
// would read past the end of the data otherwise.
constexpr std::size_t kSize = 64u << 20;
constexpr std::size_t kPiece = 1u << 20;  // the size the program hashes in
constexpr int kRounds = 7;

using Digest = std::array<unsigned char, 32>;

// The first failing call turns ok false and the rest are skipped; the handles start as null so
// that the clean-up releases just what was obtained, the hash before its provider.
bool bcryptDigest(const std::vector<unsigned char>& data, Digest& digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool ok = BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0) == 0 &&
            BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) == 0;
  for (std::size_t at = 0; ok && at < data.size(); at += kPiece) {
    ok = BCryptHashData(hash, const_cast<unsigned char*>(data.data() + at), kPiece, 0) == 0;
  }
  ok = ok && BCryptFinishHash(hash, digest.data(), digest.size(), 0) == 0;
  if (hash != nullptr) BCryptDestroyHash(hash);
  if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  return ok;
}

bool gcryptDigest(const std::vector<unsigned char>& data, Digest& digest) {
  gcry_md_hd_t hash = nullptr;
  if (gcry_md_open(&hash, GCRY_MD_SHA256, 0) != 0) return false;
  for (std::size_t at = 0; at < data.size(); at += kPiece) gcry_md_write(hash, data.data() + at, kPiece);
  // The result points into the handle's own memory, so it is copied out before gcry_md_close.
  const unsigned char* result = gcry_md_read(hash, GCRY_MD_SHA256);
  if (result != nullptr) std::memcpy(digest.data(), result, digest.size());
  gcry_md_close(hash);
  return result != nullptr;
}

// Gives MiB/s with opening and closing the hash included: 0.25 s for the 64 MiB gives 256. A
// failure gives 0, which main tests for.
template <typename Function>
double rate(Function digestOf, const std::vector<unsigned char>& data, Digest& digest) {
  const auto start = std::chrono::steady_clock::now();
  if (!digestOf(data, digest)) return 0;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return static_cast<double>(kSize >> 20) / took.count();
}

// Sorts its own copy. The list must not be empty; the seven rounds give index 3, the true middle.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  // libgcrypt wants the version check before its other calls, and secure memory settled before
  // initialization is declared finished.
  gcry_check_version(nullptr);
  gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
  gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  std::vector<unsigned char> data(kSize);
  std::uint32_t state = 1;
  for (auto& byte : data) {
    // Wraps modulo 2^32 from a fixed seed, so each run hashes the same bytes; the top byte is
    // taken because the low bits of such a generator repeat soon. The first state is 1015568748,
    // giving byte 60.
    state = state * 1664525u + 1013904223u;
    byte = static_cast<unsigned char>(state >> 24);
  }
  std::vector<double> bcrypt, gcrypt;
  for (int round = 0; round < kRounds; ++round) {
    Digest a{}, b{};
    bcrypt.push_back(rate(bcryptDigest, data, a));
    gcrypt.push_back(rate(gcryptDigest, data, b));
    // Stops at the first bad round, so the medians below rest on matching digests and non-zero
    // rates.
    if (a != b || bcrypt.back() == 0 || gcrypt.back() == 0) {
      std::puts("the two digests differ, or one failed");
      return 1;
    }
    std::printf("round %d: BCrypt %6.0f MiB/s   libgcrypt %6.0f MiB/s\n", round + 1, bcrypt.back(),
                gcrypt.back());
  }
  std::printf("median:  BCrypt %6.0f MiB/s   libgcrypt %6.0f MiB/s   libgcrypt/BCrypt %.2f\n",
              median(bcrypt), median(gcrypt), median(gcrypt) / median(bcrypt));
  return 0;
}
