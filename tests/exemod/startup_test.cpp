// The start-up step: in this process with a fake outside world, and between
// real processes running the probe program.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "exemod/exe_mod.h"
#include "exemod/startup_steps.h"
#include "exemod/trailer_writer.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "tests/exemod/process_harness.h"
#include "tests/exemod/test_support.h"

namespace exemod_test {
namespace {

namespace fs = std::filesystem;
using Args = std::vector<std::string>;

constexpr auto kExecutable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec;
constexpr auto kReadOnlyExecutable = fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec;

bool ownerCanWrite(const std::string& path) {
  return (fs::status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

// The name the program file gets in the tests between real processes: Windows
// starts a program by the name it is given, extension included.
#ifdef _WIN32
constexpr const char* kProgramName = "prog.exe";
#else
constexpr const char* kProgramName = "prog";
#endif

// True when the file system that holds directory takes names without regard to
// letter case (as Windows does): "temp0a0.exe" and "TEMP0A0.EXE" are then one file.
bool namesIgnoreCase(const fs::path& directory) {
  const fs::path probe = directory / "case-probe";
  writeFile(probe.string(), "");
  const bool ignored = fs::exists(directory / "CASE-PROBE");
  fs::remove(probe);
  return ignored;
}

// --- In this process --------------------------------------------------------

struct FakeWorld {
  std::vector<std::pair<std::string, Args>> started;
  int quitRequests = 0;

  exemod::StartupEnvironment environment(Args arguments, const std::string& root) {
    exemod::StartupEnvironment result;
    result.arguments = std::move(arguments);
    result.relocationRoot = root;
    result.start = [this](const std::string& program, const Args& args) { started.emplace_back(program, args); };
    result.quitRequest = [this] { ++quitRequests; };
    result.deleteWaitLimitMs = 2000;
    return result;
  }
};

class StartupStepsTest : public ::testing::Test {
 protected:
  void SetUp() override { m_savedCwd = fs::current_path(); }
  void TearDown() override {
    fs::current_path(m_savedCwd);
    exemod::setProgramFile("");
  }

  TempDir m_dir;
  fs::path m_savedCwd;
};

// On writable media a read-only program only loses its read-only bit: nothing is
// copied, and the steps after it run.
TEST_F(StartupStepsTest, AReadOnlyProgramOnWritableMediaLosesItsReadOnlyBit) {
  if (namesIgnoreCase(m_dir.path())) GTEST_SKIP() << "TEMP0A0.EXE and temp0a0.exe are one file here";
  const std::string self = m_dir.file("TEMP0A0.EXE");
  writeFile(self, "program");
  writeFile(m_dir.file("temp0a0.exe"), "left over");
  fs::permissions(self, fs::perms::owner_read | fs::perms::owner_exec);
  exemod::setProgramFile(self);
  FakeWorld world;
  // The first argument asks for the clean-up, and names a missing target for the
  // replacement that the name asks for: that fails.
  EXPECT_THROW(exemod::runStartupSteps(world.environment({"deltemp"}, m_dir.file("data"))),
               platform::Error);
  EXPECT_EQ(fs::current_path(), m_dir.path());
  EXPECT_TRUE(ownerCanWrite(self));
  EXPECT_FALSE(fs::exists(m_dir.file("temp0a0.exe")));
  EXPECT_TRUE(world.started.empty());
  EXPECT_EQ(world.quitRequests, 0);
  EXPECT_FALSE(fs::exists(m_dir.file("data")));
}

// A relocation switch of 0 leaves a read-only program as it is and skips the
// clean-up and the replacement; a writable program does not look at it.
TEST_F(StartupStepsTest, ARelocationSwitchOfZeroKeepsAReadOnlyProgramAsItIs) {
  static const struct {
    const char* name;
    bool readOnly;
    bool cleanedUp;
  } cases[] = {
      {"read-only program", true, false},
      {"writable program", false, true},
  };
  for (const auto& c : cases) {
    const std::string self = m_dir.file("prog");
    writeFile(self, "program");
    fs::permissions(self, c.readOnly ? fs::perms::owner_read | fs::perms::owner_exec : kExecutable);
    writeFile(m_dir.file("temp0a0.exe"), "left over");
    exemod::setProgramFile(self);
    FakeWorld world;
    exemod::StartupEnvironment environment = world.environment({"deltemp"}, m_dir.file("data"));
    environment.relocationSwitch = 0;
    exemod::runStartupSteps(environment);
    EXPECT_EQ(fs::current_path(), m_dir.path()) << c.name;
    EXPECT_EQ(ownerCanWrite(self), !c.readOnly) << c.name;
    EXPECT_EQ(fs::exists(m_dir.file("temp0a0.exe")), !c.cleanedUp) << c.name;
    EXPECT_TRUE(world.started.empty()) << c.name;
    EXPECT_EQ(world.quitRequests, 0) << c.name;
    fs::permissions(self, kExecutable);
    fs::remove(self);
  }
}

// Parents are made as needed, with either separator the system takes, and a
// drive's root ("C:" on Windows) is not made again.
TEST_F(StartupStepsTest, CreateDirectoriesMakesEveryMissingParent) {
  const std::string sep(1, platform::kPathSeparator);
  const std::string deep = m_dir.file("a") + sep + "b" + sep + "c";
  exemod::createDirectories(deep);
  EXPECT_TRUE(fs::is_directory(deep));
  // There already: nothing changes, nothing is raised.
  writeFile(deep + sep + "kept", "x");
  exemod::createDirectories(deep);
  EXPECT_EQ(readFile(deep + sep + "kept"), "x");
#ifdef _WIN32
  const std::string mixed = m_dir.file("m") + "/n\\o";
  exemod::createDirectories(mixed);
  EXPECT_TRUE(fs::is_directory(m_dir.path() / "m" / "n" / "o"));
#endif
}

TEST_F(StartupStepsTest, ReplacementCopyWritesTheTargetAndStartsIt) {
  const std::string self = m_dir.file("Temp0a0.Exe");
  writeFile(self, "new program\0\xff");
  fs::permissions(self, kExecutable);
  writeFile(m_dir.file("target"), "old program");
  fs::permissions(m_dir.file("target"), kReadOnlyExecutable);
  exemod::setProgramFile(self);
  FakeWorld world;
  exemod::runStartupSteps(world.environment({"target"}, ""));
  EXPECT_EQ(readFile(m_dir.file("target")), readFile(self));
  EXPECT_TRUE(ownerCanWrite(m_dir.file("target")));
#ifndef _WIN32
  // Run bits are a thing of Linux only.
  EXPECT_NE(fs::status(m_dir.file("target")).permissions() & fs::perms::owner_exec, fs::perms::none);
#endif
  ASSERT_EQ(world.started.size(), 1u);
  EXPECT_EQ(world.started[0].first, m_dir.file("target"));
  EXPECT_EQ(world.started[0].second, Args{"deltemp"});
  EXPECT_EQ(world.quitRequests, 1);
}

TEST_F(StartupStepsTest, ReplacementCopyWithoutATargetFailsAtOnce) {
  const std::string self = m_dir.file("temp0a0.exe");
  writeFile(self, "new program");
  exemod::setProgramFile(self);
  static const struct {
    const char* name;
    Args arguments;
    const char* message;
  } cases[] = {
      {"no argument", {}, "Cannot replace a program file: started as \"temp0a0.exe\" without"},
      {"missing target", {"gone"}, "Cannot replace file \""},
  };
  for (const auto& c : cases) {
    FakeWorld world;
    const auto begin = std::chrono::steady_clock::now();
    try {
      exemod::runStartupSteps(world.environment(c.arguments, ""));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const platform::Error& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.message, 0), 0u) << c.name << ": " << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(1500)) << c.name;
    EXPECT_TRUE(world.started.empty()) << c.name;
    EXPECT_EQ(world.quitRequests, 0) << c.name;
  }
  EXPECT_FALSE(fs::exists(m_dir.file("gone")));
}

// --- Between real processes ---------------------------------------------------

struct Record {
  std::map<std::string, std::string> values;
  Args args;
  const std::string& operator[](const std::string& key) const {
    static const std::string none;
    const auto found = values.find(key);
    return found == values.end() ? none : found->second;
  }
};

std::vector<Record> readRecords(const std::string& path) {
  std::vector<Record> records;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    Record record;
    std::size_t start = 0;
    while (start <= line.size()) {
      std::size_t end = line.find('\t', start);
      if (end == std::string::npos) end = line.size();
      const std::string item = line.substr(start, end - start);
      const std::size_t equals = item.find('=');
      const std::string key = item.substr(0, equals);
      const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
      if (key == "arg") {
        record.args.push_back(value);
      } else {
        record.values[key] = value;
      }
      start = end + 1;
    }
    records.push_back(std::move(record));
  }
  return records;
}

// Index of the first record with this event and program file, -1 when none.
int find(const std::vector<Record>& records, const std::string& event, const std::string& self, int from = 0) {
  for (int i = from; i < static_cast<int>(records.size()); ++i) {
    if (records[static_cast<std::size_t>(i)]["event"] == event && records[static_cast<std::size_t>(i)]["self"] == self) return i;
  }
  return -1;
}

class RealStartupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_probe = readFile(probeProgram());
    fs::create_directory(m_dir.path() / "app");
    m_app = m_dir.file("app");
    m_record = m_dir.file("record");
  }

  // Copies the probe (or image) to path as a program file.
  void install(const std::string& path, const std::string& image, fs::perms mode = kExecutable) {
    writeFile(path, image);
    fs::permissions(path, mode);
  }

  // name in the program's folder.
  std::string appFile(const std::string& name) const { return m_app + platform::kPathSeparator + name; }

  // The root of the file system the tests run in, where the programs start: not
  // their own folder, so that the step's change of directory shows.
  std::string rootDirectory() const { return m_dir.path().root_path().string(); }

  Environment environment(const std::string& extraName = {}, const std::string& extraValue = {}) {
    Environment result{{"DEZEVIRA_PROBE_RECORD", m_record}, {"XDG_DATA_HOME", m_dir.file("data")}};
    if (!extraName.empty()) result.emplace_back(extraName, extraValue);
    return result;
  }

  // Waits (5 s at most) until the program self has recorded its start.
  void awaitStart(const std::string& self) {
    for (int i = 0; i < 1000 && find(readRecords(m_record), "start", self) < 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  // Waits until the record file holds count lines of event "exit" and every
  // process has ended.
  std::vector<Record> finish(int exits, int timeoutMs = 15000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::vector<Record> records;
    for (;;) {
      records = readRecords(m_record);
      const auto done = std::count_if(records.begin(), records.end(),
                                      [](const Record& r) { return r["event"] == "exit"; });
      if (done >= exits || std::chrono::steady_clock::now() >= deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(m_processes.waitAll(timeoutMs)) << "processes had to be killed";
    return records;
  }

  std::vector<std::string> listing(const std::string& directory) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(directory)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  ProcessTree m_processes;
  TempDir m_dir;
  std::string m_probe;
  std::string m_app;
  std::string m_record;
};

TEST_F(RealStartupTest, ANormalStartOnlyChangesTheCurrentDirectory) {
  static const struct {
    const char* name;
    fs::perms mode;
  } cases[] = {
      {"writable program", kExecutable},
      {"read-only program on a writable disk", kReadOnlyExecutable},
  };
  for (const auto& c : cases) {
    fs::remove(m_record);
    const std::string prog = appFile(kProgramName);
    install(prog, m_probe, c.mode);
    const int pid = m_processes.start(prog, {}, environment(), rootDirectory());
    EXPECT_EQ(m_processes.wait(pid, 10000), 0) << c.name;
    const auto records = finish(1);
    ASSERT_EQ(records.size(), 2u) << c.name;
    EXPECT_EQ(records[0]["cwd"], m_app) << c.name;
    EXPECT_EQ(records[0]["quit"], "0") << c.name;
    EXPECT_EQ(records[0]["error"], "") << c.name;
    EXPECT_TRUE(ownerCanWrite(prog)) << c.name;  // the read-only bit is gone
    EXPECT_EQ(listing(m_app), Args{kProgramName}) << c.name;
    EXPECT_FALSE(fs::exists(m_dir.file("data"))) << c.name;
  }
}

TEST_F(RealStartupTest, TheCleanUpDeletesTheTemporaryCopyOnlyForTheExactWord) {
  static const struct {
    const char* name;
    const char* argument;
    bool present;
    fs::perms mode;
    bool deleted;
  } cases[] = {
      {"deltemp", "deltemp", true, fs::perms::owner_read | fs::perms::owner_write, true},
      {"read-only temp0a0.exe", "deltemp", true, fs::perms::owner_read, true},
      {"capital letter", "Deltemp", true, fs::perms::owner_read | fs::perms::owner_write, false},
      {"all capitals", "DELTEMP", true, fs::perms::owner_read | fs::perms::owner_write, false},
      {"nothing to delete", "deltemp", false, fs::perms::none, false},
  };
  const std::string prog = appFile(kProgramName);
  install(prog, m_probe);
  for (const auto& c : cases) {
    fs::remove(m_record);
    const std::string temporary = appFile("temp0a0.exe");
    if (c.present) install(temporary, "temporary copy", c.mode);
    const int pid = m_processes.start(prog, {c.argument}, environment(), rootDirectory());
    EXPECT_EQ(m_processes.wait(pid, 10000), 0) << c.name;
    const auto records = finish(1);
    ASSERT_FALSE(records.empty()) << c.name;
    EXPECT_EQ(records[0]["quit"], "0") << c.name;
    EXPECT_EQ(fs::exists(temporary), c.present && !c.deleted) << c.name;
    fs::remove(temporary);
  }
}

TEST_F(RealStartupTest, SelfReplacementEndToEnd) {
  // The new program: the probe with a record appended, so that its bytes differ.
  const std::string newProgram =
      exemod::brandedImage(m_probe, {"New version", std::nullopt, std::nullopt, std::nullopt});
  static const struct {
    const char* name;
    const char* copyName;
    fs::perms targetMode;
  } cases[] = {
      {"temp0a0.exe", "temp0a0.exe", kExecutable},
      {"read-only target", "temp0a0.exe", kReadOnlyExecutable},
      {"TEMP0A0.EXE", "TEMP0A0.EXE", kExecutable},
      {"Temp0a0.Exe", "Temp0a0.Exe", kExecutable},
  };
  for (const auto& c : cases) {
    fs::remove(m_record);
    const std::string target = appFile(kProgramName);
    const std::string copy = appFile(c.copyName);
    install(target, m_probe, c.targetMode);
    install(copy, newProgram);
    const auto env = environment("DEZEVIRA_PROBE_LINGER_MS", "300");

    // The running target holds its lock until it ends.
    const int targetPid = m_processes.start(target, {}, env, rootDirectory());
    awaitStart(target);
    const int copyPid = m_processes.start(copy, {target}, env, rootDirectory());
    EXPECT_EQ(m_processes.wait(targetPid, 10000), 0) << c.name;
    EXPECT_EQ(m_processes.wait(copyPid, 10000), 0) << c.name;
    const auto records = finish(3);

    const int targetExit = find(records, "exit", target);
    const int copyStart = find(records, "start", copy);
    const int copyExit = find(records, "exit", copy);
    const int restart = find(records, "start", target, targetExit + 1);
    ASSERT_GE(targetExit, 0) << c.name;
    ASSERT_GE(copyStart, 0) << c.name;
    ASSERT_GE(restart, 0) << c.name;
    // The copy wrote only once the target had ended.
    EXPECT_GT(copyStart, targetExit) << c.name;
    EXPECT_EQ(records[static_cast<std::size_t>(copyStart)]["quit"], "1") << c.name;
    EXPECT_EQ(records[static_cast<std::size_t>(copyStart)].args, Args{target}) << c.name;
    EXPECT_EQ(records[static_cast<std::size_t>(restart)].args, Args{"deltemp"}) << c.name;
    EXPECT_EQ(records[static_cast<std::size_t>(restart)]["quit"], "0") << c.name;
    EXPECT_EQ(records[static_cast<std::size_t>(restart)]["error"], "") << c.name;
    EXPECT_EQ(readFile(target), newProgram) << c.name;
    EXPECT_TRUE(ownerCanWrite(target)) << c.name;
    // Where names ignore case, every spelling is the "temp0a0.exe" of the clean-up.
    if (std::string(c.copyName) == "temp0a0.exe" || namesIgnoreCase(m_dir.path())) {
      // The restarted target deleted the copy, once the copy had ended.
      EXPECT_GT(restart, copyExit) << c.name;
      EXPECT_EQ(listing(m_app), Args{kProgramName}) << c.name;
    } else {
      // Names are case-sensitive here: "temp0a0.exe" is another file, and the
      // clean-up finds none to delete.
      EXPECT_EQ(listing(m_app), (Args{c.copyName, kProgramName})) << c.name;
    }
    fs::remove(copy);
  }
}

// The target's process lets go of its lock on its file at shut-down, a moment
// before it ends (and a program of another make takes none): while it runs, its
// file may still be one that the system does not let anyone replace (Windows), so
// the copy waits until the replacement can really be made.
TEST_F(RealStartupTest, AReplacementWaitsForATargetThatLetGoOfItsFileButStillRuns) {
  const std::string newProgram =
      exemod::brandedImage(m_probe, {"New version", std::nullopt, std::nullopt, std::nullopt});
  const std::string target = appFile(kProgramName);
  const std::string copy = appFile("temp0a0.exe");
  install(target, m_probe);
  install(copy, newProgram);
  const int targetPid =
      m_processes.start(target, {}, environment("DEZEVIRA_PROBE_LINGER_AFTER_SHUTDOWN_MS", "1000"), rootDirectory());
  awaitStart(target);
  const int copyPid = m_processes.start(copy, {target}, environment(), rootDirectory());
  EXPECT_EQ(m_processes.wait(targetPid, 10000), 0);
  EXPECT_EQ(m_processes.wait(copyPid, 10000), 0);
  const auto records = finish(3);

  const int copyStart = find(records, "start", copy);
  ASSERT_GE(copyStart, 0);
  EXPECT_EQ(records[static_cast<std::size_t>(copyStart)]["error"], "");
  const int restart = find(records, "start", target, find(records, "exit", target) + 1);
  ASSERT_GE(restart, 0);
  EXPECT_EQ(records[static_cast<std::size_t>(restart)].args, Args{"deltemp"});
  EXPECT_EQ(readFile(target), newProgram);
  EXPECT_EQ(listing(m_app), Args{kProgramName});
}

TEST_F(RealStartupTest, WaitsGiveUpWithAClearMessage) {
  const std::string target = appFile(kProgramName);
  const std::string copy = appFile("temp0a0.exe");
  install(target, m_probe);
  install(copy, m_probe + "x");

  // A target whose process does not end in time.
  const int targetPid = m_processes.start(target, {}, environment("DEZEVIRA_PROBE_LINGER_MS", "20000"), rootDirectory());
  awaitStart(target);
  const auto begin = std::chrono::steady_clock::now();
  const int copyPid = m_processes.start(copy, {target}, environment("DEZEVIRA_PROBE_WAIT_LIMIT_MS", "300"), rootDirectory());
  EXPECT_EQ(m_processes.wait(copyPid, 10000), 1);
  EXPECT_GE(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(300));
  auto records = readRecords(m_record);
  const int copyStart = find(records, "start", copy);
  ASSERT_GE(copyStart, 0);
  EXPECT_EQ(records[static_cast<std::size_t>(copyStart)]["error"],
            "Cannot create file \"" + target +
                "\". The file is in use by another program. Gave up after waiting 300 ms");
  EXPECT_EQ(readFile(target), m_probe);
  m_processes.killAll();
  (void)targetPid;

  // The clean-up gives up the same way on a temporary copy that stays in use.
  fs::remove(m_record);
  const platform::File holder = platform::File::openRead(copy, platform::Share::Read);
  const int cleanUpPid =
      m_processes.start(target, {"deltemp"}, environment("DEZEVIRA_PROBE_WAIT_LIMIT_MS", "300"), rootDirectory());
  EXPECT_EQ(m_processes.wait(cleanUpPid, 10000), 1);
  records = readRecords(m_record);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0]["error"], "Cannot delete file \"" + copy +
                                     "\". The file is in use by another program. Gave up after waiting 300 ms");
  EXPECT_TRUE(fs::exists(copy));
}

// Relocation needs a read-only file system, which only root can mount.
class RelocationTest : public RealStartupTest {
 protected:
  void SetUp() override {
    RealStartupTest::SetUp();
#ifdef _WIN32
    GTEST_SKIP() << "no read-only medium can be made here";
#endif
    if (!runningAsRoot()) GTEST_SKIP() << "mounting a read-only file system needs root";
    m_media = m_dir.file("media");
    fs::create_directory(m_media);
    const std::string error = mountTmpfs(m_media, 256);
    if (!error.empty()) GTEST_SKIP() << "cannot mount a tmpfs here: " << error;
    m_mounted = true;
    install(m_media + "/prog", m_probe, kReadOnlyExecutable);
    fs::create_directories(m_media + "/share/app");
    install(m_media + "/share/app/app", m_probe, kReadOnlyExecutable);
    const std::string readOnly = remountReadOnly(m_media);
    ASSERT_EQ(readOnly, "") << "cannot make the tmpfs read-only";
  }
  void TearDown() override {
    m_processes.killAll();
    if (m_mounted) unmount(m_media);
  }

  // Starts the program on the read-only medium and waits for it and the copy.
  std::vector<Record> startFromMedia() {
    fs::remove(m_record);
    const int pid = m_processes.start(m_media + "/prog", {}, environment(), rootDirectory());
    EXPECT_EQ(m_processes.wait(pid, 10000), 0);
    return finish(2);
  }

  std::string m_media;
  bool m_mounted = false;
};

TEST_F(RelocationTest, CopiesItselfToTheDataDirectoryAndStartsTheCopy) {
  const std::string copy = m_dir.file("data/prog/prog");

  // First start: the copy is written and started, and the program ends.
  auto records = startFromMedia();
  int first = find(records, "start", m_media + "/prog");
  int relocated = find(records, "start", copy);
  ASSERT_GE(first, 0);
  ASSERT_GE(relocated, 0);
  EXPECT_EQ(records[static_cast<std::size_t>(first)]["quit"], "1");
  EXPECT_EQ(records[static_cast<std::size_t>(relocated)]["quit"], "0");
  EXPECT_EQ(records[static_cast<std::size_t>(relocated)]["cwd"], m_dir.file("data/prog"));
  EXPECT_TRUE(records[static_cast<std::size_t>(relocated)].args.empty());
  EXPECT_EQ(readFile(copy), m_probe);
  EXPECT_NE(fs::status(copy).permissions() & fs::perms::owner_exec, fs::perms::none);

  // Second start: the identical copy is started as it is, without writing.
  fs::create_hard_link(copy, m_dir.file("same-file"));
  records = startFromMedia();
  EXPECT_GE(find(records, "start", copy), 0);
  EXPECT_TRUE(fs::equivalent(copy, m_dir.file("same-file"))) << "the copy was written again";
  fs::remove(m_dir.file("same-file"));

  // A different file planted in its place is replaced before anything starts.
  install(copy, "#!/bin/sh\ntouch '" + m_dir.file("planted-ran") + "'\n");
  records = startFromMedia();
  relocated = find(records, "start", copy);
  ASSERT_GE(relocated, 0);
  EXPECT_EQ(readFile(copy), m_probe);
  EXPECT_FALSE(fs::exists(m_dir.file("planted-ran")));
}

TEST_F(RelocationTest, ACopyThatCannotBeMadeWritableEitherRunsWhereItIs) {
  // The data directory lies on the read-only medium, and the program is its own
  // relocation copy.
  const std::string self = m_media + "/share/app/app";
  const int pid = m_processes.start(self, {}, {{"DEZEVIRA_PROBE_RECORD", m_record},
                                               {"XDG_DATA_HOME", m_media + "/share"}}, rootDirectory());
  EXPECT_EQ(m_processes.wait(pid, 10000), 0);
  const auto records = finish(1, 3000);
  ASSERT_EQ(records.size(), 2u) << "the program started another copy";
  EXPECT_EQ(records[0]["quit"], "0");
  EXPECT_EQ(records[0]["error"], "");
}

}  // namespace
}  // namespace exemod_test
