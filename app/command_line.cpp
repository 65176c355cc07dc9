/*
 * Turns the start-up words and the environment into plain answers and leaves printing and exiting
 * to the callers; the environment and the display probes come in as callables, so nothing here
 * asks the system directly. The Qt program's main calls earlyRequest, missingDisplay and
 * chooseDisplay in that order on the full words, because Qt's -platform and -display must still be
 * among them. windowArguments has to come after Qt has removed its options, which it would
 * otherwise refuse as unknown.
 */
#include "app/command_line.h"

#include <algorithm>

#include "platform/ascii.h"

namespace app {

// The exit statuses listed have to match what main and runProgram return.
const char* const kUsage =
    "Usage:\n"
    "  dezevira [FILE]\n"
    "      open the Dado Dezevira window; with FILE, the window starts with its\n"
    "      name filled in, \"Join Files\" chosen for a main file (*.fsm) and\n"
    "      \"Split Files\" for any other file\n"
    "  dezevira --help | --version\n"
    "\n"
    "FILE is used exactly as given; a relative one is taken from the current\n"
    "folder. Put -- before a FILE that begins with -, and name a file called\n"
    "deltemp as ./deltemp. The window needs a display; without one, use\n"
    "dezevira-cli, the command-line front end.\n"
    "Exit status: 0 closed normally; 1 no display or a failed start; 2 usage\n"
    "error; 129 and 143 closed by SIGHUP and SIGTERM.\n";

namespace {

// A lone "-" is no option and so counts as a FILE, but "--" does pass this test, so
// windowArguments has to look for "--" first.
bool isOption(const std::string& word) { return word.size() > 1 && word.front() == '-'; }

// Qt takes "--name" for "-name" among its own options.
bool isQtOption(const std::string& word, const char* name) {
  return word == std::string("-") + name || word == std::string("--") + name;
}

// The value of Qt's option name among words ("-name VALUE"); the last one counts.
// Qt looks at every word, "--" or not.
std::optional<std::string> qtOptionValue(const std::vector<std::string>& words, const char* name) {
  std::optional<std::string> value;
  // The bound leaves out the last word, since a name there has no value after it; written as i +
  // 1, it also holds for an empty list, where size() - 1 would wrap.
  for (std::size_t i = 0; i + 1 < words.size(); ++i) {
    if (isQtOption(words[i], name)) value = words[i + 1];
  }
  return value;
}

// True for the platforms that talk to an X server or a Wayland compositor.
bool needsDisplay(const std::string& platformName) {
  // Without a ":" find gives npos and the whole entry is the name. An empty name leaves the choice
  // to Qt, so it counts as needing a display.
  const std::string name = platformName.substr(0, platformName.find(':'));
  return name.empty() || name == "xcb" || name.starts_with("wayland");
}

bool isSet(const EnvironmentLookup& environment, const char* name) {
  const std::optional<std::string> value = environment(name);
  return value && !value->empty();
}

}  // namespace

EarlyRequest earlyRequest(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--") break;
    if (word == "--help" || word == "-h") return EarlyRequest::Help;
    if (word == "--version") return EarlyRequest::Version;
  }
  return EarlyRequest::None;
}

std::string missingDisplay(const std::vector<std::string>& words, const EnvironmentLookup& environment) {
  // QT_QPA_PLATFORM may list several platforms, tried in turn ("wayland;xcb"),
  // each with its options after a ":".
  std::string platforms = qtOptionValue(words, "platform").value_or(environment("QT_QPA_PLATFORM").value_or(""));
  bool displayNeeded = true;
  // With <= an empty string still yields one empty entry, which needs a display. "wayland;xcb" (11
  // characters) gives entries at 0 and 8, then start is 12 and the loop ends.
  for (std::size_t start = 0; start <= platforms.size();) {
    std::size_t end = platforms.find(';', start);
    if (end == std::string::npos) end = platforms.size();
    // One entry that needs no display, as in "xcb;offscreen", settles the matter for the whole
    // list.
    displayNeeded = displayNeeded && needsDisplay(platforms.substr(start, end - start));
    start = end + 1;
  }
  if (!displayNeeded || isSet(environment, "DISPLAY") || isSet(environment, "WAYLAND_DISPLAY") ||
      qtOptionValue(words, "display")) {
    return {};
  }
  return "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
}

DisplayChoice chooseDisplay(const std::vector<std::string>& words, const EnvironmentLookup& environment,
                            const DisplayProbes& probes) {
  const std::optional<std::string> optionDisplay = qtOptionValue(words, "display");
  const std::string xName = optionDisplay ? "-display " + *optionDisplay : "DISPLAY=" + environment("DISPLAY").value_or("");
  const std::string xDisplay = optionDisplay.value_or(environment("DISPLAY").value_or(""));
  const std::string waylandDisplay = environment("WAYLAND_DISPLAY").value_or("");
  // Each display is asked at most once, and only when it matters.
  std::optional<bool> xReached;
  std::optional<bool> waylandReached;
  // An empty display name is never probed; the answer is kept, so later calls, refusal's included,
  // cost nothing.
  const auto xServer = [&] {
    if (!xReached) xReached = !xDisplay.empty() && probes.xServer(xDisplay);
    return *xReached;
  };
  const auto compositor = [&] {
    // WAYLAND_SOCKET hands over a connection that is already open.
    if (!waylandReached) {
      waylandReached = isSet(environment, "WAYLAND_SOCKET") ||
                       (!waylandDisplay.empty() &&
                        probes.compositor(waylandDisplay, environment("XDG_RUNTIME_DIR").value_or("")));
    }
    return *waylandReached;
  };
  // Why the displays asked about cannot be used, in one line.
  const auto refusal = [&](bool askedX, bool askedWayland, bool pluginMissing) {
    std::string reasons;
    const auto add = [&](const std::string& reason) { reasons += (reasons.empty() ? "" : "; ") + reason; };
    // X needs no second question: refusal is reached with askedX only after xServer() has said no.
    // The compositor may have answered and only the plugin be missing, so it is checked again
    // below.
    if (askedX) add(xDisplay.empty() ? "DISPLAY is not set" : xName + " cannot be reached");
    if (askedWayland && !compositor()) {
      add(waylandDisplay.empty() ? "WAYLAND_DISPLAY is not set"
                                 : "WAYLAND_DISPLAY=" + waylandDisplay + " cannot be reached");
    }
    if (pluginMissing) add("Qt's Wayland plugin is not installed");
    return DisplayChoice{{}, "cannot open a window: no display (" + reasons + ")"};
  };

  const std::string named = qtOptionValue(words, "platform").value_or(environment("QT_QPA_PLATFORM").value_or(""));
  if (!named.empty()) {
    bool askedX = false;
    bool askedWayland = false;
    for (std::size_t start = 0; start <= named.size();) {
      std::size_t end = named.find(';', start);
      if (end == std::string::npos) end = named.size();
      const std::string entry = named.substr(start, end - start);
      const std::string name = entry.substr(0, entry.find(':'));
      start = end + 1;
      // An empty DisplayChoice means go ahead with the platform setting untouched. The entries are
      // tried in order, so "xcb;offscreen" without an X server gets here on its second entry.
      if (!needsDisplay(entry)) return {};
      const bool x = name.empty() || name == "xcb";
      const bool wayland = name.empty() || name.starts_with("wayland");
      askedX = askedX || x;
      askedWayland = askedWayland || wayland;
      // An empty entry has both x and wayland true, and either display is enough for it.
      if ((x && xServer()) || (wayland && compositor())) return {};
    }
    return refusal(askedX, askedWayland, false);
  }
  if (compositor()) {
    // With both displays reachable, xcb is listed second for Qt to fall back on.
    if (probes.waylandPlugin()) return {xServer() ? "wayland;xcb" : "wayland", {}};
    if (xServer()) return {"xcb", {}};
    return refusal(true, true, true);
  }
  if (xServer()) return {"xcb", {}};
  return refusal(true, true, false);
}

WindowArguments windowArguments(const std::vector<std::string>& words, bool startupTakesFirst) {
  WindowArguments result;
  bool optionsEnded = false;
  for (std::size_t i = startupTakesFirst ? 1 : 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Only the first "--" is dropped; {"--", "--"} asks for a FILE named "--".
    if (!optionsEnded && word == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && isOption(word)) {
      // An earlier word may already have filled in file, so callers must test problem before using
      // it.
      result.problem = "unknown option \"" + word + "\" (put -- before a FILE that begins with -)";
      return result;
    } else if (result.file) {
      result.problem = "only one FILE can be given";
      return result;
    } else {
      result.file = word;
    }
  }
  return result;
}

}  // namespace app
