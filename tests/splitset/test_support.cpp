#include "test_support.h"

#include "frontend/outcome_texts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace fs = std::filesystem;

namespace splitset_test {

void RecordingHost::bytesDone(std::int64_t done, std::int64_t /*total*/) { bytes.push_back(done); }

void RecordingHost::segmentDone(std::int32_t number, std::int64_t size, std::int64_t done,
                                std::int64_t total) {
  segments.push_back("segment " + std::to_string(number) + ": " + std::to_string(size) + " bytes, " +
                     std::to_string(done) + " of " + std::to_string(total));
}

std::vector<std::string> segmentsTold(const std::vector<std::int64_t>& sizes, std::int64_t total) {
  if (total < 0) {
    total = 0;
    for (const std::int64_t size : sizes) total += size;
  }
  std::vector<std::string> lines;
  std::int64_t done = 0;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    done += sizes[i];
    lines.push_back("segment " + std::to_string(i + 1) + ": " + std::to_string(sizes[i]) + " bytes, " +
                    std::to_string(done) + " of " + std::to_string(total));
  }
  return lines;
}

namespace {

template <typename Operation>
void runRecorded(RecordingHost& host, const char* doneText, Operation operation) {
  try {
    operation();
  } catch (const splitset::RefusedError& refused) {
    host.errors.push_back(frontend::refusalText(refused.refusal()));
    return;
  }
  host.infos.push_back(doneText);
  host.cleared = true;
}

}  // namespace

void runSplit(const std::string& sourcePath, std::int32_t segmentSizeKB, RecordingHost& host,
              splitset::SplitOptions options) {
  runRecorded(host, frontend::kSplitDone, [&] { splitset::SplitFile(sourcePath, segmentSizeKB, host, options); });
}

void runJoin(const std::string& mainFilePath, RecordingHost& host, splitset::JoinOptions options) {
  runRecorded(host, frontend::kJoinDone, [&] { splitset::JoinFile(mainFilePath, host, options); });
}

void TempDirTest::SetUp() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/dezevira-test-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  m_dir = pattern + "/";
}

void TempDirTest::TearDown() {
  for (auto it = m_mounts.rbegin(); it != m_mounts.rend(); ++it) {
    if (::umount2(it->c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << *it << ": " << std::strerror(errno);
    }
  }
  m_mounts.clear();
  if (m_dir.empty()) return;
  std::error_code ignored;
  // Read-only entries (as a non-root user) would stop the removal.
  for (const auto& entry : fs::recursive_directory_iterator(m_dir, ignored)) {
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(m_dir, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(m_dir, ignored);
}

void TempDirTest::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path(name));
}

std::string TempDirTest::readFile(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path(name));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDirTest::exists(const std::string& name) const {
  struct stat info {};
  return ::lstat(path(name).c_str(), &info) == 0;
}

std::set<std::string> TempDirTest::listing(const std::string& directory) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

bool TempDirTest::mountTmpfs(const std::string& name, const std::string& size, std::string* why,
                             const std::string& moreOptions) {
  if (!runningAsRoot()) {
    *why = "mounting a tmpfs needs root";
    return false;
  }
  const std::string target = path(name);
  fs::create_directory(target);
  const std::string options = "size=" + size + ",mode=0755" + (moreOptions.empty() ? "" : "," + moreOptions);
  if (::mount("tmpfs", target.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    *why = "mount -t tmpfs failed: " + std::string(std::strerror(errno));
    return false;
  }
  m_mounts.push_back(target);
  return true;
}

bool TempDirTest::remountReadOnly(const std::string& name) {
  const std::string target = path(name);
  return ::mount("tmpfs", target.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

std::string patternBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

void setReadOnly(const std::string& path, bool readOnly) {
  const auto write = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  if (readOnly) {
    fs::permissions(path, write, fs::perm_options::remove);
  } else {
    fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
  }
}

bool runningAsRoot() { return ::geteuid() == 0; }

ForeignLock::ForeignLock(const std::string& path) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) throw std::runtime_error("pipe failed");
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    throw std::runtime_error("pipe failed");
  }
  m_child = ::fork();
  if (m_child == 0) {
    // The child: lock, say so, wait until the parent closes its end (or dies).
    ::close(ready[0]);
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const char answer = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 'y' : 'n';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
    char ignored;
    while (::read(release[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  m_release = release[1];
  if (m_child < 0) {
    ::close(ready[0]);
    ::close(m_release);
    throw std::runtime_error("fork failed");
  }
  char answer = 'n';
  ssize_t got;
  do {
    got = ::read(ready[0], &answer, 1);
  } while (got < 0 && errno == EINTR);
  ::close(ready[0]);
  m_holding = got == 1 && answer == 'y';
}

ForeignLock::~ForeignLock() {
  if (m_release >= 0) ::close(m_release);
  if (m_child > 0) {
    int status = 0;
    while (::waitpid(m_child, &status, 0) < 0 && errno == EINTR) {
    }
  }
}

}  // namespace splitset_test
