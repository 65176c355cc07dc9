#include "splitset/verify_set.h"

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

std::string VerifyReport::summary() const {
  const std::string count = std::to_string(segmentCount);
  if (!intact()) {
    return std::to_string(problems.size()) + " of " + count + " segment files " +
           (problems.size() == 1 ? "is" : "are") + " missing, unreadable or damaged.";
  }
  if (segmentCount == 0) return "The set has no segment files.";
  if (segmentCount == 1) return "The segment file is intact.";
  return "All " + count + " segment files are intact.";
}

VerifyReport VerifySet(const std::string& mainFilePath, Host& host) {
  std::string why;
  const std::optional<SetLocation> set = locateSet(mainFilePath, &why);
  if (!set) {
    throw platform::Error("verify the set of", mainFilePath, 0,
                          "the main file is corrupted" + (why.empty() ? "" : " (" + why + ")"));
  }
  const std::string listPath = ChecksumListName(set->outputPath);
  if (!platform::fileKind(listPath)) {  // a dangling link is a list that cannot be read
    platform::checkUsableName(listPath);  // a name the system cannot take says so
    throw platform::Error("verify the set of", mainFilePath, 0,
                          "it has no checksum list \"" + platform::fullPath(listPath) + "\"");
  }
  ByteCounter counter(host, 0,
                      "Verify of \"" + platform::fullPath(mainFilePath) + "\" interrupted");
  ChecksumList list(listPath, set->info.fileName, set->info.segmentCount, &counter);

  VerifyReport report;
  report.segmentCount = set->info.segmentCount;  // never negative: locateSet refuses it

  // The sizes first, for the progress, where it is shown (a call for each segment of
  // a set of 100,000); what cannot be opened is reported below.
  std::int64_t total = 0;
  for (std::int32_t n = 1; host.showsProgress() && n <= report.segmentCount; ++n) {
    total += platform::fileSize(SegmentFileName(set->outputPath, n)).value_or(0);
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
    const std::string path = SegmentFileName(fullOutputPath, static_cast<std::int32_t>(oldest.tag));
    const Digest expected = list.nextDigest();
    std::string problem;
    // A segment that cannot be read to its end (EIO) is one more problem to list; the
    // segments after it are still checked.
    try {
      if (oldest.error) std::rethrow_exception(oldest.error);
      if (oldest.result.digest != expected) problem = damagedSegmentText(path, list.displayName());
      counter.add(oldest.result.length);
    } catch (const Interrupted&) {
      throw;
    } catch (const platform::Error& error) {
      problem = error.what();
    }
    if (!problem.empty()) report.problems.push_back(platform::errorReportText(problem));
    host.segmentDone(static_cast<std::int32_t>(oldest.tag), oldest.result.length, counter.done(), total);
  };
  for (std::int32_t n = 1; n <= report.segmentCount; ++n) {
    counter.stopPoint();
    const std::string path = SegmentFileName(set->outputPath, n);
    try {
      platform::FileStatus status;
      auto segment = std::make_shared<platform::File>(
          platform::File::openRead(path, platform::Share::Read, &status));
      // The segment as it was when it was opened, under a lock that keeps writers
      // out: its size then is what is hashed, so no read is spent on finding its end.
      // A size of 0 may hide data (some file systems say 0 for files that have some),
      // so that is read to the end, as a join would.
      hashes.submit(HashPool::Ticket::of(n), std::move(segment), 0, status.size > 0 ? status.size : kToTheEnd,
                    HashPool::hashHere(status.size));
    } catch (const platform::Error& error) {
      const bool missing = !platform::fileAttributes(path);
      hashes.submitFailed(
          HashPool::Ticket::of(n), std::make_exception_ptr(
                          missing ? platform::Error("Segment file \"" + SegmentFileName(fullOutputPath, n) +
                                                    "\" is missing")
                                  : error));
    }
    while (hashes.mustCollect()) finishOldest();
  }
  while (hashes.pending() > 0) finishOldest();
  return report;
}

}  // namespace splitset
