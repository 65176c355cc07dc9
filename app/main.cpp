#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "app/command_line.h"
#include "app/display_probe.h"
#include "frontend/standard_output.h"
#include "platform/terminal.h"

int main(int argc, char** argv) {
  platform::guardStandardStreams();
  const std::vector<std::string> words(argv + 1, argv + argc);
  // Answered before Qt starts, so without a display too.
  switch (app::earlyRequest(words)) {
    case app::EarlyRequest::Help:
      frontend::standardOutput().write(app::kUsage);
      return frontend::finishStandardOutput("dezevira", 0);
    case app::EarlyRequest::Version:
      frontend::standardOutput().write(std::string("dezevira ") + DEZEVIRA_VERSION + "\n");
      return frontend::finishStandardOutput("dezevira", 0);
    case app::EarlyRequest::None:
      break;
  }
  // Qt would abort without a display to talk to; say so instead.
  const app::EnvironmentLookup environment = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return value;
  };
  const std::string noDisplay = app::missingDisplay(words, environment);
  if (!noDisplay.empty()) {
    std::fprintf(stderr, "dezevira: %s\n", noDisplay.c_str());
    return 1;
  }
  // A display that is set but does not answer would make Qt abort as well.
  const app::DisplayChoice display = app::chooseDisplay(words, environment, app::systemDisplayProbes());
  if (!display.problem.empty()) {
    std::fprintf(stderr, "dezevira: %s\n", display.problem.c_str());
    return 1;
  }
  if (display.platform.empty()) return app::runProgram(argc, argv);
  // Given to Qt as its -platform option rather than in the environment, which
  // the programs started from the window (the link's opener) inherit.
  std::string platformOption = "-platform";
  std::string platform = display.platform;
  std::vector<char*> arguments{argv[0], platformOption.data(), platform.data()};
  arguments.insert(arguments.end(), argv + 1, argv + argc);
  int count = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  return app::runProgram(count, arguments.data());
}
