// On XFS (reflink on, as mkfs.xfs makes it by default) a split without checksums and
// a join share their blocks with their input: they add almost no used space. Needs
// root (a loop mount) and mkfs.xfs; skipped, saying why, without them.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "splitset/split_set.h"
#include "splitset/verify_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::RecordingHost;

constexpr std::size_t kChunk = 1 << 20;
constexpr std::size_t kSourceChunks = 1024;  // 1 GiB
constexpr std::int64_t kMostAdded = 16LL << 20;

// Raises when it cannot measure: a failed measurement must not pass for "nothing added".
std::int64_t usedBytes(const std::string& path) {
  const auto fail = [&](const char* what) {
    throw std::runtime_error(std::string(what) + " of " + path + ": " + std::strerror(errno));
  };
  // Delayed allocation settles first. Only this file system: a global sync would
  // wait for everything else the machine writes.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) fail("open");
  const bool synced = ::syncfs(fd) == 0;
  ::close(fd);
  if (!synced) fail("syncfs");
  struct statvfs info {};
  if (::statvfs(path.c_str(), &info) != 0) fail("statvfs");
  return static_cast<std::int64_t>(info.f_blocks - info.f_bfree) * static_cast<std::int64_t>(info.f_frsize);
}

class XfsTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!splitset_test::runningAsRoot()) GTEST_SKIP() << "a loop mount needs root";
    if (std::system("command -v mkfs.xfs >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "mkfs.xfs is missing (Debian package xfsprogs)";
    }
    const std::string image = path("xfs.img");
    { std::ofstream create(image, std::ios::binary); }
    fs::resize_file(image, 3ULL << 30);  // sparse
    ASSERT_EQ(std::system(("mkfs.xfs -q '" + image + "'").c_str()), 0);
    m_mount = path("mnt");
    fs::create_directory(m_mount);
    if (std::system(("mount -o loop '" + image + "' '" + m_mount + "' 2>/dev/null").c_str()) != 0) {
      m_mount.clear();
      GTEST_SKIP() << "cannot mount a loop device here";
    }
  }

  void TearDown() override {
    if (!m_mount.empty() && ::umount2(m_mount.c_str(), MNT_DETACH) != 0) {
      ADD_FAILURE() << "cannot unmount " << m_mount << ": " << std::strerror(errno);
    }
    TempDirTest::TearDown();
  }

  std::string m_mount;
};

TEST_F(XfsTest, SplitWithoutChecksumsAndJoinShareBlocks) {
  const std::string source = m_mount + "/movie.bin";
  {
    std::ofstream out(source, std::ios::binary);
    for (std::size_t i = 0; i < kSourceChunks; ++i) {
      const std::string chunk = splitset_test::patternBytes(kChunk, static_cast<std::uint32_t>(i));
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
    ASSERT_TRUE(out.flush());
  }

  std::int64_t before = usedBytes(m_mount);
  RecordingHost split;
  const splitset::SplitResult made =
      splitset::SplitFile(source, 1400, split, splitset::SplitOptions{.checksums = false, .directory = {}, .checkFreeSpace = true});
  ASSERT_EQ(made.segmentCount, 749);  // 1 GiB in segments of 1400 KB
  ASSERT_FALSE(made.checksumList);
  EXPECT_LT(usedBytes(m_mount) - before, kMostAdded) << "split";

  before = usedBytes(m_mount);
  RecordingHost join;
  const splitset::JoinResult joined = splitset::JoinFile(source + ".fsm", join);
  ASSERT_EQ(joined.bytes, std::int64_t{kSourceChunks * kChunk});
  EXPECT_LT(usedBytes(m_mount) - before, kMostAdded) << "join";

  std::ifstream in(source, std::ios::binary);
  std::string chunk(kChunk, '\0');
  for (std::size_t i = 0; i < kSourceChunks; ++i) {
    ASSERT_TRUE(in.read(chunk.data(), static_cast<std::streamsize>(kChunk))) << "chunk " << i;
    ASSERT_TRUE(chunk == splitset_test::patternBytes(kChunk, static_cast<std::uint32_t>(i))) << "chunk " << i;
  }
  EXPECT_EQ(in.peek(), std::char_traits<char>::eof());

  // With checksums the data is read for the digests, and the blocks are still shared.
  before = usedBytes(m_mount);
  RecordingHost checked;
  splitset::SplitFile(source, 1400, checked);
  EXPECT_LT(usedBytes(m_mount) - before, kMostAdded) << "split with checksums";
  RecordingHost verify;
  EXPECT_TRUE(splitset::VerifySet(source + ".fsm", verify).intact());
}

}  // namespace
