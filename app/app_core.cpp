#include "app/app_core.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "frontend/usage.h"
#include "exemod/startup.h"
#include "frontend/error_text.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/terminal.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/stop_signal_closer.h"
#include "ui/widgets.h"

namespace app {

namespace {

// Handles what is pending, then waits for at most maxWaitMs for more; the timer
// guarantees that the wait ends.
void handleMessages(std::uint32_t maxWaitMs) {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  if (maxWaitMs == 0) return;
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(static_cast<int>(
      std::min<std::uint32_t>(maxWaitMs, static_cast<std::uint32_t>(std::numeric_limits<int>::max()))));
  QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

int runProgram(int argc, char** argv, const Hooks& hooks) {
  // Before anything else: the start-up step makes the program's folder the current
  // one, and relative names typed in the window are taken from this one.
  const std::string startFolder = platform::currentDirectory();
  const auto record = [&hooks](const std::string& step) {
    if (hooks.record) hooks.record(step);
  };
  const auto exeModStartup = hooks.exeModStartup ? hooks.exeModStartup : exemod::ExeModStartup;
  const auto exeModShutdown =
      hooks.exeModShutdown ? hooks.exeModShutdown : exemod::ExeModShutdown;

  // Qt takes its own options (-platform, -style, ...) out of argc and argv.
  ui::Application application(argc, argv);
  record("application");

  const std::vector<std::string> words(argv + 1, argv + argc);
  const WindowArguments arguments = windowArguments(words, exemod::startupTakesFirstArgument(words));
  if (!arguments.problem.empty()) return frontend::usageError("dezevira", arguments.problem, "dezevira");
  // The start-up step moves to the program's folder; a relative FILE was meant
  // from the folder the program was started in.
  std::optional<std::string> file;
  if (arguments.file) file = platform::pathFrom(startFolder, *arguments.file);

  // The ExeMod start-up step: it may pump messages and ask the program to end, but
  // it runs before any window exists.
  exemod::setMessageHandler(handleMessages);
  exemod::setQuitRequest([&application] { application.requestQuit(); });
  const auto releaseExeModHooks = [] {
    exemod::setMessageHandler({});
    exemod::setQuitRequest({});
  };
  try {
    exeModStartup();
  } catch (const std::exception& e) {
    record("ExeMod startup failed");
    const std::string text = frontend::errorText(e, frontend::ErrorReader::Window);
    std::cerr << "dezevira: " << platform::visibleText(text) << '\n';
    ui::showMessageBox(QString::fromLatin1(kProgramTitle), ui::displayText(text),
                       QMessageBox::Critical);
    exeModShutdown();
    releaseExeModHooks();
    return 1;
  }
  record("ExeMod startup");

  application.setTitle(kProgramTitle);
  record("title");

  // The windows: the main window, whose onCreate runs inside its creation, then the
  // About window and the segment-size dialog, which it makes and owns.
  auto mainWindow = std::make_unique<ui::MainWindow>();
  mainWindow->setStartFolder(startFolder);
  record("Form1 created");
  record("Form2 created");
  record("Form3 created");

  if (file) mainWindow->takeChosenFile(*file);

  // SIGTERM and SIGHUP close the windows rather than killing the process part-way
  // through a split or a join; the exit status then says so (143, 129). Without it
  // (no pipe could be had) the program still runs, and they end it at once as they
  // would anyway.
  std::unique_ptr<ui::StopSignalCloser> stopSignalCloser;
  try {
    stopSignalCloser = std::make_unique<ui::StopSignalCloser>(*mainWindow);
  } catch (const platform::Error& error) {
    std::cerr << "dezevira: " << platform::visibleText(error.what()) << '\n';
  }

  if (hooks.loopStarted) QTimer::singleShot(0, mainWindow.get(), hooks.loopStarted);
  record("loop");
  int exitCode = application.run(*mainWindow);
  record("loop ended");
  if (const int status = stopSignalCloser ? stopSignalCloser->exitStatus() : 0; status != 0) {
    exitCode = status;
  }
  stopSignalCloser.reset();

  // The main window goes, its model (the link address with it) first, then the
  // About window and the segment-size dialog that it owns.
  mainWindow.reset();
  record("Form1 destroyed");
  record("Form2 destroyed");
  record("Form3 destroyed");
  exeModShutdown();
  releaseExeModHooks();
  record("ExeMod shutdown");
  return exitCode;
}

}  // namespace app
