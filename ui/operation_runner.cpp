#include "ui/operation_runner.h"

#include <stdexcept>
#include <utility>

#include "platform/stop_signals.h"
#include "splitset/progress.h"

namespace ui {

// The operation's side: turns what it tells into the bar's position (on the worker
// thread, so that a set of 100,000 segments sends no more than a hundred or so
// positions) and answers whether to stop.
class OperationRunner::WorkerHost final : public splitset::Host {
 public:
  explicit WorkerHost(OperationRunner& runner) : m_runner(runner) {}

  void bytesDone(std::int64_t done, std::int64_t total) override {
    show(splitset::bytePercent(done, total));
  }

  void segmentDone(std::int32_t /*number*/, std::int64_t /*size*/, std::int64_t done,
                   std::int64_t total) override {
    show(splitset::bytePercent(done, total));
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
  int m_position = 0;
};

OperationRunner::OperationRunner(QObject* parent) : QObject(parent) {
  connect(this, &OperationRunner::workReturned, this, &OperationRunner::collectWorker,
          Qt::QueuedConnection);
}

OperationRunner::~OperationRunner() { stopAndWait(); }

void OperationRunner::start(Work work) {
  if (running()) throw std::logic_error("An operation is already running");
  m_stopAsked = false;
  m_error = nullptr;
  emit progressChanged(0);
  m_worker = std::thread([this, work = std::move(work)] {
    WorkerHost host(*this);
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
