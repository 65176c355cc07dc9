#include "splitset/hash_pool.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "platform/file_access.h"

namespace splitset {

namespace {

// Large enough that each read is cheap against the hashing, small enough to stay
// in the CPU's caches between the read and the hash.
constexpr std::size_t kHashPieceSize = 256 * 1024;

// Stops early, with a useless result, once stop() says so (asked between pieces).
RangeDigest hashRangeWith(platform::File& file, std::int64_t offset, std::int64_t length,
                          char* buffer, const std::function<bool()>& stop) {
  Sha256 sha;
  RangeDigest result;
  while (result.length < length && !(stop && stop())) {
    const auto want = static_cast<std::size_t>(
        std::min<std::int64_t>(length - result.length, static_cast<std::int64_t>(kHashPieceSize)));
    const std::size_t got = platform::readAt(file, offset + result.length, buffer, want);
    sha.update(buffer, got);
    result.length += static_cast<std::int64_t>(got);
    if (got < want) break;  // the file ended
  }
  result.digest = sha.finish();
  return result;
}

}  // namespace

HashPool::HashPool(const ByteCounter* counter) : m_counter(counter) {
  const unsigned hardware = std::thread::hardware_concurrency();
  // The calling thread hashes too, so one worker fewer than the threads used.
  const unsigned count = std::max(1u, std::clamp(hardware, 1u, 4u) - 1);
  try {
    for (unsigned i = 0; i < count; ++i) m_threads.emplace_back([this] { work(); });
  } catch (...) {
    if (m_threads.empty()) throw;  // no thread at all; with one or more the pool works
  }
}

HashPool::~HashPool() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
    m_queued.clear();
  }
  m_cancel = true;
  m_wake.notify_all();
  for (std::thread& thread : m_threads) thread.join();
}

void HashPool::submit(Ticket ticket, std::shared_ptr<platform::File> file, std::int64_t offset,
                      std::int64_t length, bool here) {
  auto job = std::make_shared<Job>();
  job->ticket = std::move(ticket);
  job->ticket.file = std::move(file);
  job->offset = offset;
  job->length = length;
  if (here) {
    {
      const std::lock_guard lock(m_mutex);
      m_collecting.push_back(job);
    }
    runHere(*job, /*askFirst=*/false);
    return;
  }
  {
    const std::lock_guard lock(m_mutex);
    m_collecting.push_back(job);
    m_queued.push_back(std::move(job));
  }
  m_wake.notify_one();
}

void HashPool::addFinished(std::shared_ptr<Job> job) {
  job->done = true;
  const std::lock_guard lock(m_mutex);
  m_collecting.push_back(std::move(job));
}

void HashPool::submitDone(Ticket ticket) {
  auto job = std::make_shared<Job>();
  job->ticket = std::move(ticket);
  addFinished(std::move(job));
}

void HashPool::submitFailed(Ticket ticket, std::exception_ptr error) {
  auto job = std::make_shared<Job>();
  job->ticket = std::move(ticket);
  job->ticket.error = std::move(error);
  addFinished(std::move(job));
}

std::size_t HashPool::pending() const {
  const std::lock_guard lock(m_mutex);
  return m_collecting.size();
}

bool HashPool::mustCollect() {
  for (;;) {
    {
      const std::lock_guard lock(m_mutex);
      if (m_collecting.size() <= m_threads.size() + 1) return false;
      if (m_collecting.front()->done) return true;
    }
    if (!runQueuedHere()) return true;
  }
}

HashPool::Ticket HashPool::collect() {
  std::shared_ptr<Job> job;
  {
    const std::lock_guard lock(m_mutex);
    if (m_collecting.empty()) throw std::logic_error("HashPool::collect: nothing to collect");
    job = m_collecting.front();
  }
  // A pause between the caller's safe points while it waits.
  constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);
  for (;;) {
    {
      std::unique_lock lock(m_mutex);
      if (job->done) break;
      // Only the caller queues jobs, so none is queued while it waits here.
      if (m_queued.empty()) {
        if (m_counter == nullptr) {
          m_done.wait(lock, [&] { return job->done; });
          break;
        }
        if (m_done.wait_for(lock, kStopCheckInterval, [&] { return job->done; })) break;
      }
    }
    if (!runQueuedHere() && m_counter != nullptr) m_counter->stopPoint();
  }
  // Cut short by a stop: its digest covers part of the piece and means nothing.
  if (job->stopped) m_counter->interrupt();
  {
    const std::lock_guard lock(m_mutex);
    m_collecting.pop_front();
  }
  return std::move(job->ticket);
}

std::shared_ptr<HashPool::Job> HashPool::takeQueued() {
  if (m_queued.empty()) return nullptr;
  std::shared_ptr<Job> job = std::move(m_queued.front());
  m_queued.pop_front();
  return job;
}

bool HashPool::runQueuedHere() {
  std::shared_ptr<Job> job;
  {
    const std::lock_guard lock(m_mutex);
    job = takeQueued();
  }
  if (!job) return false;
  runHere(*job, /*askFirst=*/true);
  return true;
}

void HashPool::runHere(Job& job, bool askFirst) {
  if (m_counter == nullptr) {
    run(job, m_callerBuffer, {});
    return;
  }
  bool stopped = false;
  bool first = true;
  run(job, m_callerBuffer, [&] {
    if (std::exchange(first, false) && !askFirst) return false;
    return stopped = m_counter->stopRequested();
  });
  if (stopped) {
    job.stopped = true;  // only this thread collects, so no other sees it meanwhile
    m_counter->interrupt();
  }
}

void HashPool::run(Job& job, std::unique_ptr<char[]>& buffer, const std::function<bool()>& stop) {
  try {
    if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kHashPieceSize);
    job.ticket.result = hashRangeWith(*job.ticket.file, job.offset, job.length, buffer.get(), stop);
  } catch (...) {
    job.ticket.error = std::current_exception();
  }
  {
    const std::lock_guard lock(m_mutex);
    job.done = true;
  }
  m_done.notify_all();
}

void HashPool::work() {
  std::unique_ptr<char[]> buffer;
  for (;;) {
    std::shared_ptr<Job> job;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_queued.empty(); });
      if (m_stopping) return;
      job = takeQueued();
    }
    run(*job, buffer, [this] { return m_cancel.load(std::memory_order_relaxed); });
  }
}

}  // namespace splitset
