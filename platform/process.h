#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

// The running process and the programs it starts: our own program file, the
// command line, a millisecond tick counter, the user's data directory and
// detached program starts.
namespace platform {

// The full path of the running program's file, as the system reports it; empty
// when it cannot be read.
std::string ownProgramPath();

// Opens the file the running program was started from (the very file, even when
// its name has since been replaced), for reading, letting others read but not
// write. Keeping the returned File holds a shared lock on it (on Windows its share
// mode, which lets nobody write or delete it), which the layer's deleteFile honours. Raises "Cannot open file ..." when that fails (for
// instance while another open holds the file exclusively).
File openOwnProgramFile();

// The command-line arguments the process was started with, without the program
// name (argv[1] onwards), byte for byte. On Windows, UTF-8 from the UTF-16 command
// line, split as the C runtime splits it.
std::vector<std::string> commandLineArguments();

// The arguments after the program's name for a main() that got argc and argv:
// argv's own bytes, except on Windows, where argv holds the arguments in the ANSI
// code page and loses every character beyond it; there they are
// commandLineArguments().
std::vector<std::string> programArguments(int argc, char** argv);

// Starts program with the given arguments, detached from this process: it runs in
// a session of its own, is not our child (nothing is left to reap) and keeps our
// environment. Each argument is one argv item; no shell takes part. A program
// name without "/" is looked up on PATH. True when the program was executed,
// false when it could not be found or started.
// On Windows the program is named to CreateProcessW on its own, so that the
// system searches nowhere for it; a name without "\\", "/" or ":" is looked up in
// the absolute folders of PATH alone (as given, then with ".exe"), never in the
// current directory. The arguments are quoted so that the C runtime's parser of
// the new program gives them back exactly; it starts without a console of its
// own (DETACHED_PROCESS) in a process group of its own, so that our Ctrl+C does
// not reach it.
bool startDetached(const std::string& program, const std::vector<std::string>& arguments);

// A millisecond tick counter that never goes back (the monotonic clock),
// truncated to 32 bits: differences are meaningful modulo 2^32.
std::uint32_t tickCountMs();

// The user's data directory: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share when $HOME is absolute; empty when neither is usable. No
// trailing "/". On Windows %LOCALAPPDATA% when it is absolute, else the system's
// local application data folder.
std::string userDataDirectory();

// The drive that holds the system's own files, named by its letter and a colon
// ("C:"): on Windows the drive of the Windows directory. Empty on a system without
// drives, and when the system does not tell.
std::string systemDrive();

// The main program's header as it lies loaded in memory: its ELF header (64 bytes,
// or 52 for a 32-bit program), which begins 0x7F 'E' 'L' 'F'. On Windows the
// headers of the program's image at its base address, which begin "MZ" and run to
// the PE header's SizeOfHeaders (the DOS and PE headers and the section table,
// which the loader maps as they lie in the file). Valid while the program runs.
std::string_view loadedProgramHeader();

}  // namespace platform
