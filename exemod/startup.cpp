#include "exemod/startup.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "exemod/exe_mod.h"
#include "exemod/startup_steps.h"
#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "platform/process.h"

namespace exemod {

namespace {

constexpr unsigned kOwnerWrite = 0200;
constexpr unsigned kDefaultProgramMode = 0755;
constexpr std::size_t kCompareChunk = 1u << 20;

struct StartupState {
  std::function<void()> quitRequest;
  std::uint32_t deleteWaitLimitMs = kDefaultDeleteWaitLimitMs;
  bool ran = false;
  // Held from start-up to shut-down: while this process runs from its program
  // file, nobody may write or delete that file (on Windows the system keeps a
  // running program's file so by itself; on Linux the lock binds whoever honours
  // it, the layer's deleteFile and FileReplacement included).
  std::optional<platform::File> ownFileLock;
};

StartupState& state() {
  static StartupState instance;
  return instance;
}

bool exists(const std::string& path) { return platform::fileFacts(path, platform::Links::Follow).has_value(); }

bool isReadOnly(const std::string& path) {
  const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::Follow);
  return facts && facts->readOnly;
}

// The permission bits of path; nothing when it cannot be looked at.
std::optional<unsigned> modeOf(const std::string& path) {
  const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::Follow);
  if (!facts) return std::nullopt;
  return facts->mode;
}

// Clears the read-only bit of path when it is set; failures are ignored.
void clearReadOnly(const std::string& path) {
  if (isReadOnly(path)) platform::setReadOnly(path, false);
}

std::string inProgramDirectory(const std::string& name) {
  if (platform::isAbsolutePath(name)) return name;
  return programDirectory() + name;
}

// A waiting time as an error text gives it: "30 seconds" when whole, else "2500 ms".
std::string waitText(std::uint32_t ms) {
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " seconds";
  return std::to_string(ms) + " ms";
}

// The run bits a program file we write gets: those of mode, writable by its
// owner (a copy on writable media is not read-only).
unsigned programMode(std::optional<unsigned> mode) {
  return (mode ? *mode & 0777 : kDefaultProgramMode) | kOwnerWrite;
}

// True when the file at path holds exactly the bytes of image. Anything that
// keeps us from reading it counts as different.
bool holdsImage(const std::string& path, const std::string& image) {
  try {
    platform::File file = platform::File::openRead(path, platform::Share::Read);
    if (file.size() != static_cast<std::int64_t>(image.size())) return false;
    auto chunk = std::make_unique<char[]>(kCompareChunk);
    std::size_t offset = 0;
    while (offset < image.size()) {
      const std::size_t want = std::min(kCompareChunk, image.size() - offset);
      if (file.read(chunk.get(), want) != want) return false;
      if (!std::equal(chunk.get(), chunk.get() + want, image.begin() + static_cast<std::ptrdiff_t>(offset))) {
        return false;
      }
      offset += want;
    }
    return file.read(chunk.get(), 1) == 0;
  } catch (const platform::Error&) {
    return false;
  }
}

// Runs attempt on path until it succeeds, retrying every 10 ms while it fails and
// clearing path's read-only bit when it has one. When path does not exist (any
// more), it returns when missingIsDone and raises otherwise. Raises once limitMs
// have passed.
void retryOnFile(const std::string& path, const std::function<void()>& attempt, bool missingIsDone,
                 std::uint32_t limitMs) {
  const std::uint32_t start = tickCount();
  for (;;) {
    std::string reason;
    try {
      attempt();
      return;
    } catch (const platform::Error& error) {
      reason = error.what();
    }
    if (!exists(path)) {
      if (missingIsDone) return;
      throw platform::Error(reason);
    }
    clearReadOnly(path);
    if (static_cast<std::uint32_t>(tickCount() - start) >= limitMs) {
      throw platform::Error(reason + ". Gave up after waiting " + waitText(limitMs));
    }
    WaitWithMessages(kRetryPauseMs);
  }
}

// Copies the program to the relocation folder, unless an identical copy is there,
// and starts the copy. A copy that differs from our image is never started as
// it is: anybody could have put it there.
void relocate(const StartupEnvironment& environment, const std::string& self) {
  if (environment.relocationRoot.empty()) return;  // nowhere to go: run from here
  const std::string name = platform::fileNamePart(self);
  const std::string folder = environment.relocationRoot + platform::kPathSeparator + name;
  const std::string copy = folder + platform::kPathSeparator + name;
  // Already running from the copy (the data directory is read-only too): starting
  // it again would only start the next one, for ever.
  if (platform::fullPath(copy) == platform::fullPath(self)) return;
  if (ExeImage().empty()) LoadExeImage();
  if (!holdsImage(copy, ExeImage())) {
    createDirectories(folder);
    writeProgramFile(copy, ExeImage(), programMode(modeOf(self)));
  }
  if (environment.start) environment.start(copy, {});
  if (environment.quitRequest) environment.quitRequest();
}

bool isReplacementCopy(const std::string& self) {
  return platform::asciiUpperCased(platform::fileNamePart(self)) == kReplacementName;
}

void replaceTarget(const StartupEnvironment& environment, const std::string& self) {
  LoadExeImage();
  if (environment.arguments.empty() || environment.arguments.front().empty()) {
    throw platform::Error("Cannot replace a program file: started as \"" +
                          platform::fileNamePart(self) +
                          "\" without the path of the program to replace");
  }
  const std::string target = inProgramDirectory(environment.arguments.front());
  if (!exists(target)) {
    throw platform::Error("replace file", target, platform::fullPath(target), platform::ErrorKind::NotFound,
                          "There is no such file");
  }
  // The new program is complete on disk before the old one is touched, and then
  // takes its name in one step: there is always a whole program at target, and a
  // failure anywhere (a full disk, an I/O error, a race) leaves the old one there.
  platform::FileReplacement replacement(target);
  replacement.file().write(ExeImage().data(), ExeImage().size());
  // While the target's process runs, its program file cannot be taken: Windows
  // keeps a running program's file from being written or replaced, and on Linux
  // the process holds a lock on it until its shut-down.
  retryOnFile(target, [&] { replacement.holdTarget(); }, false, environment.deleteWaitLimitMs);
  const std::optional<unsigned> mode = modeOf(target);
  replacement.setMode(programMode(mode ? mode : modeOf(self)));
  // Its run bits too must be on the device before it replaces the old program.
  replacement.file().sync();
  replacement.commit();
  if (environment.start) environment.start(target, {kCleanUpWord});
  if (environment.quitRequest) environment.quitRequest();
}

}  // namespace

void createDirectories(const std::string& directory) {
  for (std::size_t i = 1; i <= directory.size(); ++i) {
    if (i < directory.size() && !platform::isPathSeparator(directory[i])) continue;
    const std::string prefix = directory.substr(0, i);
    // A drive without its root ("C:" before "C:\x") is no folder to make.
    const bool bareDrive = !platform::isAbsolutePath(prefix) &&
                           platform::isAbsolutePath(prefix + platform::kPathSeparator);
    const std::optional<platform::FileFacts> there = platform::fileFacts(prefix, platform::Links::Follow);
    if (!bareDrive && !(there && there->kind == platform::FileKind::Directory)) platform::createDirectory(prefix);
  }
}

void setQuitRequest(std::function<void()> request) { state().quitRequest = std::move(request); }

void setDeleteWaitLimitMs(std::uint32_t ms) { state().deleteWaitLimitMs = ms; }

StartupEnvironment systemStartupEnvironment() {
  StartupEnvironment environment;
  environment.arguments = platform::commandLineArguments();
  environment.relocationRoot = RelocationRoot();
  environment.relocationSwitch = ImageHeaderByte(3);
  environment.start = [](const std::string& program, const std::vector<std::string>& arguments) {
    platform::startDetached(program, arguments);  // the result is not looked at
  };
  environment.quitRequest = [] {
    if (state().quitRequest) state().quitRequest();
  };
  environment.deleteWaitLimitMs = state().deleteWaitLimitMs;
  return environment;
}

void runStartupSteps(const StartupEnvironment& environment) {
  const std::string self = programFile();
  platform::setCurrentDirectory(programDirectory());

  if (isReadOnly(self)) {
    // Switched off: the program runs as it is, from its read-only file, and
    // takes no part in a clean-up or a replacement.
    if (environment.relocationSwitch == 0) return;
    platform::setReadOnly(self, false);
    // Still read-only: the medium cannot be written.
    if (isReadOnly(self)) relocate(environment, self);
  }

  if (!environment.arguments.empty() && environment.arguments.front() == kCleanUpWord) {
    // Nothing to clean up is as good as cleaned up: waiting for a file that is
    // not there would never end.
    const std::string copy = inProgramDirectory(kTemporaryCopy);
    retryOnFile(copy, [&] { platform::deleteFile(copy); }, true, environment.deleteWaitLimitMs);
  }

  if (isReplacementCopy(self)) replaceTarget(environment, self);
}

void ExeModStartup() {
  auto& startup = state();
  if (startup.ran) return;
  startup.ran = true;
  try {
    startup.ownFileLock = platform::openOwnProgramFile();
  } catch (const platform::Error&) {
    // Someone holds it exclusively right now; we run unprotected rather than not at all.
  }
  runStartupSteps(systemStartupEnvironment());
}

bool startupTakesFirstArgument(const std::vector<std::string>& arguments) {
  return !arguments.empty() && (arguments.front() == kCleanUpWord || isReplacementCopy(programFile()));
}

void ExeModShutdown() {
  state().ownFileLock.reset();
  releaseExeImage();
}

}  // namespace exemod
