#include "splitset/split_set.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <optional>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "splitset/main_file.h"
#include "splitset/progress.h"

namespace splitset {

namespace {

constexpr const char* kCantRead = "Can't read file specified.  Try again.";
constexpr const char* kCorrupted = "File is corrupted.";
constexpr const char* kCantRecreate = " Can't recreate file.  Please try again.";

// The first bytes of each segment pass through memory, the rest goes from file to
// file inside the kernel. This is all the memory a split needs, whatever the size.
constexpr std::int64_t kFirstPieceLimit = 128 * 1024;

constexpr std::int64_t kUntilTheEnd = std::numeric_limits<std::int64_t>::max();

// Whether the rebuilt file would lie outside the main file's own directory. A
// "\\" in the recorded name counts as a separator, as it does where the format comes
// from, so any name holding one is refused: sets stay portable, and a name that
// would climb out elsewhere cannot be used here either.
bool leavesDirectory(const std::string& outputPath, const std::string& mainFilePath,
                     const std::string& recordedName) {
  using platform::directoryPart;
  return recordedName.find('\\') != std::string::npos ||
         directoryPart(platform::fullPath(outputPath)) !=
             directoryPart(platform::fullPath(mainFilePath));
}

// Why a join could never find the file name recorded on line 4 again, or "" when it
// can. Names like these are legal here but not where the format comes from: line 4
// is read back line by line and trimmed of blanks and control bytes, and a "\\" in
// it counts as a separator. Refusing them up front keeps a split from reporting
// "Done!!" for a set that cannot be joined.
std::string whyJoinCannotFind(const std::string& fileName) {
  if (fileName.find_first_of("\r\n") != std::string::npos) return "holding a line break";
  if (fileName.find('\\') != std::string::npos) return "holding a backslash";
  if (!fileName.empty() && (isControlOrBlank(fileName.front()) || isControlOrBlank(fileName.back()))) {
    return "that begins or ends with a blank or a control character";
  }
  return {};
}

void advance(Host& host, std::int64_t part, std::int64_t whole) {
  host.setProgress(advancedProgress(host.progress(), part, whole));
  host.repaintProgress();
}

// Removes segments 1 to count of a split that stopped part-way, as far as it can:
// they are this run's, and without a main file they belong to no set.
void removeSegmentsOfThisRun(const std::string& sourcePath, std::int32_t count) noexcept {
  for (std::int32_t n = 1; n <= count; ++n) {
    try {
      platform::deleteFile(SegmentFileName(sourcePath, n));
    } catch (...) {
      // Left behind; the interruption is what gets reported.
    }
  }
}

}  // namespace

std::string MainFileName(const std::string& sourcePath) { return sourcePath + ".fsm"; }

std::string SegmentFileName(const std::string& base, std::int32_t n) {
  return base + "." + std::to_string(n) + ".fss";
}

void SplitFile(const std::string& sourcePath, std::int32_t segmentSizeKB, Host& host) {
  if (segmentSizeKB < 1 || segmentSizeKB > kMaxSegmentSizeKB) {
    throw platform::Error("The segment size must be from 1 to " +
                          std::to_string(kMaxSegmentSizeKB) + " KB");
  }
  const std::int64_t segmentSize = std::int64_t{segmentSizeKB} * 1024;
  const std::string mainPath = MainFileName(sourcePath);
  const std::string fileName = platform::fileNamePart(sourcePath);
  {
    platform::File source;
    try {
      source = platform::File::openRead(sourcePath, platform::Share::None);
    } catch (const platform::Error&) {
      host.errorMessage(kCantRead);
      return;
    }
    const std::int64_t sourceSize = source.size();
    host.setProgress(0);

    const std::string unjoinable = whyJoinCannotFind(fileName);
    if (!unjoinable.empty()) {
      throw platform::Error("Cannot create file \"" + platform::fullPath(mainPath) +
                            "\". A main file cannot record a name " + unjoinable);
    }
    // An old main file must not survive a split that fails part-way: it would count
    // a mix of old and new segments.
    platform::removeForReplacement(mainPath);

    const auto pieceSize = static_cast<std::size_t>(std::min(segmentSize, kFirstPieceLimit));
    const auto buffer = std::make_unique<char[]>(pieceSize);
    ByteCounter counter(host, sourceSize,
                        "Split of \"" + platform::fullPath(sourcePath) +
                            "\" interrupted: the segments it wrote are removed");
    std::int32_t count = 0;
    try {
      for (;;) {
        counter.stopPoint();
        auto got = static_cast<std::int64_t>(source.read(buffer.get(), pieceSize));
        if (got == 0) break;
        if (count == std::numeric_limits<std::int32_t>::max()) {
          throw platform::Error("Cannot split file \"" + platform::fullPath(sourcePath) +
                                "\". It would need more than " + std::to_string(count) +
                                " segment files");
        }
        ++count;
        platform::File segment = platform::File::create(SegmentFileName(sourcePath, count));
        segment.write(buffer.get(), static_cast<std::size_t>(got));
        counter.add(got);
        // A short first piece means the source ended.
        if (got == static_cast<std::int64_t>(pieceSize) && got < segmentSize) {
          got += copyInSteps(segment, source, segmentSize - got, counter);
        }
        segment.close();
        advance(host, got, sourceSize);
      }
    } catch (const Interrupted&) {
      removeSegmentsOfThisRun(sourcePath, count);
      throw;
    }
    writeMainFile(mainPath, fileName, count);
  }
  host.infoMessage("Done!!");
  host.clearFileName();
  host.setProgress(0);
}

void JoinFile(const std::string& mainFilePath, Host& host) {
  host.setProgress(0);
  const std::optional<MainFileInfo> info = readMainFile(mainFilePath);
  if (!info) {
    host.errorMessage(kCorrupted);
    return;
  }
  const std::string outputPath = platform::directoryPart(mainFilePath) + info->fileName;
  if (outputPath.empty() || leavesDirectory(outputPath, mainFilePath, info->fileName)) {
    host.errorMessage(kCorrupted);
    return;
  }
  {
    // The file at outputPath is checked the way emptying it would be (read-only, in
    // use, a directory) but left as it is: the new file is written beside it and
    // takes its name only when complete, so any failure leaves it intact. Holding
    // it locked keeps others from writing to it meanwhile.
    platform::File previous;
    std::optional<platform::FileReplacement> output;
    try {
      if (platform::fileAttributes(outputPath)) previous = platform::File::openWrite(outputPath);
      output.emplace(outputPath);
    } catch (const platform::Error&) {
      host.errorMessage(kCantRecreate);
      return;
    }

    // Every segment must be there before anything is written. One is open at a time,
    // whatever the count.
    ByteCounter counter(host, 0,
                        "Join of \"" + platform::fullPath(mainFilePath) +
                            "\" interrupted: nothing was written");
    std::int64_t total = 0;
    for (std::int32_t n = 1; n <= info->segmentCount; ++n) {
      counter.stopPoint();
      const platform::File segment =
          platform::File::openRead(SegmentFileName(outputPath, n), platform::Share::None);
      total += std::min(segment.size(), kUntilTheEnd - total);
    }
    counter.setTotal(total);
    for (std::int32_t n = 1; n <= info->segmentCount; ++n) {
      platform::File segment =
          platform::File::openRead(SegmentFileName(outputPath, n), platform::Share::None);
      copyInSteps(output->file(), segment, kUntilTheEnd, counter);
      // The bar shows the share of bytes appended: full with the last byte.
      host.setProgress(bytePercent(counter.done(), total));
      host.repaintProgress();
    }
    if (previous.isOpen()) output->file().setMode(previous.mode());
    output->commit();
  }
  host.infoMessage("Complete!");
  host.clearFileName();
  host.setProgress(0);
}

}  // namespace splitset
