#include "app/app_core_win.h"

#include <exception>
#include <memory>
#include <optional>

#include "app/command_line.h"
#include "exemod/startup.h"
#include "frontend/error_text.h"
#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/path.h"
#include "ui_win32/application.h"
#include "ui_win32/main_window.h"

namespace app {

namespace {

// The program's title until the branding says otherwise.
constexpr const char* kTitle = "Dado Dezevira";

// What --help shows: the window's own words, without the Linux program's display
// and signals.
constexpr const char* kWindowsUsage =
    "Usage:\n"
    "  dezevira [FILE]\n"
    "      open the Dado Dezevira window; with FILE, the window starts with its\n"
    "      name filled in\n"
    "  dezevira --help | --version\n"
    "\n"
    "FILE is used exactly as given; a relative one is taken from the current\n"
    "folder. Put -- before a FILE that begins with -, and name a file called\n"
    "deltemp as .\\deltemp. dezevira-cli.exe is the command-line program.\n"
    "Exit status: 0 closed normally; 1 a failed start; 2 usage error.\n";

constexpr int kExitStartupFailed = 1;
constexpr int kExitUsage = 2;

// A usage problem ("only one FILE can be given") as the first sentence of a box.
std::string sentence(const std::string& problem) {
  std::string text = frontend::errorText(problem, frontend::ErrorReader::Window);
  if (!text.empty()) text.front() = platform::asciiUpper(text.front());
  return text;
}

}  // namespace

int runWindowsProgram(const std::vector<std::string>& words) {
  // Before anything else: the start-up step makes the program's folder the current
  // one, and a relative FILE was meant from the folder the program was started in.
  const std::string startFolder = platform::currentDirectory();
  ui_win32::Application application;

  switch (earlyRequest(words)) {
    case EarlyRequest::Help:
      ui_win32::showMessageBox(kTitle, kWindowsUsage, ui_win32::MessageIcon::Information);
      return 0;
    case EarlyRequest::Version:
      ui_win32::showMessageBox(kTitle, std::string("dezevira ") + DEZEVIRA_VERSION,
                               ui_win32::MessageIcon::Information);
      return 0;
    case EarlyRequest::None:
      break;
  }
  const WindowArguments arguments = windowArguments(words, exemod::startupTakesFirstArgument(words));
  if (!arguments.problem.empty()) {
    ui_win32::showMessageBox(kTitle, sentence(arguments.problem) + "\n\n" + kWindowsUsage,
                             ui_win32::MessageIcon::Error);
    return kExitUsage;
  }
  std::optional<std::string> file;
  if (arguments.file) file = platform::pathFrom(startFolder, *arguments.file);

  // The ExeMod start-up step: it may pump messages and ask the program to end, but
  // it runs before any window exists.
  exemod::setMessageHandler([&application](std::uint32_t maxWaitMs) { application.handleMessages(maxWaitMs); });
  exemod::setQuitRequest([&application] { application.requestQuit(); });
  const auto releaseExeModHooks = [] {
    exemod::setMessageHandler({});
    exemod::setQuitRequest({});
  };
  try {
    exemod::ExeModStartup();
  } catch (const std::exception& e) {
    ui_win32::showMessageBox(kTitle, frontend::errorText(e, frontend::ErrorReader::Window),
                             ui_win32::MessageIcon::Error);
    exemod::ExeModShutdown();
    releaseExeModHooks();
    return kExitStartupFailed;
  }

  application.setTitle(kTitle);
  // The main window, whose creation brands it with the program file's trailer;
  // then the About window and the segment-size dialog, which it makes and owns.
  auto mainWindow = std::make_unique<ui_win32::MainWindow>();
  mainWindow->setStartFolder(startFolder);
  application.setTitle(mainWindow->model().title());
  if (file) mainWindow->takeChosenFile(*file);

  const int exitCode = application.run(*mainWindow);

  mainWindow.reset();
  exemod::ExeModShutdown();
  releaseExeModHooks();
  return exitCode;
}

}  // namespace app
