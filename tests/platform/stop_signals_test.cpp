#include "platform/stop_signals.h"

#include <poll.h>

#include <gtest/gtest.h>

#include <csignal>

#include "platform/error.h"

namespace {

using platform::StopSignal;

bool readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN) != 0;
}

struct sigaction currentAction(int number) {
  struct sigaction action {};
  ::sigaction(number, nullptr, &action);
  return action;
}

TEST(StopSignals, RecordsTheFirstSignalAndWakesTheNotifier) {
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
    EXPECT_FALSE(readable(signals.notifier()));
    ASSERT_EQ(std::raise(c.first), 0);  // the process goes on: the signal is only recorded
    if (c.second != 0) {
      ASSERT_EQ(std::raise(c.second), 0);
    }
    EXPECT_EQ(platform::stopSignal(), c.recorded);
    EXPECT_TRUE(readable(signals.notifier()));
    EXPECT_EQ(platform::exitStatusFor(platform::stopSignal()), c.status);
  }
  EXPECT_EQ(platform::stopSignal(), StopSignal::None) << "forgotten with the object";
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
    ASSERT_EQ(::sigaction(number, &ignore, &before), 0);
    {
      platform::StopSignals signals{StopSignal::Interrupt, StopSignal::Terminate,
                                    StopSignal::HangUp};
      EXPECT_EQ(currentAction(number).sa_handler, SIG_IGN);
      ASSERT_EQ(std::raise(number), 0);
      EXPECT_EQ(platform::stopSignal(), StopSignal::None);
    }
    EXPECT_EQ(currentAction(number).sa_handler, SIG_IGN);
    ::sigaction(number, &before, nullptr);
  }
}

TEST(StopSignals, OnlyOneAtATime) {
  platform::StopSignals signals{StopSignal::Terminate};
  EXPECT_THROW((platform::StopSignals{StopSignal::Interrupt}), platform::Error);
  EXPECT_NE(currentAction(SIGTERM).sa_handler, SIG_DFL) << "the first still holds";
}

TEST(StopSignals, NamesAndStatuses) {
  EXPECT_STREQ(platform::signalName(StopSignal::Interrupt), "SIGINT");
  EXPECT_STREQ(platform::signalName(StopSignal::Terminate), "SIGTERM");
  EXPECT_STREQ(platform::signalName(StopSignal::HangUp), "SIGHUP");
  EXPECT_EQ(platform::exitStatusFor(StopSignal::None), 0);
}

}  // namespace
