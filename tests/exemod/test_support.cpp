/*
 * Scratch directories, whole-file access and banner markers for the tests. A TempDir owns its
 * directory from constructor to destructor, and the file helpers work on bytes, throwing when a
 * file cannot be read or written. The marker functions join their pieces through opaque at run
 * time.
 */
#include "tests/exemod/test_support.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <vector>

namespace exemod_test {

namespace fs = std::filesystem;

TempDir::TempDir() {
  std::random_device random;
  const fs::path base = fs::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = base / ("dezevira-exemod-" + std::to_string(random()));
    // The call returns false when the name already exists, so a clash draws another number instead
    // of sharing a directory.
    if (fs::create_directory(candidate)) {
      m_path = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // Give every entry its owner's write bit back so that nothing stops the removal.
  for (auto it = fs::recursive_directory_iterator(m_path, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    // A directory gets its bits here before the increment descends into it, so one without read or
    // search permission can still be walked.
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::remove_all(m_path, ignored);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so a write that fails only then still shows in the check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string opaque(const std::string& text) {
  std::string result;
  volatile char c = 0;
  for (const char byte : text) {
    c = byte;
    result += c;
  }
  return result;
}

std::string bannerStartMarker() {
  return opaque("SO!#") + opaque("JPG2") + static_cast<char>(0xB6);
}

std::string bannerEndMarker() { return opaque("EO!#") + opaque("JPG2"); }

std::string probeProgram() { return DEZEVIRA_PROBE_PROGRAM; }

}  // namespace exemod_test
