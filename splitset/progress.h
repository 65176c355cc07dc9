#pragma once

#include <cstdint>
#include <string>

#include "platform/error.h"

namespace platform {
class File;
}

namespace splitset {

class Host;

// The operations a host can stop.
enum class Operation { Split, Join, Verify };

// Raised at a safe point when the host asked to stop (Host::stopRequested): which
// operation stopped, on which file (a split's source, the main file of a join or a
// verify). What it leaves follows from the operation: a split removes the segments
// it wrote, a join writes nothing, a verify changes nothing; a split that had begun
// to replace an earlier set of that name also removed that set, or what of it could
// be removed (earlierSet()). Its kind() is ErrorKind::Interrupted.
class Interrupted : public platform::Error {
 public:
  // What became of the earlier set a split was replacing.
  enum class EarlierSet { Untouched, Removed, PartlyLeft };

  Interrupted(Operation operation, std::string path, std::string fullPath);

  Operation operation() const { return m_operation; }
  EarlierSet earlierSet() const { return m_earlierSet; }
  // The same stop, after a split that had begun to replace an earlier set.
  Interrupted withEarlierSet(EarlierSet earlier) const;

 private:
  Operation m_operation;
  EarlierSet m_earlierSet = EarlierSet::Untouched;
};

// The share of `done` bytes in `whole` in whole percent, rounded down, so 100 only
// once everything is done; kept within 0..100. An empty whole counts as done.
int bytePercent(std::int64_t done, std::int64_t whole);

// The bytes an operation has written so far, told to its host, and the safe points
// at which the host may stop it.
class ByteCounter {
 public:
  // stopped: the Interrupted raised when the host asks to stop.
  ByteCounter(Host& host, std::int64_t total, Interrupted stopped);

  // Adds bytes and tells the host the new count.
  void add(std::int64_t bytes);
  std::int64_t done() const { return m_done; }
  std::int64_t total() const { return m_total; }
  void setTotal(std::int64_t total) { m_total = total; }

  // Whether the host asks to stop.
  bool stopRequested() const;
  // Raises the Interrupted of this operation.
  [[noreturn]] void interrupt() const;
  // A safe point: raises Interrupted when the host asks to stop.
  void stopPoint() const;

 private:
  Host& m_host;
  std::int64_t m_total;
  std::int64_t m_done = 0;
  Interrupted m_stopped;
};

// Copies up to count bytes from `from` to `to` (File::copyFrom) in steps of a few
// megabytes, with a safe point between steps (the caller has one before the first)
// and the bytes told after each, so that a segment of any size can be stopped within
// a fraction of a second. Returns the
// number copied, less than count only when `from` ended.
std::int64_t copyInSteps(platform::File& to, platform::File& from, std::int64_t count,
                         ByteCounter& counter);

}  // namespace splitset
