#pragma once

#include <functional>
#include <string>

// The program's start-up and shut-down sequence, kept out of main() so that a test
// can run it in-process.
namespace app {

struct Hooks {
  // Told each step of the sequence as it happens, e.g. "ExeMod startup",
  // "Form1 created", "Form1 destroyed", "ExeMod shutdown". The windows go by
  // short names: Form1 the main window, Form2 the About window, Form3 the
  // segment-size dialog.
  std::function<void(const std::string& step)> record;
  // The ExeMod module's steps; a test may stand in for them.
  std::function<void()> exeModStartup;
  std::function<void()> exeModShutdown;
  // Runs once the message loop has started (the main window is shown).
  std::function<void()> loopStarted;
};

// The program's title until the branding says otherwise.
inline constexpr const char* kProgramTitle = "Dado Dezevira";

// Runs the program: the application object, the ExeMod start-up step, the title,
// the three windows (the main one showing the FILE argv names, see
// app/command_line.h), the message loop until the main window closes or the quit
// request is read, then the windows' destruction, the release of the link address
// and the ExeMod shut-down step. Returns the exit code: 0, 143 or 129 when SIGTERM or
// SIGHUP closed the windows, or 1 when the ExeMod start-up step failed (reported
// on standard error and in a message box; no window is created then), or 2 for
// words it cannot use (told on standard error before the start-up step). Empty hooks
// mean the real steps.
int runProgram(int argc, char** argv, const Hooks& hooks = {});

}  // namespace app
