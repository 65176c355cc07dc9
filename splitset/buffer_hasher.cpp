/*
 * Passes filled buffers and piece ends through one queue to a single hashing thread, and brings
 * buffers and digests back. A buffer's index goes from m_free to m_next, into an item on m_items,
 * and back to m_free once work has hashed it. Piece ends travel in the same queue and come out on
 * m_finished, which keeps the digests in order. m_mutex guards what both threads touch, while
 * m_next, m_length, m_handedOver and m_here belong to the calling thread and need no lock.
 */
#include "splitset/buffer_hasher.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace splitset {

BufferHasher::BufferHasher(const ByteCounter* counter) : m_counter(counter) {
  for (auto& buffer : m_buffers) buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
  m_free.reserve(kBuffers);
  // Pushed from the highest index down, so that buffer 0 is on top and taken first.
  for (std::size_t b = kBuffers; b > 0; --b) m_free.push_back(static_cast<int>(b - 1));
  m_thread = std::thread([this] { work(); });
}

BufferHasher::~BufferHasher() {
  {
    const std::lock_guard lock(m_mutex);
    m_stopping = true;
  }
  m_wake.notify_one();
  // The hasher finishes the item it holds, then sees m_stopping before it looks at the queue, so
  // what is still queued is dropped.
  m_thread.join();
}

// Called with lock held and returns with it held. The lock is let go around stopPoint, which may
// raise, so that the hasher can go on meanwhile.
template <class Predicate>
void BufferHasher::waitFor(std::unique_lock<std::mutex>& lock, Predicate ready) {
  if (m_counter == nullptr) {
    m_done.wait(lock, ready);
    return;
  }
  // A pause between the caller's safe points while it waits.
  constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);
  while (!m_done.wait_for(lock, kStopCheckInterval, ready)) {
    lock.unlock();
    m_counter->stopPoint();
    lock.lock();
  }
}

char* BufferHasher::buffer() {
  if (m_next < 0) {
    std::unique_lock lock(m_mutex);
    // This wait needs no look at m_error: work gives buffers back even after hashing failed.
    if (m_free.empty()) waitFor(lock, [this] { return !m_free.empty(); });
    m_next = m_free.back();
    m_free.pop_back();
  }
  return m_buffers[static_cast<std::size_t>(m_next)].get();
}

void BufferHasher::hash(std::size_t count) {
  if (m_here) throw std::logic_error("BufferHasher: a piece hashed here cannot be handed over");
  // The buffer stays taken in m_next, so the next buffer() gives the same one.
  if (count == 0) return;
  if (m_next < 0) throw std::logic_error("BufferHasher::hash: no buffer was taken");
  m_handedOver = true;
  m_length += static_cast<std::int64_t>(count);
  Item item;
  item.buffer = std::exchange(m_next, -1);
  item.count = count;
  {
    const std::lock_guard lock(m_mutex);
    m_queued += static_cast<std::int64_t>(count);
    m_items.push_back(std::move(item));
  }
  m_wake.notify_one();
}

void BufferHasher::hashHere(const void* data, std::size_t count) {
  if (m_handedOver) throw std::logic_error("BufferHasher: a piece handed over cannot be hashed here");
  if (!m_here) m_here.emplace();
  m_here->update(data, count);
  m_length += static_cast<std::int64_t>(count);
}

void BufferHasher::endPiece(std::int64_t tag) {
  Item item;
  item.end.tag = tag;
  item.end.length = std::exchange(m_length, 0);
  if (!m_handedOver) {
    // Hashed here (an empty piece too): only its place in the order is left to keep.
    item.endDone = true;
    item.end.digest = m_here ? m_here->finish() : Sha256().finish();
  }
  m_here.reset();
  m_handedOver = false;
  std::unique_lock lock(m_mutex);
  ++m_ended;
  // Both tests are needed: an item the hasher has taken is no longer in m_items, yet a piece ahead
  // may still depend on it.
  if (item.endDone && m_items.empty() && m_working == 0) {
    // Nothing is ahead of it: finished at once, without waking the hasher.
    m_finished.push_back(item.end);
    return;
  }
  // push locks m_mutex itself. Only the calling thread adds items, so nothing can slip in between.
  lock.unlock();
  push(std::move(item));
}

void BufferHasher::push(Item item) {
  {
    const std::lock_guard lock(m_mutex);
    m_items.push_back(std::move(item));
  }
  m_wake.notify_one();
}

bool BufferHasher::hashesHere(std::int64_t size) const {
  // A piece small enough to hash here rather than hand over, as for the hash pool.
  if (HashPool::hashHere(size)) return true;
  constexpr auto kHalfTheBuffers = static_cast<std::int64_t>(kBuffers * kBufferSize / 2);
  // The buffers hold 8 MiB, half of them 4 MiB. A piece of 1 MiB is hashed here once 2 MiB are
  // queued, and one of 100 MiB once 4 MiB are.
  const std::int64_t enough = std::min(size, kHalfTheBuffers / 2) * 2;
  const std::lock_guard lock(m_mutex);
  return m_queued >= enough;
}

std::size_t BufferHasher::pending() const {
  const std::lock_guard lock(m_mutex);
  return m_ended;
}

bool BufferHasher::ready() const {
  const std::lock_guard lock(m_mutex);
  return !m_finished.empty();
}

BufferHasher::Piece BufferHasher::collect() {
  std::unique_lock lock(m_mutex);
  if (m_ended == 0) throw std::logic_error("BufferHasher::collect: nothing to collect");
  if (m_finished.empty()) waitFor(lock, [this] { return !m_finished.empty() || m_error; });
  // A failure comes before pieces already finished, and m_error is never cleared, so later calls
  // with pieces pending raise it again.
  if (m_error) std::rethrow_exception(m_error);
  Piece piece = m_finished.front();
  m_finished.pop_front();
  --m_ended;
  return piece;
}

void BufferHasher::work() {
  // The piece being hashed; its bytes all come here, in order.
  Sha256 sha;
  for (;;) {
    Item item;
    {
      std::unique_lock lock(m_mutex);
      m_wake.wait(lock, [this] { return m_stopping || !m_items.empty(); });
      if (m_stopping) return;
      item = std::move(m_items.front());
      m_items.pop_front();
      m_working = 1;
    }
    std::exception_ptr error;
    try {
      if (item.buffer >= 0) {
        // Read without the lock: the buffer is in neither m_free nor m_next, so nobody refills it
        // until it is given back below.
        sha.update(m_buffers[static_cast<std::size_t>(item.buffer)].get(), item.count);
      } else if (!item.endDone) {
        // The same sha takes the next piece, so it depends on finish leaving it ready for new
        // bytes.
        item.end.digest = sha.finish();
      }
    } catch (...) {
      error = std::current_exception();
    }
    {
      const std::lock_guard lock(m_mutex);
      m_working = 0;
      // After a failure every digest would be wrong: the buffers still come back,
      // and collect tells the failure.
      if (error && !m_error) m_error = error;
      if (item.buffer >= 0) {
        m_free.push_back(item.buffer);
        m_queued -= static_cast<std::int64_t>(item.count);
      } else {
        m_finished.push_back(item.end);
      }
    }
    m_done.notify_one();
  }
}

}  // namespace splitset
