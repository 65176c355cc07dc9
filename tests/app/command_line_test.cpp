#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

namespace {

using Words = std::vector<std::string>;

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
    const app::EnvironmentLookup lookup = [&c](const char* name) -> std::optional<std::string> {
      const auto found = c.environment.find(name);
      if (found == c.environment.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(app::missingDisplay(c.words, lookup), c.refused ? noDisplay : "")
        << ::testing::PrintToString(c.environment) << " " << ::testing::PrintToString(c.words);
  }
}

}  // namespace
