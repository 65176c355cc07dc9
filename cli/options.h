#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The words of a command that works on PATHs, such as "split --size-kb 10 a b".
// Each command declares its options in a small table; the parser hands back which
// were given, their values and the PATHs.
namespace cli {

struct Option {
  std::string_view name;    // "--size-kb"
  bool takesValue = false;  // given as "--size-kb N" or "--size-kb=N"
};

struct ParsedOptions {
  std::vector<std::pair<std::string, std::string>> given;  // name and value, in order
  std::vector<std::string> paths;
  bool helpAsked = false;  // "--help" or "-h" was among the options

  bool has(std::string_view name) const;
  // The value given last for name; nothing when name was not given.
  std::optional<std::string> value(std::string_view name) const;
};

// Sorts args (the words after the command) into the known options and PATHs, kept in
// order. Everything after "--" is a PATH, and so is "-" itself; any other word that
// begins with "-" must be a known option or "--help"/"-h". Returns the problem
// for a usage error (an unknown option, a value missing or given to a flag), else
// nothing.
std::optional<std::string> parseOptions(const std::vector<std::string>& args,
                                        std::span<const Option> known,
                                        ParsedOptions& parsed);

// A whole decimal number from 1 to max, digits only (no sign, no blanks), written
// with no more digits than max has, leading zeros counted ("0007" is 7 for a max
// of 1000, and refused for a max of 999); nothing for anything else. max >= 1.
std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t max);

}  // namespace cli
