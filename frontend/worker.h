#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "splitset/host.h"

namespace frontend {

// Runs one file operation at a time on a thread of its own, so that a window's
// event thread never waits on file work. The operation watches the worker as its
// splitset::Host; its progress and its end come back to the event thread through
// the one way the window gives to post a call there (a queued call in Qt, a posted
// message in a Win32 window). The bar's position is the share of bytes written (a
// split, a join) or checked (a verify), in percent, full only with the last byte;
// only changes are told.
//
// Threads. Everything public is for the event thread only: construction,
// destruction, start, running, requestStop, stopAsked, and the two callbacks, which
// run there. The worker thread runs the Work and touches only the Work, its own
// Host, the stop request (atomic) and the error it stores before it posts its end;
// it reaches the event thread only through post. post must be callable from any
// thread. A call posted after the worker has been destroyed does nothing.
class Worker {
 public:
  // Runs on the worker thread; raises what the operation raised.
  using Work = std::function<void(splitset::Host& host)>;
  // Queues call to run later on the event thread; callable from any thread.
  using Post = std::function<void(std::function<void()> call)>;
  // The bar's new position, 0 to 100.
  using Progress = std::function<void(int position)>;
  // The operation has ended: error is what it raised, or null when it completed.
  // The worker can start the next operation from here on.
  using Finished = std::function<void(std::exception_ptr error)>;

  Worker(Post post, Progress progress, Finished finished);
  // Stops a running operation at its next safe point and waits for its end; its
  // outcome is not told.
  ~Worker();
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;

  // Starts work, the bar at 0 (told at once). Only while nothing runs (else
  // std::logic_error).
  void start(Work work);
  // From start until just before Finished is called.
  bool running() const { return m_thread.joinable(); }
  // Asks the running operation to stop at its next safe point. It still ends with
  // Finished, whose error tells whether it stopped or had got past its last safe
  // point.
  void requestStop() { m_stopAsked = true; }
  bool stopAsked() const { return m_stopAsked; }

 private:
  class WorkerHost;
  // What a posted call finds: the worker while it lives, null afterwards. Only the
  // event thread reads or writes it.
  struct Anchor {
    Worker* worker = nullptr;
  };
  void collect();

  Post m_post;
  Progress m_progress;
  Finished m_finished;
  std::shared_ptr<Anchor> m_anchor;
  std::thread m_thread;
  std::atomic<bool> m_stopAsked{false};
  std::exception_ptr m_error;  // written by the worker thread before it posts its end
};

}  // namespace frontend
