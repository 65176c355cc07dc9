#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "splitset/host.h"
#include "splitset/split_set.h"

namespace splitset_test {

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

  // The outcome of the operations run through runSplit and runJoin, in the words
  // the front ends show for it: "Done!!" or "Complete!" in infos, a refusal's text
  // in errors (RefusedError). cleared: whether a front end would now clear the name.
  std::vector<std::string> errors;
  std::vector<std::string> infos;
  bool cleared = false;
};

// The lines RecordingHost::segments holds for segments of these sizes, told in order
// with the bytes done so far out of total (by default the sum of the sizes).
std::vector<std::string> segmentsTold(const std::vector<std::int64_t>& sizes, std::int64_t total = -1);

// Splits and joins as a front end runs them: the outcome goes to host (see
// RecordingHost); an error other than a refusal leaves them.
void runSplit(const std::string& sourcePath, std::int32_t segmentSizeKB, RecordingHost& host,
              splitset::SplitOptions options = {});
void runJoin(const std::string& mainFilePath, RecordingHost& host, splitset::JoinOptions options = {});

// The words of the front ends for the refusals.
inline constexpr const char* kCantRead = "Can't read file specified.  Try again.";
inline constexpr const char* kCorrupted = "File is corrupted.";
inline constexpr const char* kCantRecreate = " Can't recreate file.  Please try again.";

// A fresh directory for each test, removed afterwards with everything in it.
class TempDirTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The directory, ending in "/".
  const std::string& dir() const { return m_dir; }
  std::string path(const std::string& name) const { return m_dir + name; }

  // Files relative to dir().
  void writeFile(const std::string& name, const std::string& bytes) const;
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names of everything in dir() (not recursive).
  std::set<std::string> listing() const { return listing(m_dir); }
  static std::set<std::string> listing(const std::string& directory);

  // Mounts a tmpfs of the given size on dir()/name (created), with more mount
  // options when given ("nr_inodes=6"). Returns false, with the reason in *why,
  // when it cannot (not root, no permission). The mount is removed in TearDown.
  bool mountTmpfs(const std::string& name, const std::string& size, std::string* why,
                  const std::string& moreOptions = "");
  // Makes a tmpfs mounted by mountTmpfs read-only.
  bool remountReadOnly(const std::string& name);

 private:
  std::string m_dir;
  std::vector<std::string> m_mounts;
};

// Deterministic bytes that differ from segment to segment.
std::string patternBytes(std::size_t size, std::uint32_t seed = 1);

// Sets or clears the file's read-only state (all write bits off / owner write on).
void setReadOnly(const std::string& path, bool readOnly);

bool runningAsRoot();

// Another process that holds a file open with an exclusive flock until destroyed.
class ForeignLock {
 public:
  explicit ForeignLock(const std::string& path);
  ForeignLock(const ForeignLock&) = delete;
  ForeignLock& operator=(const ForeignLock&) = delete;
  ~ForeignLock();

  bool holding() const { return m_holding; }

 private:
  pid_t m_child = -1;
  int m_release = -1;  // closing it lets the child end
  bool m_holding = false;
};

}  // namespace splitset_test
