#include "splitset/verify_set.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "splitset/checksum_list.h"
#include "splitset/hash_pool.h"
#include "splitset/progress.h"
#include "splitset/split_set.h"

namespace splitset {

namespace {

// Segment sizes looked at between two safe points (a few milliseconds).
constexpr std::int32_t kNamesBetweenStopPoints = 4096;

// What a segment's ticket carries when nothing is at its name.
struct MissingSegment {};

}  // namespace

VerifyReport VerifySet(const std::string& mainFilePath, Host& host) {
  // The names the user reads, taken now: the current directory does not change
  // meanwhile.
  const std::string fullMainPath = platform::fullPath(mainFilePath);
  std::string why;
  const std::optional<SetLocation> set = locateSet(mainFilePath, &why);
  if (!set) throw RefusedError(mainFilePath, fullMainPath, why);
  const std::string listPath = ChecksumListName(set->outputPath);
  if (!platform::fileFacts(listPath, platform::Links::NoFollow)) {  // a dangling link is a list that cannot be read
    platform::checkUsableName(listPath);  // a name the system cannot take says so
    throw platform::Error("verify the set of", mainFilePath, fullMainPath, platform::ErrorKind::NotFound,
                          "it has no checksum list \"" + platform::fullPath(listPath) + "\"",
                          platform::ReasonForm::Continuation);
  }
  ByteCounter counter(host, 0, Interrupted(Operation::Verify, mainFilePath, fullMainPath));
  ChecksumList list(listPath, set->info.fileName, set->info.segmentCount, &counter);

  VerifyReport report;
  report.segmentCount = set->info.segmentCount;  // never negative: locateSet refuses it
  report.listPath = list.displayName();

  // The sizes first, for the progress, where it is shown (a call for each segment of
  // a set of 100,000); what cannot be opened is reported below.
  std::int64_t total = 0;
  for (std::int32_t n = 1; host.showsProgress() && n <= report.segmentCount; ++n) {
    if (n % kNamesBetweenStopPoints == 0) counter.stopPoint();
    const std::optional<platform::FileFacts> segment =
        platform::fileFacts(SegmentFileName(set->outputPath, n), platform::Links::Follow);
    total += std::min(segment ? segment->size : 0, kToTheEnd - total);
  }

  // Several segments are hashed at once, on the pool's workers and on this thread;
  // the results are taken in order.
  counter.setTotal(total);
  // Once, not for every segment: the current directory does not change meanwhile.
  const std::string fullOutputPath = platform::fullPath(set->outputPath);
  HashPool hashes(&counter);
  // Every segment has a ticket, in order: a hashing job, or the error met on opening
  // it (missing, in use), so that the report lists them in the order of their numbers.
  const auto finishOldest = [&] {
    const HashPool::Ticket oldest = hashes.collect();
    const auto number = static_cast<std::int32_t>(oldest.tag);
    const Digest expected = list.nextDigest();
    std::optional<SegmentProblem> problem;
    const auto found = [&](SegmentFault fault) {
      problem.emplace();
      problem->number = number;
      problem->path = SegmentFileName(fullOutputPath, number);
      problem->fault = fault;
    };
    // A segment that cannot be read to its end (EIO) is one more problem to list; the
    // segments after it are still checked.
    std::int64_t checked = 0;
    try {
      if (oldest.error) std::rethrow_exception(oldest.error);
      checked = std::min(oldest.result.length, oldest.length);
      if (oldest.result.length != oldest.length) {
        found(SegmentFault::SizeChanged);
        problem->openedSize = oldest.length;
        problem->foundSize = oldest.result.length;
      } else if (oldest.result.digest != expected) {
        found(SegmentFault::Damaged);
      }
      counter.add(checked);
    } catch (const Interrupted&) {
      throw;
    } catch (const MissingSegment&) {
      found(SegmentFault::Missing);
    } catch (const platform::Error& error) {
      found(SegmentFault::Unreadable);
      problem->error = error;
    }
    if (problem) report.problems.push_back(std::move(*problem));
    host.segmentDone(number, checked, counter.done(), total);
  };
  for (std::int32_t n = 1; n <= report.segmentCount; ++n) {
    counter.stopPoint();
    const std::string path = SegmentFileName(set->outputPath, n);
    try {
      platform::FileStatus status;
      auto segment = std::make_shared<platform::File>(openSegment(path, &status));
      // The segment as it was when it was opened, under a lock that keeps writers
      // out: its size then is what is hashed, no more. The job asks for one byte
      // more, so that the read that ends it also shows whether the segment changed
      // meanwhile (a size of 0 included: data behind it is a change, as for a join).
      const std::int64_t beyond = status.size < kToTheEnd ? status.size + 1 : status.size;
      hashes.submit(HashPool::Ticket::of(n, status.size), std::move(segment), 0, beyond,
                    HashPool::hashHere(status.size));
    } catch (const platform::Error& error) {
      const bool missing = !platform::fileFacts(path, platform::Links::Follow);
      hashes.submitFailed(HashPool::Ticket::of(n), missing ? std::make_exception_ptr(MissingSegment{})
                                                           : std::make_exception_ptr(error));
    }
    while (hashes.mustCollect()) finishOldest();
  }
  while (hashes.pending() > 0) finishOldest();
  return report;
}

}  // namespace splitset
