#pragma once

#include <cstdint>
#include <string>

namespace splitset {

// What splitting and joining need from whoever runs them: the window, the command
// line or a test. Every call happens on the caller's thread, inside SplitFile or
// JoinFile.
class Host {
 public:
  virtual ~Host() = default;

  // Shows an error message and returns once the user has seen it.
  virtual void errorMessage(const std::string& text) = 0;
  // The same for a message about one file: path as the operation used it, and cause,
  // what lies behind the message (the text of the error that was caught, which names
  // the file and the system's reason, or a short reason of its own), or "" when the
  // message says it all. A host that shows the message alone need not override it.
  virtual void fileErrorMessage(const std::string& text, const std::string& /*path*/,
                                const std::string& /*cause*/) {
    errorMessage(text);
  }
  // Shows an information message and returns once the user has seen it.
  virtual void infoMessage(const std::string& text) = 0;

  // The progress position, 0 to 100. The operations only ever set values in range.
  virtual int progress() const = 0;
  virtual void setProgress(int position) = 0;
  // Redraws the progress display now, not later.
  virtual void repaintProgress() = 0;

  // Empties the file name the user typed (after a success).
  virtual void clearFileName() = 0;

  // The bytes written so far out of the operation's whole, told after each piece
  // (a segment's first bytes, each step of a copy). done never decreases within one
  // operation; it may pass total when a file grew meanwhile. Hosts that draw no byte
  // count ignore it.
  virtual void bytesDone(std::int64_t /*done*/, std::int64_t /*total*/) {}

  // Whether the host shows how far an operation has come. An operation may skip work
  // that serves only that display (the sizes of every segment of a set it verifies)
  // when it does not; the progress it tells is then not a share of the whole.
  virtual bool showsProgress() const { return true; }

  // Asked at each safe point of an operation (before each segment and each step of
  // a copy): true ends the operation there as a failure that raises Interrupted,
  // after the operation has undone what it must.
  virtual bool stopRequested() const { return false; }
};

}  // namespace splitset
