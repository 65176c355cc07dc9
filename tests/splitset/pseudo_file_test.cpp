// Segments that are files of a pseudo file system (procfs, sysfs): their sizes say
// nothing of what they hold (a process's page map says 0 and reads hundreds of
// gigabytes), so a join or a verify refuses them at once instead of reading them.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "../error_of.h"
#include "splitset/checksum_list.h"
#include "splitset/main_file.h"
#include "splitset/sha256.h"
#include "splitset/split_set.h"
#include "splitset/verify_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::RecordingHost;
using testing_support::errorOf;

// Keeps the files this process writes below a few megabytes while it lives: a join
// that read on to a page map's end would otherwise fill the disk before the test's
// time ran out. A write past the limit fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    m_saved = ::getrlimit(RLIMIT_FSIZE, &m_limit) == 0;
    const rlimit small{std::min<rlim_t>(rlim_t{16} << 20, m_limit.rlim_max), m_limit.rlim_max};
    if (m_saved) ::setrlimit(RLIMIT_FSIZE, &small);
    m_handler = std::signal(SIGXFSZ, SIG_IGN);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;
  ~FileSizeLimit() {
    if (m_saved) ::setrlimit(RLIMIT_FSIZE, &m_limit);
    std::signal(SIGXFSZ, m_handler);
  }

 private:
  rlimit m_limit{};
  bool m_saved = false;
  void (*m_handler)(int) = nullptr;
};

class PseudoFileTest : public splitset_test::TempDirTest {};

TEST_F(PseudoFileTest, ASegmentOnAPseudoFileSystemIsRefused) {
  const struct {
    const char* target;  // what segment 2 is a link to
    const char* pseudo;  // the file system named
  } targets[] = {
      {"/proc/self/pagemap", "proc"},  // says 0, reads on for hundreds of gigabytes
      {"/proc/self/status", "proc"},   // says 0, reads a kilobyte or so
      {"/sys/kernel/mm/transparent_hugepage/enabled", "sysfs"},  // says 4096, reads less
  };
  enum class Run { VerifiedJoin, UnverifiedJoin, Verify };
  for (const auto& target : targets) {
    if (!fs::exists(target.target)) {
      splitset_test::caseLeftOut(target.target, "not on this system");
      continue;
    }
    for (const Run run : {Run::VerifiedJoin, Run::UnverifiedJoin, Run::Verify}) {
      SCOPED_TRACE(std::string(target.target) + ", run " + std::to_string(static_cast<int>(run)));
      for (const auto& name : listing()) fs::remove(path(name));
      writeFile("f.fsm", splitset::mainFileText("f", 3));
      writeFile("f.1.fss", "first ");
      fs::create_symlink(target.target, path("f.2.fss"));
      writeFile("f.3.fss", "last");
      std::string list;
      for (const char* segment : {"f.1.fss", "f.2.fss", "f.3.fss"}) {
        const std::string bytes = fs::is_symlink(path(segment)) ? "" : readFile(segment);
        list += splitset::checksumLine(splitset::sha256Of(bytes.data(), bytes.size()), segment);
      }
      writeFile("f.sha256sums", list);
      writeFile("f", "the earlier file");

      const std::string refusal = "Cannot open file \"" + path("f.2.fss") +
                                  "\". It is on the pseudo file system \"" + target.pseudo +
                                  "\", which holds no segment files";
      RecordingHost host;
      const FileSizeLimit limit;
      if (run == Run::Verify) {
        const splitset::VerifyReport report = splitset::VerifySet(path("f.fsm"), host);
        EXPECT_EQ(splitset_test::findingsOf(report),
                  std::vector<std::string>{"unreadable " + path("f.2.fss") + " (open file, other)"});
        ASSERT_EQ(report.problems.size(), 1u);
        ASSERT_TRUE(report.problems[0].error);
        EXPECT_EQ(report.problems[0].error->what(), refusal);
      } else {
        EXPECT_EQ(errorOf([&] {
                    splitset::JoinFile(path("f.fsm"), host,
                                       splitset::JoinOptions{.verify = run == Run::VerifiedJoin, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
                  }),
                  refusal);
        EXPECT_EQ(readFile("f"), "the earlier file");
      }
    }
  }
}

}  // namespace
