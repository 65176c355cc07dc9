#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The start-up step's parts, with the outside world passed in, so that the step
// can run against a test's files and fake process starts. ExeModStartup
// (exemod/startup.h) runs them with the real world.
//
// The self-replacement protocol that the step serves: whoever replaces a running
// program file P writes the new program as "temp0a0.exe" beside P and starts it
// with P's path as first argument. That copy waits until P's own process has
// ended (P's file cannot be replaced while a process runs from it: Windows keeps
// a running program's file from being written, deleted or renamed over, and on
// Linux each process of ours holds a shared lock on its own program file, which
// the layer's deletion and replacement honour), puts its own image in P's place,
// starts P with "deltemp" and ends. The restarted P waits until the copy has
// ended too (its file is held the same way) and deletes "temp0a0.exe".
namespace exemod {

// How long a deletion is retried before start-up gives up, by default.
inline constexpr std::uint32_t kDefaultDeleteWaitLimitMs = 30'000;

// The pause between two deletion attempts.
inline constexpr std::uint32_t kRetryPauseMs = 10;

// The command word that asks for the clean-up, the temporary copy's name (in the
// program directory) and the name, upper-cased, that marks a replacement copy.
inline constexpr const char* kCleanUpWord = "deltemp";
inline constexpr const char* kTemporaryCopy = "temp0a0.exe";
inline constexpr const char* kReplacementName = "TEMP0A0.EXE";

struct StartupEnvironment {
  // The command-line arguments, without the program name.
  std::vector<std::string> arguments;
  // Where the relocation folder goes; empty when there is nowhere (no relocation).
  std::string relocationRoot;
  // The relocation switch: the byte at offset 2 of the program's own header as
  // loaded (ImageHeaderByte(3)). On Windows it is the low byte of the MZ header's
  // e_cblp field, which a distributor may set to 0; on Linux it is the 'L' of the
  // ELF magic and never 0.
  unsigned char relocationSwitch = 1;
  // Starts a program detached, with these arguments.
  std::function<void(const std::string& program, const std::vector<std::string>& arguments)> start;
  // Asks the application to end once its message loop starts.
  std::function<void()> quitRequest;
  // Give up a deletion after this long.
  std::uint32_t deleteWaitLimitMs = kDefaultDeleteWaitLimitMs;
};

// The environment ExeModStartup uses: the process's arguments, the relocation
// root (exemod/exe_mod.h), the relocation switch, detached starts and the
// installed quit request.
StartupEnvironment systemStartupEnvironment();

// Changes the deletion limit that ExeModStartup uses (tests use a short one).
void setDeleteWaitLimitMs(std::uint32_t ms);

// Creates directory and any missing parents, with either separator the system
// takes; a root ("/", a drive "C:" or "C:\") is never created. Failures are left
// to the write that follows to report.
void createDirectories(const std::string& directory);

// The start-up step for the program file programFile() (exemod/exe_mod.h), in
// this order:
//  1. the program directory becomes the current directory (failure ignored);
//  2. a read-only program file whose relocation switch is 0 ends the step here,
//     still read-only (steps 3 and 4 do not run either); otherwise it loses its
//     read-only bit, and when it keeps it (read-only media), the program is
//     copied to <root><sep><name><sep><name> (sep: the system's path separator,
//     so "C:\x.exe\x.exe" on Windows) unless an identical copy is there already,
//     the copy is started and the application is asked to end;
//  3. with the first argument "deltemp", "temp0a0.exe" in the program directory
//     is deleted, retried every 10 ms while it is in use (a missing file counts
//     as deleted);
//  4. a program file named "TEMP0A0.EXE" in any letter case replaces the file
//     named by its first argument, once no process holds that any more, starts
//     it with "deltemp" and asks the application to end. The new image is
//     written in full first and then renamed over the old file in one step; the
//     old file is never deleted, so a failure leaves it in place, runnable.
// Raises platform::Error, ending start-up, when the program file cannot be read,
// a copy or the replaced file cannot be written, or the wait for a deletion or
// the replacement has not ended within the limit; the text names the file.
void runStartupSteps(const StartupEnvironment& environment);

}  // namespace exemod
