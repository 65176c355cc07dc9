#pragma once

#include <filesystem>
#include <string>

#include "tests/exemod/jpeg_fixtures.h"

// Helpers shared by the ExeMod tests.
namespace exemod_test {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes (read-only files included).
class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return m_path; }
  // path() / name, as a string.
  std::string file(const std::string& name) const { return (m_path / name).string(); }

 private:
  std::filesystem::path m_path;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// text copied byte by byte through a volatile, so that the compiler cannot join
// two such pieces into one constant: the tests build banner markers from pieces
// and must not carry a whole marker in their own binary either.
std::string opaque(const std::string& text);

// The start and end markers of the banner block, built from pieces here (not by
// the code under test).
std::string bannerStartMarker();
std::string bannerEndMarker();

// The path of a small real ELF program built with the tests (the start-up probe).
std::string probeProgram();

}  // namespace exemod_test
