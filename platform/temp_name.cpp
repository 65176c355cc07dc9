/*
 * Builds a temporary name from the target's folder, its shortened name and a random suffix; no
 * file is created or looked for.
 */
#include "platform/temp_name.h"

#include <random>

#include "platform/path.h"

namespace platform {

namespace {

std::string randomSuffix() {
  static std::mt19937_64 generator{std::random_device{}()};
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  std::string suffix;
  for (int i = 0; i < 8; ++i) suffix += kDigits[generator() % 36];
  return suffix;
}

bool isUtf8Continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

}  // namespace

std::string hiddenTempName(const std::string& target) {
  constexpr std::size_t kNamePrefix = 200;
  std::string name = fileNamePart(target);
  if (name.size() > kNamePrefix) {
    // name[cut] is the first byte dropped: with a three-byte character at 199 to 201, cut steps
    // from 200 back to 199.
    std::size_t cut = kNamePrefix;
    while (cut > 0 && isUtf8Continuation(name[cut])) --cut;
    name.resize(cut);
  }
  return directoryPart(target) + "." + name + ".dezevira-" + randomSuffix();
}

}  // namespace platform
