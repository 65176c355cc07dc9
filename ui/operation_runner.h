#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <thread>

#include "splitset/host.h"

namespace ui {

// Runs one file operation at a time on a worker thread, so that the window's event
// thread never waits on file work. The operation watches the runner as its
// splitset::Host; the bar's position and the end come back to the event thread as
// queued signals, and the worker never touches a widget. The bar shows the share of
// bytes written (a split, a join) or checked (a verify), full only with the last byte.
class OperationRunner : public QObject {
  Q_OBJECT

 public:
  // Runs on the worker thread; raises what the operation raised.
  using Work = std::function<void(splitset::Host& host)>;

  explicit OperationRunner(QObject* parent = nullptr);
  // Stops a running operation at its next safe point and waits for its end.
  ~OperationRunner() override;
  OperationRunner(const OperationRunner&) = delete;
  OperationRunner& operator=(const OperationRunner&) = delete;

  // Starts work, the bar at 0. Only while nothing runs (else std::logic_error).
  void start(Work work);
  // From start until just before finished is emitted.
  bool running() const { return m_worker.joinable(); }
  // Asks the running operation to stop at its next safe point. It still ends with
  // finished, which tells whether it stopped or had got past its last safe point.
  void requestStop() { m_stopAsked = true; }
  bool stopAsked() const { return m_stopAsked; }

 signals:
  // The bar's new position in percent; emitted on changes only.
  void progressChanged(int position);
  // The operation has ended: error is what it raised, or null when it completed.
  // The runner can start the next one from here on.
  void finished(std::exception_ptr error);

  // From the worker to the event thread: the work has returned.
  void workReturned();

 private:
  class WorkerHost;
  void collectWorker();
  void stopAndWait();

  std::thread m_worker;
  std::atomic<bool> m_stopAsked{false};
  std::exception_ptr m_error;  // written by the worker before workReturned
};

}  // namespace ui
