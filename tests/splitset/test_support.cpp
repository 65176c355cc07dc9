/*
 * Runs splits and joins for the tests and turns what they report into plain strings and lists that
 * compare easily. The recording host writes each finished segment as a line, segmentsTold builds
 * the expected lines in the same wording, and findingsOf does the like for a verify report.
 * runSplit and runJoin share one wrapper that sorts the outcome into completed or refused. The
 * test fixture owns a temporary directory between SetUp and TearDown; its file helpers take names
 * relative to that directory and need SetUp to have run.
 */
#include "test_support.h"


#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>

#include "platform/path.h"

namespace fs = std::filesystem;

namespace splitset_test {

namespace {
constexpr char kSeparator = platform::kPathSeparator;
}  // namespace

void RecordingHost::bytesDone(std::int64_t done, std::int64_t /*total*/) { bytes.push_back(done); }

void RecordingHost::segmentDone(std::int32_t number, std::int64_t size, std::int64_t done,
                                std::int64_t total) {
  // segmentsTold builds the same text; a change of wording here has to be made there too.
  segments.push_back("segment " + std::to_string(number) + ": " + std::to_string(size) + " bytes, " +
                     std::to_string(done) + " of " + std::to_string(total));
}

std::vector<std::string> segmentsTold(const std::vector<std::int64_t>& sizes, std::int64_t total) {
  // A negative total stands for the sum of the sizes. For {1024, 1024, 10} it becomes 2058, and
  // the second line reads "segment 2: 1024 bytes, 2048 of 2058".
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

std::vector<std::string> findingsOf(const splitset::VerifyReport& report) {
  std::vector<std::string> findings;
  for (const splitset::SegmentProblem& problem : report.problems) {
    switch (problem.fault) {
      case splitset::SegmentFault::Missing:
        findings.push_back("missing " + problem.path);
        break;
      case splitset::SegmentFault::Damaged:
        findings.push_back("damaged " + problem.path);
        break;
      case splitset::SegmentFault::SizeChanged:
        findings.push_back("size changed " + problem.path + " " + std::to_string(problem.openedSize) + " -> " +
                           std::to_string(problem.foundSize));
        break;
      case splitset::SegmentFault::Unreadable: {
        std::string kind = "no error";
        if (problem.error) {
          switch (problem.error->kind()) {
            case platform::ErrorKind::InUse: kind = "in use"; break;
            case platform::ErrorKind::NotFound: kind = "not found"; break;
            case platform::ErrorKind::AccessDenied: kind = "access denied"; break;
            default: kind = "other"; break;
          }
        }
        findings.push_back("unreadable " + problem.path + " (" +
                           (problem.error ? problem.error->operation() + ", " : "") + kind + ")");
        break;
      }
    }
  }
  return findings;
}

namespace {

template <typename Operation>
void runRecorded(RecordingHost& host, Completed completed, Operation operation) {
  // A refusal is kept and ends the run without touching completed or cleared, so a cleared left
  // true by an earlier run stays true. Other errors pass through to the test.
  try {
    operation();
  } catch (const splitset::RefusedError& refused) {
    host.refusals.push_back(refused.refusal());
    return;
  }
  host.completed.push_back(completed);
  host.cleared = true;
}

}  // namespace

void runSplit(const std::string& sourcePath, std::int32_t segmentSizeKB, RecordingHost& host,
              splitset::SplitOptions options) {
  runRecorded(host, Completed::Split, [&] { splitset::SplitFile(sourcePath, segmentSizeKB, host, options); });
}

void runJoin(const std::string& mainFilePath, RecordingHost& host, splitset::JoinOptions options) {
  runRecorded(host, Completed::Join, [&] { splitset::JoinFile(mainFilePath, host, options); });
}

std::map<std::string, std::string> TempDirTest::contentsOf(const std::string& folder) const {
  std::map<std::string, std::string> contents;
  for (const std::string& name : listing(path(folder))) contents[name] = readFile(folder + "/" + name);
  return contents;
}

void TempDirTest::SetUp() {
  m_dir = makeTempDir();
  ASSERT_FALSE(m_dir.empty());
  // Added after the check: an empty m_dir marks a failed SetUp, and TearDown relies on that to
  // leave the file system alone.
  m_dir += kSeparator;
}

void TempDirTest::TearDown() {
  // Mounts come off first, because a directory cannot be removed while something is mounted on it.
  unmountAll();
  m_mounts.clear();
  if (m_dir.empty()) return;
  std::error_code ignored;
  // Read-only entries (as a non-root user, and on Windows for everyone) would stop
  // the removal.
  const fs::path top = fsPath(m_dir);
  for (const auto& entry : fs::recursive_directory_iterator(top, ignored)) {
    // The iterator enters a folder only after this body has run for it, so the added owner rights
    // let it into folders that a test had closed.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  }
  fs::permissions(top, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(top, ignored);
}

std::string TempDirTest::path(const std::string& name) const {
  std::string full = m_dir + name;
  std::replace(full.begin() + static_cast<std::ptrdiff_t>(m_dir.size()), full.end(), '/', kSeparator);
  return full;
}

void TempDirTest::writeFile(const std::string& name, const std::string& bytes) const {
  std::ofstream out(fsPath(path(name)), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream buffers, so a full disk may show only at the flush; without it the failure would be
  // lost in the destructor.
  if (!out.flush()) throw std::runtime_error("cannot write " + path(name));
}

std::string TempDirTest::readFile(const std::string& name) const {
  std::ifstream in(fsPath(path(name)), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path(name));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDirTest::exists(const std::string& name) const {
  std::error_code ignored;
  // symlink_status does not follow a link, so a dangling one counts as existing. A query that
  // fails counts as absent.
  return fs::symlink_status(fsPath(path(name)), ignored).type() != fs::file_type::not_found &&
         !ignored;
}

std::set<std::string> TempDirTest::listing(const std::string& directory) {
  std::set<std::string> names;
  // Throws when the directory cannot be opened, so a missing folder is not taken for an empty one.
  for (const auto& entry : fs::directory_iterator(fsPath(directory))) {
    names.insert(bytesOf(entry.path().filename()));
  }
  return names;
}

void caseLeftOut(const std::string& name, const std::string& why) {
  std::cout << "[   NOTE   ] case \"" << name << "\" left out: " << why << std::endl;
}

std::string patternBytes(std::size_t size, std::uint32_t seed) {
  std::string bytes(size, '\0');
  std::uint32_t state = seed * 2654435761u + 1;
  for (auto& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    // The top byte is used because the low bits of such a generator repeat quickly: its lowest
    // byte has a period of 256, which would make all 1024-byte segments alike.
    byte = static_cast<char>(state >> 24);
  }
  return bytes;
}

}  // namespace splitset_test
