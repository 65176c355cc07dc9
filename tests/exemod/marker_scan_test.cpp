// No binary of ours may hold a banner marker whole: the program finds the first
// occurrence in its own file, and that must be the one in the trailer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/process.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

std::vector<std::string> scannedBinaries() {
  std::vector<std::string> paths{platform::ownProgramPath()};
  std::ifstream list(DEZEVIRA_SCANNED_BINARIES_LIST);
  std::string line;
  while (std::getline(list, line)) {
    if (!line.empty()) paths.push_back(line);
  }
  return paths;
}

TEST(MarkerScan, NoBuiltBinaryHoldsAMarker) {
  // Only the eight letters of each marker are searched for: with or without
  // the start marker's last byte, neither may appear.
  const std::string needles[] = {bannerStartMarker().substr(0, 8), bannerEndMarker()};
  const auto paths = scannedBinaries();
  ASSERT_GE(paths.size(), 3u) << "the list of binaries is missing";
  for (const auto& path : paths) {
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " is not built";
    const std::string bytes = readFile(path);
    EXPECT_GT(bytes.size(), 0u) << path;
    for (const auto& needle : needles) {
      EXPECT_EQ(bytes.find(needle), std::string::npos) << path << " holds " << needle;
    }
  }
}

}  // namespace
}  // namespace exemod_test
