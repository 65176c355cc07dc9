#include "splitset/progress.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "platform/file.h"
#include "splitset/host.h"

namespace splitset {

namespace {

// Large enough that the steps cost nothing next to the copy, small enough that a
// stop is seen within a fraction of a second on a slow disk.
constexpr std::int64_t kCopyStep = 8 * 1024 * 1024;

}  // namespace

int bytePercent(std::int64_t done, std::int64_t whole) {
  if (whole <= 0) return 100;
  done = std::clamp<std::int64_t>(done, 0, whole);
  if (done <= std::numeric_limits<std::int64_t>::max() / 100) {
    return static_cast<int>(done * 100 / whole);
  }
  // Past 92 PB done * 100 needs more than 64 bits: an estimate, then the largest
  // percent p with p * whole <= done * 100, compared exactly in 32-bit halves.
  const auto product = [](std::uint64_t factor, std::uint64_t value) {
    const std::uint64_t high = factor * (value >> 32);  // factor <= 100: no overflow
    const std::uint64_t low = factor * (value & 0xFFFFFFFFu);
    return std::pair<std::uint64_t, std::uint64_t>{high + (low >> 32), low & 0xFFFFFFFFu};
  };
  const auto whole64 = static_cast<std::uint64_t>(whole);
  const std::pair<std::uint64_t, std::uint64_t> limit = product(100, static_cast<std::uint64_t>(done));
  std::uint64_t percent = std::min<std::uint64_t>(
      100, static_cast<std::uint64_t>(done) / (whole64 / 100) + 1);
  while (percent > 0 && product(percent, whole64) > limit) --percent;
  return static_cast<int>(percent);
}

namespace {

const char* operationOf(Operation operation) {
  switch (operation) {
    case Operation::Split:
      return "split file";
    case Operation::Join:
      return "join the set of";
    case Operation::Verify:
      break;
  }
  return "verify the set of";
}

}  // namespace

Interrupted::Interrupted(Operation operation, std::string path, std::string fullPath)
    : platform::Error(operationOf(operation), std::move(path), std::move(fullPath),
                      platform::ErrorKind::Interrupted, "Stopped on request"),
      m_operation(operation) {}

Interrupted Interrupted::withEarlierSet(EarlierSet earlier) const {
  Interrupted stopped = *this;
  stopped.m_earlierSet = earlier;
  return stopped;
}

ByteCounter::ByteCounter(Host& host, std::int64_t total, Interrupted stopped)
    : m_host(host), m_total(total), m_stopped(std::move(stopped)) {}

void ByteCounter::add(std::int64_t bytes) {
  m_done += bytes;
  m_host.bytesDone(m_done, m_total);
}

bool ByteCounter::stopRequested() const { return m_host.stopRequested(); }

void ByteCounter::interrupt() const { throw m_stopped; }

void ByteCounter::stopPoint() const {
  if (stopRequested()) interrupt();
}

std::int64_t copyInSteps(platform::File& to, platform::File& from, std::int64_t count,
                         ByteCounter& counter) {
  std::int64_t copied = 0;
  while (copied < count) {
    // The caller's own safe point comes before the first step.
    if (copied > 0) counter.stopPoint();
    const std::int64_t step = std::min(count - copied, kCopyStep);
    const std::int64_t got = to.copyFrom(from, step);
    copied += got;
    counter.add(got);
    if (got < step) break;
  }
  return copied;
}

}  // namespace splitset
