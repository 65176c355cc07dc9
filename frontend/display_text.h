#pragma once

#include <string>

namespace frontend {

// A byte string as the user should read it, as UTF-8: valid UTF-8 as it is, except
// that a byte that is not part of valid UTF-8 shows as \xE9 and a character that
// changes the direction of the text around it (U+202E and its kind) as \u202E, so
// that a name reads the way it is stored and nothing in it reverses what follows.
std::string displayText(const std::string& bytes);

}  // namespace frontend
