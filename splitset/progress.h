#pragma once

#include <cstdint>

namespace splitset {

// The progress position after a piece of `part` bytes out of `whole` bytes: the
// current position plus the piece's share in whole percent plus one, kept within
// 0..100. An empty or unknown whole (0) counts every piece as all of it.
int advancedProgress(int current, std::int64_t part, std::int64_t whole);

}  // namespace splitset
