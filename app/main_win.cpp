// The window program's entry on Windows: a program of the GUI subsystem, so that
// starting it opens no console window.
#include <windows.h>

#include <string>
#include <vector>

#include "app/app_core_win.h"
#include "platform/process.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  std::vector<std::string> arguments = platform::commandLineArguments();
  return app::runWindowsProgram(arguments);
}
