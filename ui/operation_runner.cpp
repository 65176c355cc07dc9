#include "ui/operation_runner.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

#include "platform/stop_signals.h"
#include "splitset/progress.h"

namespace ui {

int advancedProgress(int current, std::int64_t part, std::int64_t whole) {
  constexpr std::int64_t kLargest = std::numeric_limits<std::int64_t>::max();
  std::int64_t share = 100;
  if (whole > 0) {
    part = std::clamp<std::int64_t>(part, 0, whole);  // a file that grew meanwhile
    share = part <= kLargest / 100 ? part * 100 / whole : part / (whole / 100);
  }
  const std::int64_t position = std::int64_t{current} + std::min<std::int64_t>(share, 100) + 1;
  return static_cast<int>(std::clamp<std::int64_t>(position, 0, 100));
}

// The operation's side: turns what it tells into the bar's position (on the worker
// thread, so that a set of 100,000 segments sends no more than a hundred or so
// positions) and answers whether to stop.
class OperationRunner::WorkerHost final : public splitset::Host {
 public:
  WorkerHost(OperationRunner& runner, ProgressRule rule) : m_runner(runner), m_rule(rule) {}

  void bytesDone(std::int64_t done, std::int64_t total) override {
    if (m_rule == ProgressRule::ByteShare) show(splitset::bytePercent(done, total));
  }

  void segmentDone(std::int32_t /*number*/, std::int64_t size, std::int64_t done,
                   std::int64_t total) override {
    show(m_rule == ProgressRule::SegmentShares ? advancedProgress(m_position, size, total)
                                               : splitset::bytePercent(done, total));
  }

  bool stopRequested() const override {
    return m_runner.m_stopAsked || platform::stopSignal() != platform::StopSignal::None;
  }

 private:
  void show(int position) {
    if (position == m_position) return;
    m_position = position;
    emit m_runner.progressChanged(position);
  }

  OperationRunner& m_runner;
  ProgressRule m_rule;
  int m_position = 0;
};

OperationRunner::OperationRunner(QObject* parent) : QObject(parent) {
  connect(this, &OperationRunner::workReturned, this, &OperationRunner::collectWorker,
          Qt::QueuedConnection);
}

OperationRunner::~OperationRunner() { stopAndWait(); }

void OperationRunner::start(Work work, ProgressRule rule) {
  if (running()) throw std::logic_error("An operation is already running");
  m_stopAsked = false;
  m_error = nullptr;
  emit progressChanged(0);
  m_worker = std::thread([this, work = std::move(work), rule] {
    WorkerHost host(*this, rule);
    try {
      work(host);
    } catch (...) {
      m_error = std::current_exception();
    }
    emit workReturned();
  });
}

void OperationRunner::collectWorker() {
  if (!running()) return;
  m_worker.join();  // it has returned: this does not wait
  emit finished(std::exchange(m_error, nullptr));
}

void OperationRunner::stopAndWait() {
  if (!running()) return;
  m_stopAsked = true;
  m_worker.join();
}

}  // namespace ui
