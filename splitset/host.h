#pragma once

#include <cstdint>

namespace splitset {

// Whoever runs a split, a join or a verify (the window, the command line, a test)
// watches it through a Host and may ask it to stop. The operations show nothing
// themselves: they return what they made or raise platform::Error, and the front
// end says so in its own words. Every call comes on the thread that runs the
// operation; a host that draws on another thread passes the figures on.
class Host {
 public:
  virtual ~Host() = default;

  // The bytes written (a split, a join) or checked (a verify) so far out of the
  // operation's whole, told after each piece (a segment's first bytes, each step of
  // a copy). done never decreases within one operation; it may pass total when a
  // file grew meanwhile.
  virtual void bytesDone(std::int64_t /*done*/, std::int64_t /*total*/) {}

  // Segment file `number` is complete (written, appended or checked): size bytes of
  // it; done and total as bytesDone last told them. Segments are told in the order
  // of their numbers.
  virtual void segmentDone(std::int32_t /*number*/, std::int64_t /*size*/, std::int64_t /*done*/,
                           std::int64_t /*total*/) {}

  // Whether the host shows how far an operation has come. An operation may skip work
  // that serves only that display (the sizes of every segment of a set it verifies)
  // when it does not; the total it tells is then 0.
  virtual bool showsProgress() const { return true; }

  // Asked at each safe point of an operation (before each segment and each step of
  // a copy): true ends the operation there by raising Interrupted, after it has
  // undone what it must.
  virtual bool stopRequested() const { return false; }
};

}  // namespace splitset
