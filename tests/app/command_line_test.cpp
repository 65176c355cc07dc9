/*
 * Tables of command-line words and environments check three decisions: whether help or the version
 * was asked for, whether the settings name a display at all, and which Qt platform can open the
 * window. The last two get the environment through a lookup over the case's own map, and the third
 * also gets callbacks that say which displays answer, so a case describes a whole desktop as plain
 * data. The tests share no state, and a failing case is identified by its words and environment in
 * the failure message.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Words = std::vector<std::string>;

// The first request in the words wins, so --version before --help gives Version, and one that
// follows a file name still counts. A -- ends the search.
TEST(CommandLineTest, HelpAndVersionAreAnsweredBeforeTheyAreLookedFor) {
  const struct {
    Words words;
    app::EarlyRequest request;
  } cases[] = {
      {{"--help"}, app::EarlyRequest::Help},
      {{"-h"}, app::EarlyRequest::Help},
      {{"--version"}, app::EarlyRequest::Version},
      {{"x.fsm", "--version"}, app::EarlyRequest::Version},
      {{"--version", "--help"}, app::EarlyRequest::Version},
      {{"--", "--help"}, app::EarlyRequest::None},  // a file named --help
      {{"deltemp"}, app::EarlyRequest::None},
      {{}, app::EarlyRequest::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::earlyRequest(c.words), c.request) << ::testing::PrintToString(c.words);
  }
}

// Only the settings are judged here, with no attempt to reach a display, and a variable set to
// nothing counts as unset. One entry that needs no display is enough: "wayland;offscreen" passes
// where "wayland;xcb" is refused. A platform given in the words overrides QT_QPA_PLATFORM, so
// offscreen in the environment does not save --platform xcb.
TEST(CommandLineTest, NoDisplayIsToldUnlessThePlatformNeedsNone) {
  const std::string noDisplay =
      "cannot open a window: no display (DISPLAY and WAYLAND_DISPLAY are not set)";
  using Environment = std::map<std::string, std::string>;
  const struct {
    Environment environment;
    Words words;
    bool refused;
  } cases[] = {
      {{}, {}, true},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, true},
      {{{"DISPLAY", ":0"}}, {}, false},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "offscreen:fontengine=freetype"}}, {}, false},
      {{{"QT_QPA_PLATFORM", "xcb"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "wayland;offscreen"}}, {}, false},
      {{}, {"-platform", "offscreen"}, false},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {"--platform", "xcb", "x.fsm"}, true},
      {{}, {"-display", ":1"}, false},
      {{}, {"-platform"}, true},  // no value: Qt's default
  };
  for (const auto& c : cases) {
    // An absent name gives nullopt but a variable set to nothing gives an empty string, so the
    // table can tell the two apart.
    const app::EnvironmentLookup lookup = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(app::missingDisplay(c.words, lookup), c.refused ? noDisplay : "")
        << ::testing::PrintToString(c.environment) << " " << ::testing::PrintToString(c.words);
  }
}

// With no platform named by the user, the choice lists what answers, Wayland first: DISPLAY=:93
// with WAYLAND_DISPLAY=/tmp/wl leaves "wayland", while both answering gives "wayland;xcb". A
// -display word replaces DISPLAY, in the choice and in the message.
TEST(CommandLineTest, TheWindowOpensOnADisplayThatAnswers) {
  // Here an X server answers at :0 only, and a compositor only at wayland-0 in
  // /run/user/1 or at /tmp/wl.
  const app::DisplayProbes probes{
      [](const std::string& display) { return display == ":0"; },
      [](const std::string& name, const std::string& runtimeDir) {
        // /tmp/wl answers whatever the runtime folder is, but wayland-0 needs the right one.
        return name == "/tmp/wl" || (name == "wayland-0" && runtimeDir == "/run/user/1");
      },
      {}};
  const std::string noDisplay = "cannot open a window: no display (";
  using Environment = std::map<std::string, std::string>;
  const Environment x{{"DISPLAY", ":0"}};
  const Environment wayland{{"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1"}};
  const Environment both{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"XDG_RUNTIME_DIR", "/run/user/1"}};
  const struct {
    Environment environment;
    Words words;
    // What the Wayland plugin probe reports; when false, a compositor that answers is still not
    // chosen.
    bool plugin;
    // Empty both when the user's own platform is kept and when nothing can be reached; only
    // problem tells these apart.
    std::string platform;
    std::string problem;
  } cases[] = {
      {x, {}, true, "xcb", ""},
      {wayland, {}, true, "wayland", ""},
      {both, {}, true, "wayland;xcb", ""},
      {both, {}, false, "xcb", ""},
      {{{"DISPLAY", ":93"}, {"WAYLAND_DISPLAY", "/tmp/wl"}}, {}, true, "wayland", ""},
      {{{"DISPLAY", ":0"}, {"WAYLAND_SOCKET", "3"}}, {}, true, "wayland;xcb", ""},
      {{{"DISPLAY", ":93"}}, {}, true, "", noDisplay + "DISPLAY=:93 cannot be reached; WAYLAND_DISPLAY is not set)"},
      {{{"DISPLAY", ":93"}}, {"-display", ":0"}, true, "xcb", ""},
      {{{"DISPLAY", ":0"}}, {"-display", ":93"}, true, "", noDisplay + "-display :93 cannot be reached; WAYLAND_DISPLAY is not set)"},
      {{{"WAYLAND_DISPLAY", "nosuch"}, {"XDG_RUNTIME_DIR", "/run/user/1"}}, {}, true, "",
       noDisplay + "DISPLAY is not set; WAYLAND_DISPLAY=nosuch cannot be reached)"},
      // Without a runtime folder a relative socket name leads nowhere.
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true, "",
       noDisplay + "DISPLAY is not set; WAYLAND_DISPLAY=wayland-0 cannot be reached)"},
      {{{"DISPLAY", ":93"}, {"WAYLAND_DISPLAY", "nosuch"}}, {}, true, "",
       noDisplay + "DISPLAY=:93 cannot be reached; WAYLAND_DISPLAY=nosuch cannot be reached)"},
      {wayland, {}, false, "", noDisplay + "DISPLAY is not set; Qt's Wayland plugin is not installed)"},
      // A platform the user names is kept, and refused only when nothing it
      // lists can be reached.
      {both, {"-platform", "xcb"}, true, "", ""},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":0"}}, {}, true, "", ""},
      {{{"QT_QPA_PLATFORM", "xcb"}, {"DISPLAY", ":93"}}, {}, true, "", noDisplay + "DISPLAY=:93 cannot be reached)"},
      {{{"QT_QPA_PLATFORM", "xcb"}}, {}, true, "", noDisplay + "DISPLAY is not set)"},
      {{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}, {}, true, "",
       noDisplay + "WAYLAND_DISPLAY is not set)"},
      {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, {}, true, "", ""},
      {{{"QT_QPA_PLATFORM", "xcb;offscreen"}, {"DISPLAY", ":93"}}, {}, true, "", ""},
  };
  for (const auto& c : cases) {
    const app::EnvironmentLookup lookup = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    // The shared probes leave the plugin callback empty, so each case fills it in on its own copy.
    app::DisplayProbes withPlugin = probes;
    withPlugin.waylandPlugin = [&c] { return c.plugin; };
    const app::DisplayChoice choice = app::chooseDisplay(c.words, lookup, withPlugin);
    EXPECT_EQ(choice.platform, c.platform)
        << ::testing::PrintToString(c.environment) << " " << ::testing::PrintToString(c.words);
    EXPECT_EQ(choice.problem, c.problem)
        << ::testing::PrintToString(c.environment) << " " << ::testing::PrintToString(c.words);
  }
}

}  // namespace
