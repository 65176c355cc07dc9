#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "splitset/progress.h"
#include "splitset/sha256.h"

namespace splitset {

// The digest of a piece of a file, and how many bytes it covers.
struct RangeDigest {
  Digest digest{};
  std::int64_t length = 0;
};

inline constexpr std::int64_t kToTheEnd = std::numeric_limits<std::int64_t>::max();


// Hashes pieces of files on worker threads, so that reading them for the digest
// overlaps the caller's own work on the same bytes (copying them) and the hashing
// of other pieces: pages the copy has brought into the page cache are read from
// there, not again from the disk. Results come back in the order the jobs were
// given. The calling thread counts as one of the hashers: while it would otherwise
// wait for a result, it runs queued jobs itself, so a pool never has more threads
// busy than it has hashers. Each hasher holds one bounded buffer.
class HashPool {
 public:
  // A job's ticket: what the caller gave it to know the job again, and what came of
  // it. collect() hands tickets back in the order they were given.
  struct Ticket {
    std::int64_t tag = 0;     // the caller's own: which piece this is (a segment number)
    std::int64_t length = 0;  // the caller's own: how many bytes it expects the piece to hold
    std::shared_ptr<platform::File> file;  // the file hashed, kept open until collected
    RangeDigest result;                    // valid when there is no error
    std::exception_ptr error;  // what the job raised, or what the caller gave submitFailed

    // A ticket with the caller's own fields set.
    static Ticket of(std::int64_t tag, std::int64_t length = 0) {
      Ticket ticket;
      ticket.tag = tag;
      ticket.length = length;
      return ticket;
    }
  };

  // Starts min(hardware threads, 4) - 1 workers, at least one. With a counter, the
  // calling thread stops at its safe points (ByteCounter::stopPoint) while it hashes
  // or waits here, so that a stop is seen within a fraction of a second even while a
  // huge segment is hashed; the workers never ask the host.
  explicit HashPool(const ByteCounter* counter = nullptr);
  // Abandons unfinished jobs and waits for the workers to stop.
  ~HashPool();
  HashPool(const HashPool&) = delete;
  HashPool& operator=(const HashPool&) = delete;

  // Queues the hashing of length bytes of file from offset (kToTheEnd: to its end;
  // less only when the file ends there) under ticket, whose file and result are set
  // here. The job reads with pread in bounded pieces and leaves the file's position
  // alone; a read error becomes the ticket's error. The pool keeps file open until
  // the ticket is collected, and the caller may go on using it meanwhile. With
  // `here`, the job runs on the calling thread at once instead: for a small piece,
  // handing it to a worker costs more than hashing it (see hashHere). Such a job
  // stops at the caller's safe points between its pieces (see the constructor), so
  // a piece of one read asks nothing, and a stop raises Interrupted here.
  void submit(Ticket ticket, std::shared_ptr<platform::File> file, std::int64_t offset,
              std::int64_t length, bool here = false);

  // Takes ticket, whose result the caller worked out itself, as the next to collect.
  void submitDone(Ticket ticket);

  // Takes ticket, with the error that the caller met before any hashing, as the next
  // to collect: it keeps its place in the order.
  void submitFailed(Ticket ticket, std::exception_ptr error);

  // Pieces of up to this many bytes are best hashed on the calling thread: with many
  // small segments, the hand-over to a worker and back costs more than the hashing.
  static constexpr std::int64_t kHashHereSize = 64 * 1024;
  static bool hashHere(std::int64_t size) { return size <= kHashHereSize; }

  // How many tickets are given and not yet collected.
  std::size_t pending() const;

  // Whether the caller should collect before it queues more: more jobs are
  // uncollected than the workers and the calling thread can hash at once. Until the
  // oldest is finished or no job is left queued, the calling thread runs queued jobs
  // itself instead of saying so. Raises Interrupted at a stop (see the constructor).
  bool mustCollect();

  // The oldest uncollected ticket, with its result or error. While its job is not
  // finished, queued jobs are run on the calling thread rather than waited beside.
  // Raises Interrupted at a stop (see the constructor), also for a job that a stop cut
  // short: such a job's partial result is never handed out. There must be a ticket to
  // collect (pending() > 0); collecting from an empty pool is a programming error and
  // raises std::logic_error.
  Ticket collect();

 private:
  struct Job {
    Ticket ticket;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool done = false;
    bool stopped = false;  // cut short by a stop on the calling thread
  };

  void work();
  // Runs job on the calling thread, in buffer (allocated on first use), and marks
  // it done; an error is kept in the ticket. It ends early when stop says so.
  void run(Job& job, std::unique_ptr<char[]>& buffer, const std::function<bool()>& stop);
  // Takes the oldest queued job, or nothing; m_mutex must be held.
  std::shared_ptr<Job> takeQueued();
  // Runs the oldest queued job on the calling thread; false when none is queued.
  // At a stop the job is marked stopped and Interrupted raised.
  bool runQueuedHere();
  // Runs job on the calling thread, asking the counter (when there is one) between
  // its pieces, and before the first with askFirst; at a stop the job is marked
  // stopped and Interrupted raised.
  void runHere(Job& job, bool askFirst);
  void addFinished(std::shared_ptr<Job> job);

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;   // a job was queued, or the pool stops
  std::condition_variable m_done;   // a job finished
  std::deque<std::shared_ptr<Job>> m_queued;     // not started yet
  std::deque<std::shared_ptr<Job>> m_collecting; // every uncollected job, in order
  bool m_stopping = false;
  std::atomic<bool> m_cancel = false;  // read by running jobs without the mutex
  const ByteCounter* m_counter;            // the calling thread's safe points, or none
  std::unique_ptr<char[]> m_callerBuffer;  // for the jobs the calling thread runs
  std::vector<std::thread> m_threads;
};

}  // namespace splitset
