#pragma once

#include <string>

// Inside the layer only: the names of temporary files.
namespace platform {

// A new hidden name in target's folder that starts with target's own name: "." +
// the first 200 bytes of the name (cut before a whole UTF-8 character, so that
// the name stays valid UTF-8 where it was) + ".dezevira-" + eight random letters
// and digits. Only a prefix: the whole name plus the additions could pass the
// file system's limit on a name (255) for a target just below it.
std::string hiddenTempName(const std::string& target);

}  // namespace platform
