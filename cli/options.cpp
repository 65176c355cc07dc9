/*
 * Turns a command's words into options and paths, and looks the options up again afterwards.
 * parseOptions walks the words once, checks each option against the command's table and appends to
 * the caller's ParsedOptions, which has and value then search. A problem comes back as message
 * text, and whatever was stored before it stays in place.
 */
#include "cli/options.h"

#include <algorithm>
#include <string>

#include "splitset/int_conversion.h"

namespace cli {

bool ParsedOptions::has(std::string_view name) const { return value(name).has_value(); }

std::optional<std::string> ParsedOptions::value(std::string_view name) const {
  // Searching from the back lets the last repeat win: "--size-kb 10 --size-kb 20" yields "20".
  const auto last = std::find_if(given.rbegin(), given.rend(),
                                 [&](const auto& option) { return option.first == name; });
  if (last == given.rend()) return std::nullopt;
  return last->second;
}

std::optional<std::string> parseOptions(const std::vector<std::string>& args,
                                        std::span<const Option> known,
                                        ParsedOptions& parsed) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word == "--") {
      parsed.paths.insert(parsed.paths.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
      break;
    }
    // The size test also makes an empty word a path and keeps word[0] from being read on it.
    if (word.size() < 2 || word[0] != '-') {
      parsed.paths.push_back(word);
      continue;
    }
    // Parsing goes on after a help request, so a later bad option still returns its error.
    if (word == "--help" || word == "-h") {
      parsed.helpAsked = true;
      continue;
    }
    const std::size_t equals = word.find('=');
    // Without "=", equals is npos and substr keeps the whole word.
    const std::string_view name = std::string_view(word).substr(0, equals);
    const auto option = std::find_if(known.begin(), known.end(),
                                   [&](const Option& o) { return o.name == name; });
    if (option == known.end()) {
      return "unknown option \"" + std::string(name) + "\" (put -- before a PATH that begins with -)";
    }
    if (!option->takesValue) {
      if (equals != std::string::npos) return std::string(name) + " takes no value";
      parsed.given.emplace_back(name, "");
    } else if (equals != std::string::npos) {
      // Only the first "=" splits, so "--size-kb=a=b" stores "a=b" and "--size-kb=" an empty
      // value.
      parsed.given.emplace_back(name, word.substr(equals + 1));
    } else {
      if (i + 1 >= args.size()) return std::string(name) + " needs a value";
      // The next word is taken whatever it looks like, even "--"; advancing i keeps it from being
      // parsed again.
      parsed.given.emplace_back(name, args[++i]);
    }
  }
  return std::nullopt;
}

std::optional<std::int64_t> parseWholeNumber(std::string_view text, std::int64_t max) {
  if (text.size() > std::to_string(max).size()) return std::nullopt;
  const std::optional<std::uint64_t> value =
      splitset::decimalValue(text, static_cast<std::uint64_t>(max));
  if (!value || *value < 1) return std::nullopt;
  return static_cast<std::int64_t>(*value);
}

}  // namespace cli
