#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "splitset/hash_pool.h"
#include "splitset/progress.h"
#include "splitset/sha256.h"

namespace splitset {

// Hashes, on a thread of its own, the bytes that the calling thread copies through
// memory, while it copies the next ones: the caller reads into one of a fixed set of
// buffers, hands it over (hash), writes it out from that same buffer, and goes on
// with another buffer while this one is hashed. A buffer is filled again only once
// it is hashed, so what is hashed is exactly what was written from it, whatever
// happens to the file it came from, and the memory held stays the same however many
// bytes pass.
//
// The bytes are hashed in pieces (a segment each): the caller ends a piece with
// endPiece, and the pieces' digests come back from collect in the order they were
// ended. Pieces are independent of each other, so both threads can hash at once,
// each a piece of its own: a piece can be hashed on the calling thread instead
// (hashHere), and it keeps its place in the order. hashesHere says which pieces are
// best hashed there: small ones, whose hand-over costs more than their hashing, and
// those that come while the hasher has enough handed over to stay busy until the
// caller is done with them. So the caller takes a share of the hashing that fits
// how fast each thread goes, and neither waits for the other.
//
// Only the calling thread uses the object. With a counter, the calling thread stops
// at its safe points (ByteCounter::stopPoint) whenever it waits here.
class BufferHasher {
 public:
  // The size of each buffer, and how many there are: enough that the copy never
  // waits for the hasher while the caller keeps what it hands over to about two
  // pieces (see hashesHere), few enough to stay small.
  static constexpr std::size_t kBufferSize = std::size_t{512} << 10;
  static constexpr std::size_t kBuffers = 16;

  // A piece's digest, with the caller's tag for it and the bytes it covers.
  struct Piece {
    std::int64_t tag = 0;
    std::int64_t length = 0;
    Digest digest{};
  };

  explicit BufferHasher(const ByteCounter* counter = nullptr);
  // Abandons what is not hashed yet and waits for the hasher to stop.
  ~BufferHasher();
  BufferHasher(const BufferHasher&) = delete;
  BufferHasher& operator=(const BufferHasher&) = delete;

  // The buffer of kBufferSize bytes to fill next; waits while every buffer is still
  // being hashed. The same buffer until it is handed over.
  char* buffer();

  // Hands over the first count bytes of the buffer that buffer() gave, as the next
  // bytes of the current piece. The caller may go on reading them (to write them
  // out) but must not change them; its next buffer() gives another buffer.
  void hash(std::size_t count);

  // Hashes count bytes at data, anywhere, on the calling thread as the next bytes
  // of the current piece. Only for a piece none of whose bytes were handed over:
  // mixing the two in one piece raises std::logic_error.
  void hashHere(const void* data, std::size_t count);

  // Ends the current piece, whose digest collect gives under tag; the next bytes
  // begin a new piece.
  void endPiece(std::int64_t tag);

  // Whether the caller does better to hash its next piece, of about size bytes,
  // itself (hashHere) than to hand it over: when it is small, or when what is handed
  // over and not hashed yet keeps the hasher busy for at least as long as the caller
  // takes to read, hash and write the piece itself (twice its size, as far as the
  // buffers allow). The caller then hashes while the hasher catches up; otherwise
  // it hands over, and the hasher gets ahead again.
  bool hashesHere(std::int64_t size) const;

  // How many pieces are ended and not collected yet.
  std::size_t pending() const;
  // Whether the oldest uncollected piece is hashed already (collect would not wait).
  bool ready() const;
  // The oldest uncollected piece, waited for. Raises Interrupted at a stop (see the
  // class), and what hashing raised (platform::Error, from the library) once it
  // failed; collecting when nothing is pending raises std::logic_error.
  Piece collect();

 private:
  // What the hasher is given, in order: bytes of a buffer, or the end of a piece
  // (with its digest when the calling thread worked it out).
  struct Item {
    int buffer = -1;  // -1 for the end of a piece
    std::size_t count = 0;
    Piece end;
    bool endDone = false;
  };

  void work();
  void push(Item item);
  // Waits, stopping at safe points, until ready() holds.
  template <class Predicate>
  void waitFor(std::unique_lock<std::mutex>& lock, Predicate ready);

  const ByteCounter* m_counter;
  std::array<std::unique_ptr<char[]>, kBuffers> m_buffers;

  // The calling thread's own state.
  int m_next = -1;              // the buffer buffer() gave, taken from m_free
  std::int64_t m_length = 0;    // bytes in the current piece so far
  bool m_handedOver = false;    // some of the current piece went to the hasher
  std::optional<Sha256> m_here; // the current piece, when hashed here

  mutable std::mutex m_mutex;
  std::condition_variable m_wake;  // an item was given, or the hasher is to stop
  std::condition_variable m_done;  // a buffer was hashed, or a piece finished
  // The buffers neither given to the hasher nor taken by buffer(), the one hashed
  // last on top: the next buffer filled is the one most likely still in a cache, and
  // buffers that a run never needs are never touched.
  std::vector<int> m_free;
  std::int64_t m_queued = 0;             // bytes given to the hasher and not hashed yet
  std::deque<Item> m_items;              // given and not taken by the hasher
  std::deque<Piece> m_finished;          // hashed and not collected, in order
  std::size_t m_ended = 0;               // pieces ended and not collected
  int m_working = 0;                     // the hasher holds an item taken from m_items
  std::exception_ptr m_error;            // what hashing raised; collect raises it
  bool m_stopping = false;
  std::thread m_thread;  // last: started once everything above is ready
};

}  // namespace splitset
