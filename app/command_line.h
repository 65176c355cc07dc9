#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The words the window program is started with, read before any window exists:
// --help and --version, whether a window can be opened at all, and the FILE to
// show in the window. Qt-free.
namespace app {

// The usage that --help prints.
extern const char* const kUsage;

enum class EarlyRequest { None, Help, Version };

// --help (or -h) or --version among words (the arguments without the program
// name), before any "--"; the first of them counts. None otherwise.
EarlyRequest earlyRequest(const std::vector<std::string>& words);

// Reads an environment variable: nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// Why no window can be opened: the platform Qt would use (QT_QPA_PLATFORM, or
// Qt's -platform option among words) is the X or Wayland one, or none is named,
// and neither DISPLAY nor WAYLAND_DISPLAY is set (nor Qt's -display option
// given). Empty when a window can be opened as far as can be told without
// trying, e.g. with QT_QPA_PLATFORM=offscreen.
std::string missingDisplay(const std::vector<std::string>& words, const EnvironmentLookup& environment);

// Whether a display can be reached, asked of the running system.
struct DisplayProbes {
  // An X server answers at this DISPLAY (or Qt's -display value).
  std::function<bool(const std::string& display)> xServer;
  // A Wayland compositor listens at this WAYLAND_DISPLAY: a socket name in
  // runtimeDir ($XDG_RUNTIME_DIR, possibly empty) or an absolute path.
  std::function<bool(const std::string& name, const std::string& runtimeDir)> compositor;
  // Qt's Wayland platform plugin is installed.
  std::function<bool()> waylandPlugin;
};

// The platform the window is opened on, once missingDisplay has found a
// display set.
struct DisplayChoice {
  // What QT_QPA_PLATFORM is set to before Qt starts; empty to leave it as it is
  // (the user chose a platform, or the one named needs no display).
  std::string platform;
  std::string problem;  // why no window can be opened; empty when one can
};

// The Wayland compositor when WAYLAND_DISPLAY (or WAYLAND_SOCKET) reaches one
// and Qt's Wayland plugin is there, else the X server when DISPLAY reaches one.
// A platform the user named (QT_QPA_PLATFORM, -platform) is kept; it is only
// refused when every platform it lists needs a display that cannot be reached.
DisplayChoice chooseDisplay(const std::vector<std::string>& words, const EnvironmentLookup& environment,
                            const DisplayProbes& probes);

// What the words left after Qt took its own options ask of the window.
struct WindowArguments {
  std::optional<std::string> file;  // the FILE to show, exactly as given
  std::string problem;              // a usage error; empty when there is none
};

// The FILE among words (the arguments without the program name, Qt's options
// taken out). The first word is not a FILE when the start-up step takes it
// (startupTakesFirst: "deltemp", or the path a replacement copy is given). Any
// other word that begins with "-" before a "--" is an unknown option; more than
// one FILE is a usage error too.
WindowArguments windowArguments(const std::vector<std::string>& words, bool startupTakesFirst);

}  // namespace app
