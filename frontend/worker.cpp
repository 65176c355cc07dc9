#include "frontend/worker.h"

#include <cstdint>
#include <stdexcept>
#include <utility>

#include "platform/stop_signals.h"
#include "splitset/progress.h"

namespace frontend {

// The operation's side: turns what it tells into the bar's position (on the worker
// thread, so that a set of 100,000 segments posts no more than a hundred or so
// positions) and answers whether to stop.
class Worker::WorkerHost final : public splitset::Host {
 public:
  WorkerHost(const Post& post, std::shared_ptr<Anchor> anchor, const std::atomic<bool>& stopAsked)
      : m_post(post), m_anchor(std::move(anchor)), m_stopAsked(stopAsked) {}

  void bytesDone(std::int64_t done, std::int64_t total) override {
    show(splitset::bytePercent(done, total));
  }

  void segmentDone(std::int32_t /*number*/, std::int64_t /*size*/, std::int64_t done,
                   std::int64_t total) override {
    show(splitset::bytePercent(done, total));
  }

  bool stopRequested() const override {
    return m_stopAsked || platform::stopSignal() != platform::StopSignal::None;
  }

 private:
  void show(int position) {
    if (position == m_position) return;
    m_position = position;
    m_post([anchor = m_anchor, position] {
      if (anchor->worker != nullptr && anchor->worker->m_progress) {
        anchor->worker->m_progress(position);
      }
    });
  }

  const Post& m_post;
  std::shared_ptr<Anchor> m_anchor;
  const std::atomic<bool>& m_stopAsked;
  int m_position = 0;
};

Worker::Worker(Post post, Progress progress, Finished finished)
    : m_post(std::move(post)),
      m_progress(std::move(progress)),
      m_finished(std::move(finished)),
      m_anchor(std::make_shared<Anchor>()) {
  m_anchor->worker = this;
}

Worker::~Worker() {
  m_anchor->worker = nullptr;
  if (!running()) return;
  m_stopAsked = true;
  m_thread.join();
}

void Worker::start(Work work) {
  if (running()) throw std::logic_error("An operation is already running");
  m_stopAsked = false;
  m_error = nullptr;
  if (m_progress) m_progress(0);
  m_thread = std::thread([this, work = std::move(work), anchor = m_anchor] {
    {
      WorkerHost host(m_post, anchor, m_stopAsked);
      try {
        work(host);
      } catch (...) {
        m_error = std::current_exception();
      }
    }
    m_post([anchor] {
      if (anchor->worker != nullptr) anchor->worker->collect();
    });
  });
}

void Worker::collect() {
  if (!running()) return;
  m_thread.join();  // it has posted its end: this does not wait
  std::exception_ptr error = std::exchange(m_error, nullptr);
  if (m_finished) m_finished(error);
}

}  // namespace frontend
