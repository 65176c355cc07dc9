#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "splitset/host.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"

namespace splitset_test {

// An operation that ran to its end.
enum class Completed { Split, Join };

// A Host that records everything an operation tells it.
class RecordingHost : public splitset::Host {
 public:
  void bytesDone(std::int64_t done, std::int64_t total) override;
  void segmentDone(std::int32_t number, std::int64_t size, std::int64_t done,
                   std::int64_t total) override;

  // Every segment told, in order, e.g. "segment 2: 1024 bytes, 2048 of 3072".
  std::vector<std::string> segments;
  // Every byte count told, in order.
  std::vector<std::int64_t> bytes;

  // The outcome of the operations run through runSplit and runJoin: each completed
  // operation in completed, each refusal (RefusedError) in refusals. cleared:
  // whether a front end would now clear the name.
  std::vector<Completed> completed;
  std::vector<splitset::Refusal> refusals;
  bool cleared = false;
};

// A host that asks to stop once it has been asked `askedBefore` times, and keeps the
// last byte count it is told with its total.
class StoppingHost : public RecordingHost {
 public:
  explicit StoppingHost(int askedBefore) : m_left(askedBefore) {}
  bool stopRequested() const override {
    ++asked;
    return m_left-- <= 0;
  }
  void bytesDone(std::int64_t done, std::int64_t total) override {
    RecordingHost::bytesDone(done, total);
    lastDone = done;
    lastTotal = total;
  }
  std::int64_t lastDone = -1;
  std::int64_t lastTotal = -1;
  mutable int asked = 0;  // times stopRequested was called

 private:
  mutable int m_left;
};

// What a verify found, one entry for each segment file found wanting, to compare:
// "<fault> <full path>", e.g. "damaged /tmp/x/f.2.fss", "missing ...", "unreadable
// ... (open file, in use)" with the error's operation and kind, "size changed ...
// 1024 -> 100".
std::vector<std::string> findingsOf(const splitset::VerifyReport& report);

// The lines RecordingHost::segments holds for segments of these sizes, told in order
// with the bytes done so far out of total (by default the sum of the sizes).
std::vector<std::string> segmentsTold(const std::vector<std::int64_t>& sizes, std::int64_t total = -1);

// Splits and joins as a front end runs them: the outcome goes to host (see
// RecordingHost); an error other than a refusal leaves them.
void runSplit(const std::string& sourcePath, std::int32_t segmentSizeKB, RecordingHost& host,
              splitset::SplitOptions options = {});
void runJoin(const std::string& mainFilePath, RecordingHost& host, splitset::JoinOptions options = {});

// A fresh directory for each test, removed afterwards with everything in it.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The directory, ending in the system's separator ("/", on Windows "\\").
  const std::string& dir() const { return m_dir; }
  // name (which may use "/" between its parts) inside dir(), in the system's own
  // form: on Windows every "/" becomes "\\", as the system writes a full path, so
  // that it compares equal to the paths in error texts.
  std::string path(const std::string& name) const;

  // Files relative to dir().
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Every file in the folder dir()/folder and what it holds (a link read through).
  std::map<std::string, std::string> contentsOf(const std::string& folder) const;
  // Names of everything in dir() (not recursive).
  std::set<std::string> listing() const { return listing(m_dir); }
  static std::set<std::string> listing(const std::string& directory);

  // Mounts a tmpfs of the given size on dir()/name (created), with more mount
  // options when given ("nr_inodes=6"). Returns false, with the reason in *why,
  // when it cannot (not root, no permission, a system without tmpfs). The mount is
  // removed in TearDown.
  bool mountTmpfs(const std::string& name, const std::string& size, std::string* why,
                  const std::string& moreOptions = "");
  // Makes a tmpfs mounted by mountTmpfs read-only.
  bool remountReadOnly(const std::string& name);

 private:
  // The system's part of SetUp and TearDown: a new, empty directory (its path,
  // without the closing separator), and the removal of the mounts.
  static std::string makeTempDir();
  void unmountAll();

  std::string m_dir;
  std::vector<std::string> m_mounts;
};

// True, with the reason in *why, when a test cannot make symbolic links here:
// Windows gives them to privileged users only, and Wine's CreateSymbolicLinkW says
// it made one without making it.
bool symbolicLinksUnavailable(std::string* why);

// Says in the test's output that the case name of a table is left out here, and why.
void caseLeftOut(const std::string& name, const std::string& why);

// path, a byte string as the program takes it (UTF-8 on Windows), as a name for
// std::filesystem and the streams; on Windows a long one is given the form that
// lifts the system's limit of 260 characters.
std::filesystem::path fsPath(const std::string& path);
// The name as the program would take it: its bytes (UTF-8 on Windows).
std::string bytesOf(const std::filesystem::path& name);

// Makes the file at path size bytes long, with a hole where it grows: a sparse file
// as large as the file system allows (std::filesystem::resize_file of MinGW fails
// with "File too large" under Wine for the sizes these tests use).
void resizeFile(const std::string& path, std::uint64_t size);

// Deterministic bytes that differ from segment to segment.
std::string patternBytes(std::size_t size, std::uint32_t seed = 1);

// Sets or clears the file's read-only state: all write bits off / owner write on,
// on Windows the read-only attribute.
void setReadOnly(const std::string& path, bool readOnly);

// The flags chattr(1) sets that keep a file from being removed or replaced.
enum class InodeFlag { Immutable, AppendOnly };

// Sets (or clears) flag on the file at path, as "chattr +i" or "+a" would. False,
// with the reason in *why, where that cannot be done: a file system without such
// flags, no privilege to set them (they need root), Windows.
bool setInodeFlag(const std::string& path, InodeFlag flag, bool set, std::string* why);

// Clears, while it lives, the flags set on files by setInodeFlag, so that the
// directory can be removed afterwards whatever a test did meanwhile.
class InodeFlagsCleared {
 public:
  InodeFlagsCleared() = default;
  InodeFlagsCleared(const InodeFlagsCleared&) = delete;
  InodeFlagsCleared& operator=(const InodeFlagsCleared&) = delete;
  ~InodeFlagsCleared();
  void add(const std::string& path) { m_paths.push_back(path); }

 private:
  std::vector<std::string> m_paths;
};

// False on Windows, whose administrators still meet read-only files and sharing.
bool runningAsRoot();

// Holds a file the way another program that will not share it does, until destroyed:
// a child process with an exclusive flock on it; on Windows an open without sharing,
// which binds every other open, also one of this process.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& path);
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  ~ForeignLock();

  bool holding() const { return m_holding; }

 private:
#ifdef _WIN32
  void* m_handle = nullptr;  // the open file, a HANDLE
#else
  pid_t m_child = -1;
  int m_release = -1;  // closing it lets the child end
#endif
  bool m_holding = false;
};

}  // namespace splitset_test
