#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "splitset/host.h"

namespace splitset_test {

// A Host that behaves like the window's progress bar (values clamp to 0..100) and
// records everything it is told.
class RecordingHost : public splitset::Host {
 public:
  void errorMessage(const std::string& text) override;
  void infoMessage(const std::string& text) override;
  int progress() const override { return m_progress; }
  void setProgress(int position) override;
  void repaintProgress() override { m_events.push_back("repaint"); }
  void clearFileName() override;

  std::vector<std::string> errors;
  std::vector<std::string> infos;
  std::vector<int> progressSteps;  // every value set, in order (after clamping)
  bool cleared = false;
  // A readable log of every call, e.g. {"progress 0", "repaint", "info Done!!"}.
  const std::vector<std::string>& events() const { return m_events; }

 protected:
  int m_progress = 0;
  std::vector<std::string> m_events;
};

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
