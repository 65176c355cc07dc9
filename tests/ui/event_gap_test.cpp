// The window's event thread never waits on file work: during a split and a join of
// 1 GiB segments, read from a cold cache, a 10 ms timer keeps ticking. The longest
// gap between two ticks must stay under 100 ms (a window that does not answer for
// a few seconds is marked as hung by the desktop).
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr int kSegmentKB = 1024 * 1024;  // 1 GiB

// Writes size bytes of data (no holes: every block must come from the disk) and
// leaves none of them in the page cache.
bool writeCold(const QString& path, std::int64_t size) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::vector<char> block(static_cast<std::size_t>(kMiB));
  bool ok = true;
  for (std::int64_t at = 0; ok && at < size; at += kMiB) {
    for (std::size_t i = 0; i < block.size(); i += 4096) block[i] = static_cast<char>(static_cast<std::size_t>(at / kMiB) + i);
    const auto want = static_cast<std::size_t>(std::min(kMiB, size - at));
    ok = ::write(fd, block.data(), want) == static_cast<ssize_t>(want);
  }
  ok = ok && ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  return ::close(fd) == 0 && ok;
}

// Drops the file's pages from the cache (written back first).
bool makeCold(const QString& path) {
  const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fdatasync(fd) == 0 && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  return ::close(fd) == 0 && ok;
}

class EventGapTest : public OperationWindowsTest {
 protected:
  // Runs "Go !" with a 10 ms timer running and returns the longest gap between two
  // of its ticks, in milliseconds, until the operation's outcome was shown.
  std::int64_t longestGapDuringGo(std::vector<guitest::SeenBox>& boxes) {
    QElapsedTimer clock;
    std::int64_t last = 0;
    std::int64_t longest = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
      // The box at the end waits for the test's answerer: that is not file work.
      if (QApplication::activeModalWidget() != nullptr) return;
      const std::int64_t now = clock.elapsed();
      longest = std::max(longest, now - last);
      last = now;
    });
    clock.start();
    ticks.start(10);
    boxes = go();
    return longest;
  }
};

TEST_F(EventGapTest, TheWindowAnswersDuringASplitAndAJoinOfGigabyteSegments) {
  const QString source = dir.filePath(QStringLiteral("big.bin"));
  ASSERT_TRUE(writeCold(source, 1024 * kMiB + 3 * kMiB));
  prepareSplit(source, kSegmentKB);
  std::vector<guitest::SeenBox> boxes;
  const std::int64_t splitGap = longestGapDuringGo(boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_LT(splitGap, 100) << "split";

  ASSERT_TRUE(QFile::remove(source));
  for (const char* name : {"big.bin.1.fss", "big.bin.2.fss"}) {
    ASSERT_TRUE(makeCold(dir.filePath(QString::fromLatin1(name))));
  }
  guitest::click(form.modeGroup->button(1));
  form.fileNameEdit->setText(dir.filePath(QStringLiteral("big.bin.fsm")));
  const std::int64_t joinGap = longestGapDuringGo(boxes);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Complete!"));
  EXPECT_LT(joinGap, 100) << "join";
  RecordProperty("longest_gap_ms_split", static_cast<int>(splitGap));
  RecordProperty("longest_gap_ms_join", static_cast<int>(joinGap));
  std::printf("longest gap between 10 ms ticks: split %lld ms, join %lld ms\n",
              static_cast<long long>(splitGap), static_cast<long long>(joinGap));
}

}  // namespace
