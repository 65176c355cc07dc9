/*
 * Tests platform::StopSignals, which takes over the chosen signals while it lives, keeps the first
 * that arrives and can report it to one callback on another thread. The tests raise real signals
 * in their own process and ask sigaction what is installed. Signal actions and the recorded signal
 * belong to the whole process, so one object must be gone before the next is made. Calls gathers
 * what a callback hears and lets the test wait for it.
 */
#include "platform/stop_signals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <csignal>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/error.h"

namespace {

using namespace std::chrono_literals;
using platform::StopSignal;

// What a callback was told, and on which thread.
struct Calls {
  // Guards the fields below while the callback may still run. The tests read them without it only
  // after the scope of the StopSignals object has ended.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<StopSignal> signals;
  std::thread::id thread;

  // The returned function holds a pointer to this object, so a Calls must outlive the StopSignals
  // it is given to; the tests declare it first.
  std::function<void(StopSignal)> callback() {
    return [this](StopSignal signal) {
      const std::lock_guard<std::mutex> lock(mutex);
      signals.push_back(signal);
      thread = std::this_thread::get_id();
      changed.notify_all();
    };
  }
  bool waitForOne() {
    std::unique_lock<std::mutex> lock(mutex);
    // The condition is checked before waiting, so a call that came earlier is not missed. The
    // limit turns a missing call into a failure instead of a hang.
    return changed.wait_for(lock, 5s, [this] { return !signals.empty(); });
  }
};

// Passing no new action makes sigaction only report the present one. The word struct is needed
// because a function has the same name.
struct sigaction currentAction(int number) {
  struct sigaction action {};
  ::sigaction(number, nullptr, &action);
  return action;
}

TEST(StopSignals, RecordsTheFirstSignal) {
  // The statuses follow the shell's rule of 128 plus the signal number: SIGINT is 2, so 130;
  // SIGTERM is 15, so 143; SIGHUP is 1, so 129. A second of 0 means that no other signal is
  // raised.
  const struct {
    const char* name;
    int first;
    int second;
    StopSignal recorded;
    int status;
  } cases[] = {
      {"SIGINT", SIGINT, 0, StopSignal::Interrupt, 130},
      {"SIGTERM", SIGTERM, 0, StopSignal::Terminate, 143},
      {"SIGHUP", SIGHUP, 0, StopSignal::HangUp, 129},
      {"SIGTERM then SIGINT: the first counts", SIGTERM, SIGINT, StopSignal::Terminate, 143},
      {"SIGHUP then SIGTERM: the first counts", SIGHUP, SIGTERM, StopSignal::HangUp, 129},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::StopSignals signals{StopSignal::Interrupt, StopSignal::Terminate, StopSignal::HangUp};
    EXPECT_EQ(platform::stopSignal(), StopSignal::None);
    // raise returns only after the handler has run, so the record can be read below without
    // waiting.
    ASSERT_EQ(std::raise(c.first), 0);  // the process goes on: the signal is only recorded
    if (c.second != 0) {
      ASSERT_EQ(std::raise(c.second), 0);
    }
    EXPECT_EQ(platform::stopSignal(), c.recorded);
    EXPECT_EQ(platform::exitStatusFor(platform::stopSignal()), c.status);
  }
  EXPECT_EQ(platform::stopSignal(), StopSignal::None) << "forgotten with the object";
}

// The callback hears of the first signal, once, on the watcher's thread, also of
// one that came before it was set.
TEST(StopSignals, TellsTheCallbackOnceOfTheFirstSignal) {
  const struct {
    const char* name;
    int before;  // raised before the callback is set
    int first;
    int second;
    StopSignal told;
  } cases[] = {
      {"SIGINT", 0, SIGINT, 0, StopSignal::Interrupt},
      {"SIGTERM", 0, SIGTERM, 0, StopSignal::Terminate},
      {"SIGHUP", 0, SIGHUP, 0, StopSignal::HangUp},
      {"SIGHUP then SIGINT", 0, SIGHUP, SIGINT, StopSignal::HangUp},
      {"SIGTERM before the callback, then SIGHUP", SIGTERM, 0, SIGHUP, StopSignal::Terminate},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Calls calls;
    {
      platform::StopSignals signals{StopSignal::Interrupt, StopSignal::Terminate, StopSignal::HangUp};
      if (c.before != 0) {
        ASSERT_EQ(std::raise(c.before), 0);
      }
      signals.onSignal(calls.callback());
      if (c.first != 0) {
        ASSERT_EQ(std::raise(c.first), 0);
      }
      // The second signal is raised only after the first report has arrived, so a repeated report
      // would show up as an extra entry.
      ASSERT_TRUE(calls.waitForOne()) << "no call";
      if (c.second != 0) {
        ASSERT_EQ(std::raise(c.second), 0);
      }
      std::this_thread::sleep_for(20ms);  // time for a wrong second call
    }
    EXPECT_EQ(calls.signals, std::vector<StopSignal>{c.told});
    EXPECT_NE(calls.thread, std::this_thread::get_id());
  }
}

// Without a signal the callback is never called, and the object still goes at once.
TEST(StopSignals, GoesWithoutASignalAndWithoutACall) {
  Calls calls;
  const auto begin = std::chrono::steady_clock::now();
  {
    platform::StopSignals signals{StopSignal::Terminate};
    signals.onSignal(calls.callback());
    std::this_thread::sleep_for(20ms);  // the watcher is waiting by now
  }
  // The limit is far above the 20 ms slept, yet fails if the destructor waits long for a signal
  // that never comes.
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
  EXPECT_TRUE(calls.signals.empty());
  EXPECT_EQ(currentAction(SIGTERM).sa_handler, SIG_DFL);
}

TEST(StopSignals, OneCallbackPerObject) {
  platform::StopSignals signals{StopSignal::Terminate};
  signals.onSignal([](StopSignal) {});
  EXPECT_THROW(signals.onSignal([](StopSignal) {}), std::logic_error);
}

TEST(StopSignals, RestoresWhatTheSignalsDidBefore) {
  {
    platform::StopSignals signals{StopSignal::Terminate};
    EXPECT_NE(currentAction(SIGTERM).sa_handler, SIG_DFL);
    EXPECT_EQ(currentAction(SIGINT).sa_handler, SIG_DFL) << "SIGINT was not asked for";
  }
  EXPECT_EQ(currentAction(SIGTERM).sa_handler, SIG_DFL);
}

// A background job of a script starts with SIGINT ignored, a program under nohup
// with SIGHUP.
TEST(StopSignals, AnInheritedIgnoreStaysIgnored) {
  for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(number);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before {};
    // The old action is saved so that the end of the loop can put it back for later tests.
    ASSERT_EQ(::sigaction(number, &ignore, &before), 0);
    {
      platform::StopSignals signals{StopSignal::Interrupt, StopSignal::Terminate,
                                    StopSignal::HangUp};
      // Asking for a signal does not override an ignore that was there first.
      EXPECT_EQ(currentAction(number).sa_handler, SIG_IGN);
      ASSERT_EQ(std::raise(number), 0);
      EXPECT_EQ(platform::stopSignal(), StopSignal::None);
    }
    // The ignore must also outlast the object, not turn into the default action.
    EXPECT_EQ(currentAction(number).sa_handler, SIG_IGN);
    ::sigaction(number, &before, nullptr);
  }
}

TEST(StopSignals, OnlyOneAtATime) {
  platform::StopSignals signals{StopSignal::Terminate};
  EXPECT_THROW((platform::StopSignals{StopSignal::Interrupt}), platform::Error);
  // The refused second object must not take away the handler of the first.
  EXPECT_NE(currentAction(SIGTERM).sa_handler, SIG_DFL) << "the first still holds";
}

TEST(StopSignals, ExitStatuses) {
  EXPECT_EQ(platform::exitStatusFor(StopSignal::Interrupt), 130);
  EXPECT_EQ(platform::exitStatusFor(StopSignal::Terminate), 143);
  EXPECT_EQ(platform::exitStatusFor(StopSignal::HangUp), 129);
  EXPECT_EQ(platform::exitStatusFor(StopSignal::None), 0);
}

}  // namespace
