#pragma once

#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "injected_calls.h"

// Holds the thread that makes the first copy, or the first flush to the disk, right
// after it until released (or 20 s have passed, so that a failing test cannot hang).
class HeldCopy {
 public:
  enum class After { FirstCopy, FirstSync };

  explicit HeldCopy(After after = After::FirstCopy) {
    if (after == After::FirstCopy) {
      // A join copies inside the kernel where files may share blocks: told so.
      m_faults->fileSystemType = fault_injection::kBlockSharingType;
      m_faults->afterCopy = [this](int, int, ssize_t) { hold(); };
    } else {
      m_faults->afterSync = [this] { hold(); };
    }
  }
  HeldCopy(const HeldCopy&) = delete;
  HeldCopy& operator=(const HeldCopy&) = delete;
  // Releases the worker and waits until it has left the hold. Keep the object until
  // the operation has ended: the wrappers read the armed faults on the worker.
  ~HeldCopy() {
    release();
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return !m_holding; });
  }

  // Waits, with the event loop running, until the worker is held.
  bool waitUntilHeld() {
    return QTest::qWaitFor(
        [this] {
          const std::lock_guard<std::mutex> lock(m_mutex);
          return m_reached;
        },
        10'000);
  }

  void release() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  void hold() {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_reached) return;
    m_reached = true;
    m_holding = true;
    m_changed.notify_all();
    m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_released; });
    m_holding = false;
    m_changed.notify_all();
  }

  fault_injection::ArmedFaults m_faults;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_reached = false;
  bool m_released = false;
  bool m_holding = false;
};
