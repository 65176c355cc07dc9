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

// Whether the rebuilt file would lie outside the main file's own directory. Splitting
// never records a separator, so a recorded name holding "/" or "\\" (a separator
// where the format comes from) is refused whatever it resolves to: sets stay
// portable, and a link to another directory inside the set's own cannot lead the
// join there ("a/../b" with "a" such a link passes any check by the names alone).
bool leavesDirectory(const std::string& outputPath, const std::string& mainFilePath,
                     const std::string& recordedName) {
  using platform::directoryPart;
  return recordedName.find_first_of("/\\") != std::string::npos ||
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
    } catch (const platform::Error& error) {
      host.fileErrorMessage(kCantRead, sourcePath, error.what());
      return;
    }
    const std::int64_t sourceSize = source.size();
    // The set shows no more of the source than the source itself does (a private
    // key stays private), and its owner can write it, so a later split can replace it.
    const unsigned setMode = (source.mode() & 0666) | 0200;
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
    std::int32_t count = 0;
    for (;;) {
      auto got = static_cast<std::int64_t>(source.read(buffer.get(), pieceSize));
      if (got == 0) break;
      if (count == std::numeric_limits<std::int32_t>::max()) {
        throw platform::Error("Cannot split file \"" + platform::fullPath(sourcePath) +
                              "\". It would need more than " + std::to_string(count) +
                              " segment files");
      }
      ++count;
      platform::File segment = platform::File::create(SegmentFileName(sourcePath, count), setMode);
      segment.write(buffer.get(), static_cast<std::size_t>(got));
      // A short first piece means the source ended.
      if (got == static_cast<std::int64_t>(pieceSize) && got < segmentSize) {
        got += segment.copyFrom(source, segmentSize - got);
      }
      segment.close();
      advance(host, got, sourceSize);
    }
    writeMainFile(mainPath, fileName, count, setMode);
  }
  host.infoMessage("Done!!");
  host.clearFileName();
  host.setProgress(0);
}

void JoinFile(const std::string& mainFilePath, Host& host) {
  host.setProgress(0);
  const std::optional<MainFileInfo> info = readMainFile(mainFilePath);
  if (!info) {
    host.fileErrorMessage(kCorrupted, mainFilePath, "");
    return;
  }
  // Splitting never records a negative count; taking one as "no segments" would
  // replace the file at line 4's name with an empty one.
  if (info->segmentCount < 0) {
    host.fileErrorMessage(kCorrupted, mainFilePath, "line 5 holds a negative segment count");
    return;
  }
  const std::string outputPath = platform::directoryPart(mainFilePath) + info->fileName;
  if (outputPath.empty() || leavesDirectory(outputPath, mainFilePath, info->fileName)) {
    host.fileErrorMessage(kCorrupted, mainFilePath,
                          "line 4 names no file in the main file's directory");
    return;
  }
  {
    // The file at outputPath is checked the way emptying it would be (read-only, in
    // use, a directory) but left as it is: the new file is written beside it and
    // takes its name only when complete, so any failure leaves it intact. Holding
    // it locked keeps others from writing to it meanwhile; the new file takes its
    // permission bits, without set-ID bits.
    std::optional<platform::FileReplacement> output;
    try {
      output.emplace(outputPath);
      output->holdTarget();
    } catch (const platform::Error& error) {
      host.fileErrorMessage(kCantRecreate, outputPath, error.what());
      return;
    }

    // Every segment must be there before anything is written. One is open at a time,
    // whatever the count.
    std::int64_t total = 0;
    for (std::int32_t n = 1; n <= info->segmentCount; ++n) {
      const platform::File segment =
          platform::File::openRead(SegmentFileName(outputPath, n), platform::Share::None);
      total += std::min(segment.size(), kUntilTheEnd - total);
    }
    for (std::int32_t n = 1; n <= info->segmentCount; ++n) {
      platform::File segment =
          platform::File::openRead(SegmentFileName(outputPath, n), platform::Share::None);
      const std::int64_t appended = output->file().copyFrom(segment, kUntilTheEnd);
      advance(host, appended, total);
    }
    output->commit();
  }
  host.infoMessage("Complete!");
  host.clearFileName();
  host.setProgress(0);
}

}  // namespace splitset
