#pragma once

#include <filesystem>
#include <string>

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

// A baseline JPEG file of width x height pixels showing a horizontal red ramp
// over a fixed green and blue, encoded with libjpeg.
std::string encodeJpeg(int width, int height, int quality = 90);

// A grey progressive JPEG file of width x height pixels whose AC scan is sent
// repeats times in all (1: a plain, valid picture).
std::string repeatedScanJpeg(int width, int height, int repeats);

// The path of a small real ELF program built with the tests (the start-up probe).
std::string probeProgram();

}  // namespace exemod_test
