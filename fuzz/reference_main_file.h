#pragma once

#include <optional>
#include <string_view>

#include "splitset/main_file.h"

namespace fuzz {

// The main-file reading rules written out the plain way: the whole text in memory,
// cut into every line, then checked. Slow and simple, to compare the real reader
// against.
std::optional<splitset::MainFileInfo> referenceMainFile(std::string_view bytes);

}  // namespace fuzz
