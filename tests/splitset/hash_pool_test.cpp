// The pool used by split, join and verify: results in submission order, whichever
// thread ran a job, and errors reported for the job that raised them.
#include "splitset/hash_pool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/file.h"
#include "splitset/progress.h"
#include "splitset/sha256.h"
#include "test_support.h"

namespace splitset_test {
namespace {

using splitset::HashPool;
using splitset::kToTheEnd;
using splitset::RangeDigest;
using splitset_test::RecordingHost;
using splitset_test::StoppingHost;

// The stop of the counters below, told by its path.
splitset::Interrupted stopped() { return {splitset::Operation::Verify, "stopped", "/stopped"}; }

struct Range {
  std::int64_t offset;
  std::int64_t length;
};

splitset::Digest digestOf(const std::string& bytes) {
  splitset::Sha256 sha;
  sha.update(bytes.data(), bytes.size());
  return sha.finish();
}

class HashPoolTest : public TempDirTest {
 protected:
  // The file every job reads: larger than the pool's read piece, so jobs span pieces.
  static constexpr std::size_t kFileSize = 3 * 256 * 1024 + 1234;

  void SetUp() override {
    TempDirTest::SetUp();
    m_bytes = patternBytes(kFileSize, 7);
    writeFile("data", m_bytes);
    m_file = std::make_shared<platform::File>(
        platform::File::openRead(path("data"), platform::Share::Read));
  }

  // The file is closed before the directory goes: Windows removes no open file.
  void TearDown() override {
    m_file.reset();
    TempDirTest::TearDown();
  }

  // What a job over range must give: the digest of the bytes it covers.
  RangeDigest expected(Range range) const {
    const auto size = static_cast<std::int64_t>(m_bytes.size());
    const std::int64_t start = std::min(range.offset, size);
    const std::int64_t length = std::min(range.length, size - start);
    return {digestOf(m_bytes.substr(static_cast<std::size_t>(start),
                                    static_cast<std::size_t>(length))),
            length};
  }

  std::string m_bytes;
  std::shared_ptr<platform::File> m_file;
};

TEST_F(HashPoolTest, ResultsComeBackInTheOrderOfTheJobs) {
  const std::int64_t size = static_cast<std::int64_t>(kFileSize);
  struct Case {
    const char* name;
    std::vector<Range> ranges;
  };
  std::vector<Range> many;  // far more jobs than hashers, of uneven lengths
  for (std::int64_t i = 0; i < 200; ++i) many.push_back({(i * 7919) % size, (i * 104729) % 600000});
  const std::vector<Case> cases = {
      {"one empty job", {{0, 0}}},
      {"the whole file", {{0, kToTheEnd}}},
      {"pieces that end at the file's end", {{size - 1, 10}, {size, 5}, {size - 300000, kToTheEnd}}},
      {"a long job first, short ones after", {{0, kToTheEnd}, {5, 1}, {6, 1}, {7, 1}, {8, 1}}},
      {"many uneven jobs", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HashPool pool;
    std::size_t next = 0;  // the oldest range not yet checked
    const auto checkOldest = [&] {
      const HashPool::Ticket got = pool.collect();
      ASSERT_FALSE(got.error) << "job " << next;
      EXPECT_EQ(got.tag, static_cast<std::int64_t>(next)) << "the tickets come back in order";
      const RangeDigest want = expected(c.ranges[next]);
      EXPECT_EQ(got.result.length, want.length) << "job " << next;
      EXPECT_EQ(got.result.digest, want.digest) << "job " << next;
      ++next;
    };
    // The way split, join and verify drive it: collect whenever the pool says so.
    // Every third small job is hashed on this thread at once, as small segments are.
    for (std::size_t i = 0; i < c.ranges.size(); ++i) {
      const Range& range = c.ranges[i];
      pool.submit(HashPool::Ticket::of(static_cast<std::int64_t>(i)), m_file, range.offset, range.length,
                  i % 3 == 2 && HashPool::hashHere(range.length));
      while (pool.mustCollect()) checkOldest();
    }
    while (pool.pending() > 0) checkOldest();
    EXPECT_EQ(next, c.ranges.size());
  }
}

TEST_F(HashPoolTest, AnErrorIsRaisedByTheCollectOfItsOwnJob) {
  // A file that is closed already cannot be read: the job on it fails.
  auto unreadable = std::make_shared<platform::File>(platform::File::create(path("w"), 0600));
  unreadable->close();
  for (const std::size_t failing : {std::size_t{0}, std::size_t{3}, std::size_t{9}}) {
    SCOPED_TRACE("failing job " + std::to_string(failing));
    HashPool pool;
    for (std::size_t i = 0; i < 10; ++i) {
      pool.submit(HashPool::Ticket::of(static_cast<std::int64_t>(i)), i == failing ? unreadable : m_file,
                  static_cast<std::int64_t>(i), 1000);
    }
    // Lets this thread run some of the jobs, the failing one perhaps: its error must
    // still wait for that job's own ticket.
    (void)pool.mustCollect();
    for (std::size_t i = 0; i < failing; ++i) {
      const HashPool::Ticket ticket = pool.collect();
      EXPECT_FALSE(ticket.error);
      EXPECT_EQ(ticket.result.digest, expected({static_cast<std::int64_t>(i), 1000}).digest);
    }
    const HashPool::Ticket failed = pool.collect();
    EXPECT_EQ(failed.tag, static_cast<std::int64_t>(failing));
    try {
      if (failed.error) std::rethrow_exception(failed.error);
      ADD_FAILURE() << "no error";
    } catch (const platform::Error& error) {
      EXPECT_NE(std::string(error.what()).find(path("w")), std::string::npos) << error.what();
    }
  }
}

TEST_F(HashPoolTest, TicketsTheCallerFinishedOrFailedKeepTheirPlace) {
  HashPool pool;
  pool.submit(HashPool::Ticket::of(1), m_file, 0, 5000);
  HashPool::Ticket done = HashPool::Ticket::of(2, 3);
  done.result = expected({10, 3});
  pool.submitDone(std::move(done));
  pool.submitFailed(HashPool::Ticket::of(3), std::make_exception_ptr(platform::Error("segment 3 is missing")));
  pool.submit(HashPool::Ticket::of(4), m_file, 100, 7, true);
  EXPECT_EQ(pool.pending(), 4u);
  const struct {
    std::int64_t tag;
    const char* error;  // nullptr: a result
    Range range;
  } wanted[] = {{1, nullptr, {0, 5000}}, {2, nullptr, {10, 3}}, {3, "segment 3 is missing", {}},
                {4, nullptr, {100, 7}}};
  for (const auto& w : wanted) {
    const HashPool::Ticket ticket = pool.collect();
    EXPECT_EQ(ticket.tag, w.tag);
    if (w.error == nullptr) {
      EXPECT_FALSE(ticket.error) << w.tag;
      EXPECT_EQ(ticket.result.digest, expected(w.range).digest) << w.tag;
    } else {
      try {
        if (ticket.error) std::rethrow_exception(ticket.error);
        ADD_FAILURE() << "no error for " << w.tag;
      } catch (const platform::Error& error) {
        EXPECT_STREQ(error.what(), w.error);
      }
    }
  }
  EXPECT_EQ(pool.pending(), 0u);
  // Nothing left: asking for more is a mistake of the caller, not a digest of nothing.
  EXPECT_THROW(pool.collect(), std::logic_error);
}

// A file whose hashing would take far longer than any test may run: a terabyte of
// holes, hashed at about 1.6 GB/s.
std::shared_ptr<platform::File> hugeSparseFile(const std::string& path) {
  { std::ofstream(path, std::ios::binary); }
  resizeFile(path, std::uint64_t{1} << 40);
  return std::make_shared<platform::File>(platform::File::openRead(path, platform::Share::Read));
}

// Whether run() returns within a generous bound, not stuck behind a terabyte of hashing.
bool returnsSoon(const std::function<void()>& run) {
  auto done = std::async(std::launch::async, run);
  return done.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
}

TEST_F(HashPoolTest, AStopEndsTheHashingAndTheWaitOfTheCallingThread) {
  const auto huge = hugeSparseFile(path("huge"));
  const struct {
    const char* name;
    int jobs;         // more than the workers: the calling thread runs one itself
    int askedBefore;  // the stop comes at once, or after some hashing
  } cases[] = {
      {"one job, stopped at once", 1, 0},
      {"one job, stopped later", 1, 20},
      {"more jobs than workers, stopped at once", 5, 0},
      {"more jobs than workers, stopped later", 5, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppingHost host(c.askedBefore);
    const splitset::ByteCounter counter(host, 0, stopped());
    std::string error;
    EXPECT_TRUE(returnsSoon([&] {
      HashPool pool(&counter);
      for (int i = 0; i < c.jobs; ++i) pool.submit(HashPool::Ticket::of(i), huge, 0, kToTheEnd);
      try {
        pool.collect();
      } catch (const splitset::Interrupted& interrupted) {
        error = interrupted.path();  // the stop of this counter
      }
    }));
    EXPECT_EQ(error, "stopped");
  }
}

// A job run at once on the calling thread stops at the caller's safe points between
// its pieces, not before the first: a piece of one read asks nothing, and a long one
// cannot keep the caller from a stop.
TEST_F(HashPoolTest, AJobRunAtOnceStopsBetweenItsPieces) {
  const struct {
    const char* name;
    std::int64_t length;
    int askedBefore;
    bool stopped;
  } cases[] = {
      {"one piece, a stop asked for at once", 1000, 0, false},
      {"four pieces, a stop asked for at once", kToTheEnd, 0, true},
      {"four pieces, a stop that comes too late", kToTheEnd, 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoppingHost host(c.askedBefore);
    const splitset::ByteCounter counter(host, 0, stopped());
    HashPool pool(&counter);
    std::string error;
    try {
      pool.submit(HashPool::Ticket::of(1), m_file, 0, c.length, /*here=*/true);
      const HashPool::Ticket ticket = pool.collect();
      EXPECT_EQ(ticket.result.length, expected({0, c.length}).length);
      EXPECT_EQ(ticket.result.digest, expected({0, c.length}).digest);
    } catch (const splitset::Interrupted& interrupted) {
      error = interrupted.path();  // the stop of this counter
    }
    EXPECT_EQ(error, c.stopped ? "stopped" : "");
  }
}

// A job that a stop cut short on the calling thread holds the digest of part of its
// piece: collecting it raises the stop again instead of handing that out.
TEST_F(HashPoolTest, AJobCutShortByAStopIsNeverHandedOut) {
  const auto huge = hugeSparseFile(path("huge"));
  StoppingHost host(0);
  const splitset::ByteCounter counter(host, 0, stopped());
  EXPECT_TRUE(returnsSoon([&] {
    HashPool pool(&counter);
    pool.submit(HashPool::Ticket::of(1), m_file, 0, 1000);
    pool.submit(HashPool::Ticket::of(2), huge, 0, kToTheEnd);
    // Either job may run on this thread and be stopped there; whatever comes back
    // must be whole. The huge one cannot have finished.
    for (int attempt = 0; attempt < 3; ++attempt) {
      try {
        const HashPool::Ticket ticket = pool.collect();
        EXPECT_EQ(ticket.tag, 1) << "a job cut short came back as finished";
        EXPECT_EQ(ticket.result.digest, expected({0, 1000}).digest);
      } catch (const splitset::Interrupted&) {
      }
    }
    EXPECT_GE(pool.pending(), 1u) << "the huge job was collected";
  }));
}

TEST_F(HashPoolTest, APoolWithJobsLeftStopsWhenDestroyed) {
  const auto huge = hugeSparseFile(path("huge"));
  EXPECT_TRUE(returnsSoon([&] {
    HashPool pool;
    for (int i = 0; i < 10; ++i) pool.submit(HashPool::Ticket::of(i), huge, 0, kToTheEnd);
    // Time for the workers to start on some of them.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The destructor abandons them all, also those the workers are running.
  }));
}

}  // namespace
}  // namespace splitset_test
