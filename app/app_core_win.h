#pragma once

#include <string>
#include <vector>

// The window program's start-up and shut-down sequence on Windows, kept out of
// wWinMain so that it reads as the Qt one (app/app_core.h) does.
namespace app {

// Runs the program with words (the command-line arguments without the program
// name, UTF-8): the application object, the ExeMod start-up step, the title, the
// main window (showing the FILE among words), the message loop until the main
// window closes or the quit request is read, then the window's destruction and
// the ExeMod shut-down step. Nothing is written to a console: what the program
// has to say before its window exists it says in a message box. Returns the exit
// code: 0; 1 when the ExeMod start-up step failed (no window is created then); 2
// for words it cannot use (before the start-up step).
int runWindowsProgram(const std::vector<std::string>& words);

}  // namespace app
