#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "splitset/sha256.h"

namespace splitset {

// The digest of a piece of a file, and how many bytes it covers.
struct RangeDigest {
  Digest digest{};
  std::int64_t length = 0;
};

inline constexpr std::int64_t kToTheEnd = std::numeric_limits<std::int64_t>::max();

// Hashes length bytes of file from offset (kToTheEnd: to its end) on the calling
// thread, reading with pread in bounded pieces, so the file's position is left
// alone. The result covers less than length only when the file ended. Raises
// platform::Error on a read error.
RangeDigest hashRange(platform::File& file, std::int64_t offset, std::int64_t length);

// Hashes pieces of files on worker threads, so that reading them for the digest
// overlaps the caller's own work on the same bytes (copying them) and the hashing
// of other pieces: pages the copy has brought into the page cache are read from
// there, not again from the disk. Results come back in the order the jobs were
// given. Each worker holds one bounded buffer.
class HashPool {
 public:
  // Starts min(hardware threads, 4) workers, at least one.
  HashPool();
  // Abandons unfinished jobs and waits for the workers to stop.
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // How many jobs may run at once; a caller that keeps more than this many
  // uncollected gains nothing.
  std::size_t workers() const { return m_threads.size(); }

  // Queues hashRange(*file, offset, length). The pool keeps file open until the job
  // has run; the caller may go on using it meanwhile, except to move its position
  // in ways the job would notice (the job does not use the position at all).
  void submit(std::shared_ptr<platform::File> file, std::int64_t offset, std::int64_t length);

  // Jobs submitted and not yet collected.
  std::size_t pending() const;

  // Waits for the oldest uncollected job and returns its result, or raises the
  // error it raised.
  RangeDigest collect();

 private:
  struct Job {
    std::shared_ptr<platform::File> file;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    RangeDigest result;
    std::exception_ptr error;
    bool done = false;
  };

  void work();

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;   // a job was queued, or the pool stops
  std::condition_variable m_done;   // a job finished
  std::deque<std::shared_ptr<Job>> m_queued;     // not started yet
  std::deque<std::shared_ptr<Job>> m_collecting; // every uncollected job, in order
  bool m_stopping = false;
  std::atomic<bool> m_cancel = false;  // read by running jobs without the mutex
  std::vector<std::thread> m_threads;
};

}  // namespace splitset
