#include "splitset/progress.h"

#include <algorithm>
#include <limits>

namespace splitset {

int advancedProgress(int current, std::int64_t part, std::int64_t whole) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t share = 100;
  if (whole > 0) {
    part = std::clamp<std::int64_t>(part, 0, whole);  // a file that grew meanwhile
    share = part <= kLargest / 100 ? part * 100 / whole : part / (whole / 100);
  }
  const std::int64_t position = std::int64_t{current} + std::min<std::int64_t>(share, 100) + 1;
  return static_cast<int>(std::clamp<std::int64_t>(position, 0, 100));
}

}  // namespace splitset
