#include "splitset/split_set.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

#include "platform/ascii.h"
#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/path.h"
#include "splitset/buffer_hasher.h"
#include "splitset/checksum_list.h"
#include "splitset/hash_pool.h"
#include "splitset/main_file.h"
#include "splitset/progress.h"
#include "splitset/sha256.h"

namespace splitset {

namespace {

// The most segment files a main file can count.
constexpr std::int32_t kMaxSegments = std::numeric_limits<std::int32_t>::max();

platform::Error tooManySegments(const std::string& sourcePath, const std::string& fullSourcePath) {
  return platform::Error("split file", sourcePath, fullSourcePath, 0,
                         "It would need more than " + std::to_string(kMaxSegments) + " segment files");
}

// Names of segment files looked at between two safe points (a few milliseconds).
constexpr std::int64_t kNamesBetweenStopPoints = 4096;

// Lines of a checksum list gathered before they are written.
constexpr std::size_t kListWriteSize = 64 * 1024;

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
// it counts as a separator. Refusing them up front keeps a split from completing
// a set that cannot be joined.
std::string whyJoinCannotFind(const std::string& fileName) {
  if (fileName.find_first_of("\r\n") != std::string::npos) return "holding a line break";
  if (fileName.find('\\') != std::string::npos) return "holding a backslash";
  if (!fileName.empty() &&
      (platform::isControlOrSpace(fileName.front()) || platform::isControlOrSpace(fileName.back()))) {
    return "that begins or ends with a blank or a control character";
  }
  if (const std::string why = platform::whyNotOwnName(fileName); !why.empty()) return "that " + why;
  return {};
}

// Refuses a name of the new set that is another name of the source itself (a hard
// link): replacing it would remove or empty the very file being split.
void checkNotTheSource(const std::string& name, const platform::FileStamp& source) {
  const std::optional<platform::FileFacts> there = platform::fileFacts(name, platform::Links::NoFollow);
  if (there && there->stamp.sameFile(source)) {
    throw platform::Error("create file", name, platform::fullPath(name), 0,
                          "It is the source itself under another name (a hard link to it)");
  }
}

// Refuses, before anything of an earlier set is removed, what would stop the split
// part-way at a name it must replace: a main file, list or segment file there that is
// the source itself (a hard link), read-only, immutable or append-only, in use (a
// join or a verify of the earlier set holds it), a directory or (for a segment) a
// pipe or device, in a folder that does not let it go, and a name too long to hold a
// file. The list's name counts only when a list is written or something is there to
// remove; the earlier set's segments past the new count are removed too, so they
// count as well. A source that grows meanwhile may need more segments than were
// checked; those meet the same checks as they are created.
void checkNamesToReplace(const std::string& sourcePath, const platform::FileStamp& source,
                         std::int64_t segments, std::int32_t earlierSegments, bool checksums,
                         const ByteCounter& counter) {
  using platform::Replacing;
  const auto check = [&](const std::string& name, Replacing replacing) {
    checkNotTheSource(name, source);
    platform::checkReplaceable(name, replacing);
  };
  check(MainFileName(sourcePath), Replacing::ByRemoval);
  const std::string listPath = ChecksumListName(sourcePath);
  if (checksums || platform::fileFacts(listPath, platform::Links::NoFollow)) check(listPath, Replacing::ByRemoval);
  const std::int64_t last = std::max<std::int64_t>(segments, earlierSegments);
  for (std::int64_t n = 1; n <= last; ++n) {
    if (n % kNamesBetweenStopPoints == 0) counter.stopPoint();
    check(SegmentFileName(sourcePath, static_cast<std::int32_t>(n)),
          n <= segments ? Replacing::ByNewFile : Replacing::ByRemoval);
  }
}

// Whether path is gone; what cannot be removed stays, and the error that ended the
// split is still the one to tell.
bool removeQuietly(const std::string& path) noexcept {
  try {
    platform::removeForReplacement(path);
    return true;
  } catch (...) {
    return false;
  }
}

// What a split has written so far, removed again unless the split completes: a set
// without its main file is junk that nothing could join, on a disk that may be full.
// Once the earlier set of the name has lost its main file, its segments go too.
class SplitOutput {
 public:
  explicit SplitOutput(const std::string& sourcePath) : m_sourcePath(sourcePath) {}
  SplitOutput(const SplitOutput&) = delete;
  SplitOutput& operator=(const SplitOutput&) = delete;
  ~SplitOutput() {
    if (m_complete) return;
    if (m_listWritten) removeQuietly(ChecksumListName(m_sourcePath));
    for (std::int32_t n = std::max(m_segments, m_earlier); n >= 1; --n) {
      if (!removeQuietly(SegmentFileName(m_sourcePath, n)) && n > m_segments && m_earlierLeft) {
        *m_earlierLeft = true;
      }
    }
  }

  // Segment files 1 to count are this split's own (created or emptied by it).
  void setSegments(std::int32_t count) { m_segments = count; }
  // The earlier set's segments 1 to count are to go with this split's own if it
  // fails; *left tells afterwards whether one of them could not be removed.
  void setEarlier(std::int32_t count, bool* left) {
    m_earlier = count;
    m_earlierLeft = left;
  }
  void listWritten() { m_listWritten = true; }
  void complete() { m_complete = true; }

 private:
  std::string m_sourcePath;
  std::int32_t m_segments = 0;
  std::int32_t m_earlier = 0;
  bool* m_earlierLeft = nullptr;
  bool m_listWritten = false;
  bool m_complete = false;
};

// The checksum list of a split, written as the digests come in under a name of its
// own, and given its real name by commit().
class ListWriter {
 public:
  ListWriter(std::string path, unsigned mode) : m_path(std::move(path)), m_mode(mode) {}

  void add(const Digest& digest, const std::string& segmentPath) {
    m_text += checksumLine(digest, platform::fileNamePart(segmentPath));
    if (m_text.size() >= kListWriteSize) flush();
  }

  void commit() {
    flush();
    m_file->commit();
  }

 private:
  void flush() {
    // Created with the first lines, not earlier: a split that cannot write its first
    // segment should say so, not that it cannot write the list.
    if (!m_file) m_file.emplace(m_path, m_mode);
    m_file->file().write(m_text.data(), m_text.size());
    m_text.clear();
  }

  std::string m_path;
  unsigned m_mode;
  std::string m_text;
  std::optional<platform::FileReplacement> m_file;
};

// Refuses, before anything is written, an output that is a file of the set itself (the main file, a segment
// file, the checksum list), however it is reached: line 4 naming the main file, a
// hard link or a symbolic link at the output's name, another spelling of the same
// name on Windows. Replacing it would destroy the set being joined. Files are
// compared by what they are, not by their names.
void checkOutputIsNoneOfTheSet(const std::string& mainFilePath, const SetLocation& set,
                               const std::string& outputPath, const std::string& fullOutputPath,
                               const ByteCounter& counter) {
  const auto refuse = [&](const std::string& why) {
    throw RefusedError(Refusal::OutputNotReplaceable, outputPath, fullOutputPath,
                       platform::Error("create file", outputPath, fullOutputPath, 0, why));
  };
  const std::optional<platform::FileFacts> output = platform::fileFacts(outputPath, platform::Links::Follow);
  if (!output) return;  // nothing there: a new file takes the name
  const auto isOutput = [&](const std::string& path) {
    const std::optional<platform::FileFacts> facts = platform::fileFacts(path, platform::Links::Follow);
    return facts && facts->stamp.sameFile(output->stamp);
  };
  if (isOutput(mainFilePath)) refuse("It is the main file of the set being joined");
  if (isOutput(ChecksumListName(set.outputPath))) {
    refuse("It is the checksum list of the set being joined");
  }
  for (std::int32_t n = 1; n <= set.info.segmentCount; ++n) {
    if (n % kNamesBetweenStopPoints == 0) counter.stopPoint();
    if (isOutput(SegmentFileName(set.outputPath, n))) {
      refuse("It is segment file " + std::to_string(n) + " of the set being joined");
    }
  }
}

// The folder of path, as a name the system takes ("." for a path without one).
std::string folderOf(const std::string& path) {
  const std::string folder = platform::directoryPart(path);
  return folder.empty() ? "." : folder;
}

// Refuses, before anything is written, needed bytes that the file system holding
// folder has no room for, unless the copy from the file at from may share its
// blocks there or the file system tells no free space.
void checkFreeSpace(const std::string& folder, std::int64_t needed, const std::string& from) {
  if (needed <= 0) return;
  const std::optional<std::int64_t> free = platform::freeSpace(folder);
  if (!free || *free >= needed) return;
  if (!from.empty() && platform::mayShareBlocks(from, folder)) return;
  throw NotEnoughSpaceError(folder, platform::fullPath(folder), needed, *free);
}

// Refuses a folder given to put files in that is not there or is no folder, before
// anything is looked at: the error names the folder, not a file that would have
// been made in it.
void checkFolder(const std::string& folder, const char* operation) {
  platform::checkUsableName(folder);
  const std::optional<platform::FileFacts> facts = platform::fileFacts(folder, platform::Links::Follow);
  if (!facts) {
    throw platform::Error(operation, folder, platform::fullPath(folder), platform::ErrorKind::NotFound,
                          "There is no such folder");
  }
  if (facts->kind != platform::FileKind::Directory) {
    throw platform::Error(operation, folder, platform::fullPath(folder), platform::ErrorKind::Other,
                          "It is not a folder");
  }
}

}  // namespace

std::string MainFileName(const std::string& sourcePath) { return sourcePath + ".fsm"; }

bool looksLikeMainFileName(const std::string& name) {
  return platform::asciiUpperCased(name).ends_with(".FSM");
}

std::string SegmentFileName(const std::string& base, std::int32_t n) {
  return base + "." + std::to_string(n) + ".fss";
}

RefusedError::RefusedError(Refusal refusal, const std::string& path, const std::string& fullPath,
                           const platform::Error& cause)
    : platform::Error(cause.operation().empty() ? "open file" : cause.operation(), path, fullPath,
                      cause.code(), cause.fullPath() == fullPath ? cause.detail() : cause.what(),
                      cause.fullPath() == fullPath ? cause.reasonForm() : platform::ReasonForm::Sentence),
      m_refusal(refusal) {
  setKind(cause.kind());
}

RefusedError::RefusedError(const std::string& mainFilePath, const std::string& fullMainPath,
                           const std::string& why)
    : platform::Error("join main file", mainFilePath, fullMainPath, platform::ErrorKind::Other, why,
                      platform::ReasonForm::Continuation),
      m_refusal(Refusal::MainFileCorrupted) {}

NotEnoughSpaceError::NotEnoughSpaceError(const std::string& folder, const std::string& fullFolder,
                                         std::int64_t needed, std::int64_t free)
    : platform::Error("write into folder", folder, fullFolder, platform::ErrorKind::NoSpace,
                      "It needs " + std::to_string(needed) + " bytes, " + std::to_string(free) +
                          " are free"),
      m_needed(needed),
      m_free(free) {}

DamagedSegmentError::DamagedSegmentError(const std::string& segmentPath, const std::string& listPath)
    : platform::Error(damagedSegmentText(segmentPath, listPath)) {}

std::string damagedSegmentText(const std::string& segmentPath, const std::string& listPath) {
  return "Segment file \"" + segmentPath + "\" is damaged: its SHA-256 checksum does not match \"" +
         listPath + "\"";
}

std::string changedSegmentText(const std::string& segmentPath, std::int64_t openedSize,
                               std::int64_t found) {
  const std::string had = std::to_string(openedSize) + " bytes it had when it was opened";
  return "Segment file \"" + segmentPath + "\" changed while it was read: it has " +
         (found > openedSize ? "more than the " + had : std::to_string(found) + " of the " + had);
}

platform::File openSegment(const std::string& path, platform::FileStatus* status) {
  platform::File segment = platform::File::openRead(path, platform::Share::Read, status);
  if (!status->pseudoFileSystem.empty()) {
    throw platform::Error("open file", path, segment.fullPath(), 0,
                          "It is on the pseudo file system \"" + status->pseudoFileSystem +
                              "\", which holds no segment files");
  }
  return segment;
}

EarlierSet findEarlierSet(const std::string& sourcePath, const std::function<void()>& stopPoint) {
  EarlierSet earlier;
  const std::string mainPath = MainFileName(sourcePath);
  const std::optional<platform::FileFacts> main = platform::fileFacts(mainPath, platform::Links::NoFollow);
  earlier.mainFile = main && main->kind != platform::FileKind::Directory;
  if (earlier.mainFile) {
    try {
      const std::optional<MainFileInfo> info = readMainFile(mainPath);
      // Only a main file of this name's own set counts its segments.
      if (info && info->segmentCount > 0 && info->fileName == platform::fileNamePart(sourcePath)) {
        earlier.segmentCount = info->segmentCount;
      }
    } catch (const platform::Error&) {
      // Unreadable: it counts nothing, the names that are there still do.
    }
  }
  // Segments of a set whose main file is gone or counts fewer (a split that failed
  // before this rule, a main file edited by hand): every number that follows is
  // there. A directory is no segment and ends them.
  for (std::int64_t looked = 1; earlier.segmentCount < std::numeric_limits<std::int32_t>::max(); ++looked) {
    if (stopPoint && looked % kNamesBetweenStopPoints == 0) stopPoint();
    const std::optional<platform::FileFacts> segment =
        platform::fileFacts(SegmentFileName(sourcePath, earlier.segmentCount + 1), platform::Links::NoFollow);
    if (!segment || segment->kind == platform::FileKind::Directory) break;
    ++earlier.segmentCount;
  }
  return earlier;
}

namespace {

// The source of a split, open and held, and the names of the set it makes.
struct SplitSource {
  platform::File file;
  // The names the set is given: the source's directory as given and its name on
  // disk (on Windows "X.BIN" or "x.bin." for x.bin, a short name for a long one):
  // line 4 records the name a join finds again.
  std::string path;
  std::string fullPath;  // taken when the split began
  std::string fileName;
  // What the set's names are formed from: path, or fileName in the folder the set
  // goes into.
  std::string setBase;
  std::string mainPath;
  std::string listPath;
  // What the source was at the open; the same at the end, or the set describes no
  // version of it. The lock taken binds only programs that ask for one.
  platform::FileStamp stamp;
  // The set shows no more of the source than the source itself does (a private key
  // stays private), and its owner can write it, so a later split can replace it.
  unsigned setMode = 0666;
};

void checkSegmentSize(std::int32_t segmentSizeKB) {
  if (segmentSizeKB < 1 || segmentSizeKB > kMaxSegmentSizeKB) {
    throw platform::Error("The segment size must be from 1 to " +
                          std::to_string(kMaxSegmentSizeKB) + " KB");
  }
}

// Opens the source at givenPath, held without sharing, or refuses it
// (SourceUnreadable); a name a main file could not record is refused too.
SplitSource openSource(const std::string& givenPath, const std::string& directory) {
  const std::string givenFullPath = platform::fullPath(givenPath);
  std::optional<platform::File> file;
  try {
    file.emplace(platform::File::openRead(givenPath, platform::Share::None));
  } catch (const platform::Error& error) {
    throw RefusedError(Refusal::SourceUnreadable, givenPath, givenFullPath, error);
  }
  SplitSource source;
  source.file = std::move(*file);
  source.path = platform::directoryPart(givenPath) + platform::realFileName(source.file);
  source.fullPath = platform::fullPath(source.path);
  source.fileName = platform::fileNamePart(source.path);
  source.setBase = directory.empty() ? source.path : platform::pathFrom(directory, source.fileName);
  source.mainPath = MainFileName(source.setBase);
  source.listPath = ChecksumListName(source.setBase);
  source.stamp = platform::fileStamp(source.file);
  source.setMode = (source.file.mode() & 0666) | 0200;
  if (const std::string unjoinable = whyJoinCannotFind(source.fileName); !unjoinable.empty()) {
    throw platform::Error("create file", source.mainPath, platform::fullPath(source.mainPath), 0,
                          "A main file cannot record a name " + unjoinable);
  }
  return source;
}

// The segments a source of sourceSize bytes needs; refused at once rather than
// after two billion segments (or, first, as many names looked at). A file that
// grows meanwhile still meets the count's limit as its segments are written.
std::int64_t segmentsNeeded(const SplitSource& source, std::int64_t segmentSize) {
  const std::int64_t size = source.stamp.size;
  const std::int64_t segments = size / segmentSize + (size % segmentSize != 0 ? 1 : 0);
  if (segments > kMaxSegments) throw tooManySegments(source.path, source.fullPath);
  return segments;
}

// A source written meanwhile (a log that grows, a file rewritten in place) gave
// segments that match no version of it: better no set than a set that checks out
// and joins into a file that never was.
void checkSourceUnchanged(const SplitSource& source, const std::string& givenPath) {
  const std::optional<platform::FileFacts> atName = platform::fileFacts(givenPath, platform::Links::Follow);
  if (platform::fileStamp(source.file) != source.stamp || !atName || !atName->stamp.sameFile(source.stamp)) {
    throw platform::Error("\"" + source.fullPath +
                          "\" changed while it was split: its segments are removed (to split a file "
                          "that is still being written, such as a log, split a copy of it)");
  }
}

// The bytes that a split of source frees before it needs them: the earlier set's
// main file and list, removed before the first segment, and the segments that the
// new ones replace. The earlier set's segments past the new count go only at the
// end, and a link's target stays.
std::int64_t spaceFreedByReplacing(const SplitSource& source, const EarlierSet& earlier,
                                   std::int64_t segments) {
  std::int64_t freed = 0;
  const auto add = [&freed](const std::string& name) {
    const std::optional<platform::FileFacts> facts = platform::fileFacts(name, platform::Links::NoFollow);
    if (facts && facts->kind == platform::FileKind::Regular) freed += facts->size;
  };
  add(source.mainPath);
  add(source.listPath);
  const std::int64_t replaced = std::min<std::int64_t>(earlier.segmentCount, segments);
  for (std::int64_t n = 1; n <= replaced; ++n) add(SegmentFileName(source.setBase, static_cast<std::int32_t>(n)));
  return freed;
}

// Writes the segment files of source, each hashed for the list when there is one;
// returns how many were written and *offset the bytes in them.
// Where a split's bytes come from: a file, or a stream that tells its end only by
// ending.
struct SegmentFeed {
  std::string setBase;
  std::string sourcePath;      // as errors name the source
  std::string fullSourcePath;
  unsigned setMode = 0666;
  std::int64_t total = 0;      // the bytes expected in all, as progress tells them
  // Whether a byte is still to come.
  std::function<bool(std::int64_t offset)> more;
  // Copies up to count bytes into segment; fewer only where the source ends.
  std::function<std::int64_t(platform::File& segment, std::int64_t count)> copy;
  // Where copy hashes the bytes as it writes them, a piece for each segment, when it
  // does; else each segment is hashed by reading it back.
  BufferHasher* hashedAsCopied = nullptr;
};

std::int32_t writeSegments(const SegmentFeed& source, std::int64_t segmentSize, SplitOutput& output,
                           ListWriter* list, Host& host, ByteCounter& counter, std::int64_t* offset) {
  std::optional<HashPool> hashes;
  if (list && !source.hashedAsCopied) hashes.emplace(&counter);
  BufferHasher* const hashed = list ? source.hashedAsCopied : nullptr;
  const auto listHashed = [&] {
    const BufferHasher::Piece oldest = hashed->collect();
    list->add(oldest.digest, SegmentFileName(source.setBase, static_cast<std::int32_t>(oldest.tag)));
  };
  std::int32_t count = 0;
  // Each segment is hashed from its own file once its copy is complete, so the list
  // describes the bytes that landed there, whatever happened to the source
  // meanwhile. Its ticket keeps it open until its digest is in, and it is closed
  // then, so that a late write error (NFS) is still reported.
  const auto listOldest = [&] {
    HashPool::Ticket oldest = hashes->collect();
    if (oldest.error) std::rethrow_exception(oldest.error);
    if (oldest.result.length != oldest.length) {
      throw platform::Error("write file", oldest.file->path(), oldest.file->fullPath(), 0,
                            "Another program changed it while it was written");
    }
    oldest.file->close();
    list->add(oldest.result.digest, oldest.file->path());
  };

  // Each segment is copied whole inside the kernel, which shares the blocks where
  // the file system can (XFS, Btrfs). Whether there is a next segment is decided
  // from the source's size and what the copies delivered: a file whose size says 0
  // although it has data is probed with a one-byte read.
  for (;;) {
    counter.stopPoint();
    if (!source.more(*offset)) break;
    if (count == kMaxSegments) throw tooManySegments(source.sourcePath, source.fullSourcePath);
    const std::string segmentPath = SegmentFileName(source.setBase, count + 1);
    auto segment = std::make_shared<platform::File>(platform::File::create(segmentPath, source.setMode));
    output.setSegments(++count);
    const std::int64_t copied = source.copy(*segment, segmentSize);
    if (copied == 0) {
      // The source shrank since its size was read: no empty segment is left.
      segment->close();
      platform::removeForReplacement(segmentPath);
      output.setSegments(--count);
      break;
    }
    *offset += copied;
    host.segmentDone(count, copied, counter.done(), std::max(source.total, counter.done()));
    if (hashes) {
      // One byte more than was copied: bytes added to it by someone else
      // meanwhile show as a length that differs.
      hashes->submit(HashPool::Ticket::of(count, copied), std::move(segment), 0, copied + 1,
                     HashPool::hashHere(copied));
      while (hashes->mustCollect()) listOldest();
    } else {
      segment->close();
    }
    if (hashed) {
      hashed->endPiece(count);
      while (hashed->ready()) listHashed();
    }
    if (copied < segmentSize) break;  // the source ended inside this segment
  }
  while (hashes && hashes->pending() > 0) listOldest();
  while (hashed && hashed->pending() > 0) listHashed();
  return count;
}

// Writes the set at feed.setBase, its main file recording fileName, replacing the
// earlier set of that name (see SplitFile); checkSource runs once the segments are
// written, before the list and the main file. Returns the count of segments and
// *offset the bytes in them.
std::int32_t writeSet(const SegmentFeed& feed, const std::string& fileName, const EarlierSet& earlier,
                      std::int64_t segmentSize, bool checksums, Host& host, ByteCounter& counter,
                      std::int64_t* offset, const std::function<void()>& checkSource) {
  const std::string mainPath = MainFileName(feed.setBase);
  const std::string listPath = ChecksumListName(feed.setBase);
  // From the removal of the earlier main file on, a split that fails takes the rest
  // of the earlier set with it, and says so.
  bool earlierTouched = false;
  bool earlierLeft = false;  // some of its segments could not be removed
  std::int32_t count = 0;
  try {
    // Declared in the try block: its destructor removes what a failed split wrote
    // (and sets earlierLeft) before a handler below runs.
    SplitOutput output(feed.setBase);
    // An old main file or list must not survive a split that fails part-way: they
    // would describe a mix of old and new segments.
    platform::removeForReplacement(mainPath);
    if (earlier.present()) {
      earlierTouched = true;
      output.setEarlier(earlier.segmentCount, &earlierLeft);
    }
    platform::removeForReplacement(listPath);
    std::optional<ListWriter> list;
    if (checksums) list.emplace(listPath, feed.setMode);
    count = writeSegments(feed, segmentSize, output, list ? &*list : nullptr, host, counter, offset);
    checkSource();
    if (list) {
      list->commit();
      output.listWritten();
    }
    writeMainFile(mainPath, fileName, count, feed.setMode);
    output.complete();
  } catch (const Interrupted& stopped) {
    if (!earlierTouched) throw;
    throw stopped.withEarlierSet(earlierLeft ? Interrupted::EarlierSet::PartlyLeft
                                             : Interrupted::EarlierSet::Removed);
  } catch (const platform::Error& error) {
    if (!earlierTouched) throw;
    throw error.withNote(earlierLeft ? ", and of the earlier set of that name only the segments that "
                                       "could not be removed are left"
                                     : ", and the earlier set of that name was removed too");
  }
  // The new set is complete: the earlier set's segments past its count go, which
  // the check above found removable. One that cannot go now (taken meanwhile) is
  // outside the new set's count and harms nothing.
  for (std::int32_t n = earlier.segmentCount; n > count; --n) removeQuietly(SegmentFileName(feed.setBase, n));
  return count;
}

}  // namespace

SplitResult SplitFile(const std::string& givenPath, std::int32_t segmentSizeKB, Host& host,
                      SplitOptions options) {
  checkSegmentSize(segmentSizeKB);
  if (!options.directory.empty()) checkFolder(options.directory, "put a set into folder");
  SplitSource source = openSource(givenPath, options.directory);
  const std::int64_t segmentSize = std::int64_t{segmentSizeKB} * 1024;
  ByteCounter counter(host, source.stamp.size,
                      Interrupted(Operation::Split, source.path, source.fullPath));
  const std::int64_t segments = segmentsNeeded(source, segmentSize);
  const EarlierSet earlier = findEarlierSet(source.setBase, [&counter] { counter.stopPoint(); });
  // Nothing of an earlier set goes before the split knows it can replace it all.
  checkNamesToReplace(source.setBase, source.stamp, segments, earlier.segmentCount, options.checksums,
                      counter);
  if (options.checkFreeSpace) {
    checkFreeSpace(folderOf(source.setBase),
                   source.stamp.size - spaceFreedByReplacing(source, earlier, segments), givenPath);
  }

  const SegmentFeed feed{
      .setBase = source.setBase,
      .sourcePath = source.path,
      .fullSourcePath = source.fullPath,
      .setMode = source.setMode,
      .total = source.stamp.size,
      // The size read at the start, then a one-byte probe: a file that grew goes on
      // (and fails the comparison at the end).
      .more =
          [&source](std::int64_t at) {
            char probe = 0;
            return at < source.stamp.size || platform::readAt(source.file, at, &probe, 1) != 0;
          },
      .copy = [&source, &counter](platform::File& segment, std::int64_t most) {
        return copyInSteps(segment, source.file, most, counter);
      }};
  std::int64_t offset = 0;
  const std::int32_t count =
      writeSet(feed, source.fileName, earlier, segmentSize, options.checksums, host, counter, &offset,
               [&] { checkSourceUnchanged(source, givenPath); });
  source.file = platform::File();
  return SplitResult{source.mainPath, count, offset, options.checksums};
}

SplitResult SplitStream(ByteSource& input, const std::string& name, std::int32_t segmentSizeKB,
                        Host& host, SplitOptions options) {
  checkSegmentSize(segmentSizeKB);
  if (!options.directory.empty()) checkFolder(options.directory, "put a set into folder");
  const std::string setBase = options.directory.empty() ? name : platform::pathFrom(options.directory, name);
  const std::string fullSetBase = platform::fullPath(setBase);
  const std::string mainPath = MainFileName(setBase);
  if (name.empty() || platform::fileNamePart(name) != name) {
    throw platform::Error("create file", mainPath, platform::fullPath(mainPath), 0,
                          "The name to split the input as must be a file's name, without a folder");
  }
  if (const std::string unjoinable = whyJoinCannotFind(name); !unjoinable.empty()) {
    throw platform::Error("create file", mainPath, platform::fullPath(mainPath), 0,
                          "A main file cannot record a name " + unjoinable);
  }
  const std::int64_t segmentSize = std::int64_t{segmentSizeKB} * 1024;
  ByteCounter counter(host, 0, Interrupted(Operation::Split, setBase, fullSetBase));
  const EarlierSet earlier = findEarlierSet(setBase, [&counter] { counter.stopPoint(); });
  checkNamesToReplace(setBase, platform::FileStamp{}, 0, earlier.segmentCount, options.checksums, counter);

  // With a list, the bytes are read into the hasher's buffers and each buffer is
  // hashed while it is written and the next one read: what is hashed is what went
  // into the segment. Without one, a single buffer of the same size serves.
  std::optional<BufferHasher> hashes;
  std::unique_ptr<char[]> plain;
  if (options.checksums) {
    hashes.emplace(&counter);
  } else {
    plain = std::make_unique_for_overwrite<char[]>(BufferHasher::kBufferSize);
  }
  // The bytes read and not yet written, all of one segment: a read never goes past
  // the segment's end, and a segment is made only once a byte for it has arrived, so
  // an input that ends at a segment's end leaves no empty one. A buffer is filled as
  // far as the input goes before it is written, so that a pipe's small pieces do
  // not each cost a write and a hand-over.
  char* buffer = nullptr;
  std::size_t pending = 0;
  bool ended = false;
  const auto fill = [&](std::int64_t most) {
    if (pending == 0 && !ended) {
      buffer = hashes ? hashes->buffer() : plain.get();
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(most, static_cast<std::int64_t>(BufferHasher::kBufferSize)));
      while (pending < want) {
        counter.stopPoint();  // before each read, which may wait long for a pipe
        const std::size_t got = input.readSome(buffer + pending, want - pending);
        if (got == 0) {
          ended = true;
          break;
        }
        pending += got;
      }
    }
    return pending != 0;
  };
  const SegmentFeed feed{.setBase = setBase,
                         .sourcePath = setBase,
                         .fullSourcePath = fullSetBase,
                         .setMode = 0666,
                         .total = 0,
                         .more = [&fill, segmentSize](std::int64_t) { return fill(segmentSize); },
                         .copy =
                             [&](platform::File& segment, std::int64_t most) {
                               std::int64_t copied = 0;
                               // Small segments are hashed on this thread, which costs less
                               // than handing them over, and so is a segment that begins
                               // while the hasher has enough to do (see hashesHere).
                               const bool hashHere = hashes && hashes->hashesHere(most);
                               while (copied < most && fill(most - copied)) {
                                 if (hashHere) {
                                   hashes->hashHere(buffer, pending);
                                 } else if (hashes) {
                                   hashes->hash(pending);
                                 }
                                 segment.write(buffer, pending);
                                 copied += static_cast<std::int64_t>(pending);
                                 counter.add(static_cast<std::int64_t>(pending));
                                 pending = 0;
                               }
                               return copied;
                             },
                         .hashedAsCopied = hashes ? &*hashes : nullptr};
  std::int64_t offset = 0;
  // A stop that came while a read waited (the writer stopped too, and the input
  // ended) leaves no set that looks whole.
  const std::int32_t count = writeSet(feed, name, earlier, segmentSize, options.checksums, host, counter,
                                      &offset, [&counter] { counter.stopPoint(); });
  return SplitResult{mainPath, count, offset, options.checksums};
}

std::optional<SetLocation> locateSet(const std::string& mainFilePath, std::string* why) {
  std::optional<MainFileInfo> info = readMainFile(mainFilePath, why);
  if (!info) return std::nullopt;
  // Splitting never records a negative count; taking one as "no segments" would
  // replace the file at line 4's name with an empty one.
  if (info->segmentCount < 0) {
    if (why) *why = "line 5 holds a negative segment count";
    return std::nullopt;
  }
  std::string outputPath = platform::directoryPart(mainFilePath) + info->fileName;
  // A name the system would read as another one names no file of its own (on
  // Windows "notes." is notes, "aux.txt" a device, "Z:x" a file on Z:), whatever
  // form the main file's path has.
  if (const std::string own = platform::whyNotOwnName(info->fileName); !own.empty()) {
    if (why) *why = "line 4 is a name that " + own;
    return std::nullopt;
  }
  if (outputPath.empty() || leavesDirectory(outputPath, mainFilePath, info->fileName)) {
    if (why) *why = "line 4 names no file in the main file's directory";
    return std::nullopt;
  }
  return SetLocation{std::move(*info), std::move(outputPath)};
}

std::int64_t segmentsTotalSize(const std::string& outputPath, std::int32_t segmentCount,
                               const std::function<void()>& stopPoint) {
  std::int64_t total = 0;
  for (std::int32_t n = 1; n <= segmentCount; ++n) {
    if (stopPoint && n % kNamesBetweenStopPoints == 0) stopPoint();
    const platform::FileStatus segment =
        platform::readableFileStatus(SegmentFileName(outputPath, n));
    total += std::min(segment.size, kToTheEnd - total);
  }
  return total;
}

std::optional<JoinOutputLook> lookAtJoinOutput(const std::string& mainFilePath) {
  std::optional<SetLocation> set;
  try {
    set = locateSet(mainFilePath, nullptr);
  } catch (const platform::Error&) {
    return std::nullopt;  // the join says that the main file cannot be read
  }
  if (!set) return std::nullopt;
  JoinOutputLook look;
  look.outputPath = set->outputPath;
  const std::optional<platform::FileFacts> link = platform::fileFacts(look.outputPath, platform::Links::NoFollow);
  const std::optional<platform::FileFacts> output = platform::fileFacts(look.outputPath, platform::Links::Follow);
  if (!link || link->kind == platform::FileKind::Directory || !output) return std::nullopt;
  look.size = output->size;
  const std::optional<platform::FileFacts> main = platform::fileFacts(mainFilePath, platform::Links::Follow);
  look.newerThanMainFile = main && output->modifiedNs > main->modifiedNs;
  if (look.newerThanMainFile) return look;
  try {
    look.setSize = segmentsTotalSize(look.outputPath, set->info.segmentCount);
  } catch (const platform::Error&) {
    return std::nullopt;  // the join names the missing segment
  }
  return look;
}

namespace {

// The set's checksum list, read and checked against the set before anything is
// written, when the join verifies and one is there: anything at the list's name
// counts, a dangling link too (it is read, and an error names it, rather than
// joining unchecked). Held open, it cannot change until the join is over.
std::optional<ChecksumList> listToCheck(const SetLocation& set, const JoinOptions& options,
                                        ByteCounter& counter) {
  const std::string listPath = ChecksumListName(set.outputPath);
  if (!options.verify || !platform::fileFacts(listPath, platform::Links::NoFollow)) return std::nullopt;
  return std::optional<ChecksumList>(std::in_place, listPath, set.info.fileName, set.info.segmentCount,
                                     &counter);
}

// The new file that takes the output's name once complete. The file at outputPath
// is checked the way emptying it would be (read-only, in use, a directory, another
// user's file in a sticky directory) but left as it is: the new file is written
// beside it and takes its name only when complete, so any failure leaves it intact.
// Holding it locked keeps others from writing to it meanwhile; the new file takes
// its owner, group, permission bits (without set-ID bits) and ACL, as far as the
// segments let (see SegmentAppender).
void holdOutput(std::optional<platform::FileReplacement>& output, const std::string& outputPath,
                const std::string& fullOutputPath) {
  try {
    output.emplace(outputPath, 0666);
    output->holdTarget();
  } catch (const platform::Error& error) {
    throw RefusedError(Refusal::OutputNotReplaceable, outputPath, fullOutputPath, error);
  }
}

// Appends a join's segments, in order, to its new file, checking each against the
// checksum list when there is one.
class SegmentAppender {
 public:
  // With shareBlocks the copies may share the segments' blocks (a reflink), so each
  // segment is copied inside the kernel and hashed from where it landed; otherwise
  // the segments go through buffers that are hashed as they are written.
  SegmentAppender(platform::FileReplacement& output, ChecksumList* list, ByteCounter& counter,
                  bool shareBlocks)
      : m_output(output), m_list(list), m_counter(counter) {
    if (m_list && shareBlocks) m_hashes.emplace(&m_counter);
    if (m_list && !shareBlocks) m_buffers.emplace(&m_counter);
  }

  // Appends segment n of outputPath's set; returns the bytes appended.
  std::int64_t append(const std::string& outputPath, std::int32_t n, Host& host) {
    m_counter.stopPoint();
    const std::string segmentPath = SegmentFileName(outputPath, n);
    platform::FileStatus status;
    platform::File segment = openSegment(segmentPath, &status);
    m_readers.admitOnly(status);
    m_segmentBits &= status.mode;
    const std::int64_t appended = m_buffers ? appendHashed(segment, status.size, n)
                                  : m_hashes && HashPool::hashHere(status.size)
                                      ? appendSmall(segment, status.size, n)
                                      : appendCopied(segment, status.size, n);
    segment.close();
    host.segmentDone(n, appended, m_counter.done(), m_counter.total());
    if (m_hashes) {
      while (m_hashes->mustCollect()) checkOldest(outputPath);
    }
    if (m_buffers) {
      while (m_buffers->ready()) checkOldestHashed(outputPath);
    }
    m_offset += appended;
    return appended;
  }

  // Waits for the digests still being computed; the first that does not match
  // raises DamagedSegmentError.
  void finish(const std::string& outputPath) {
    while (m_hashes && m_hashes->pending() > 0) checkOldest(outputPath);
    while (m_buffers && m_buffers->pending() > 0) checkOldestHashed(outputPath);
    m_hashes.reset();
    m_buffers.reset();
  }

  std::int64_t bytes() const { return m_offset; }
  // Who the segments let read, and the bits they all have, as the files read were
  // when they were opened (a name switched to another file after a first look
  // counts as the file read).
  const platform::Readers& readers() const { return m_readers; }
  unsigned segmentBits() const { return m_segmentBits; }

 private:
  // The segment is read as it was when it was opened, under a lock that keeps
  // writers out: its size then, no more. A byte past that size at the end of the
  // read, or fewer bytes than it, means that it changed meanwhile (a writer that
  // ignores locks, a file system whose sizes are wrong), and the join would not be
  // the file the set describes: that stops the join. A segment whose size says 0 is
  // no exception: appending nothing for data that is there would lose it without a
  // word, and reading on to its end could mean reading without end.
  static platform::Error changed(const platform::File& segment, std::int64_t size, std::int64_t found) {
    return platform::Error(changedSegmentText(segment.fullPath(), size, found));
  }

  // A small segment is read once, and the bytes read are both written and hashed:
  // cheaper than a copy and a read back, and as sure. The read asks for one byte
  // more than the size, so that one call both reads the segment and shows where it
  // ends.
  std::int64_t appendSmall(platform::File& segment, std::int64_t segmentSize, std::int32_t n) {
    if (!m_small) m_small = std::make_unique_for_overwrite<char[]>(HashPool::kHashHereSize + 1);
    const auto size = static_cast<std::size_t>(segmentSize);
    std::size_t got = 0;
    while (got <= size) {
      const std::size_t more = segment.readSome(m_small.get() + got, size + 1 - got);
      got += more;
      // A read that delivers less than it was asked for met the end.
      if (more == 0 || got == size) break;
    }
    if (got != size) throw changed(segment, segmentSize, static_cast<std::int64_t>(got));
    m_output.file().write(m_small.get(), got);
    m_counter.add(static_cast<std::int64_t>(got));
    const auto appended = static_cast<std::int64_t>(got);
    const Digest digest = sha256Of(m_small.get(), got);
    if (m_hashes->pending() == 0) {
      // Nothing before it is still being hashed: checked at once.
      if (digest != m_list->nextDigest()) {
        throw DamagedSegmentError(segment.fullPath(), m_list->displayName());
      }
    } else {
      HashPool::Ticket done = HashPool::Ticket::of(n, appended);
      done.result = {digest, appended};
      m_hashes->submitDone(std::move(done));
    }
    return appended;
  }

  // Each segment is hashed as it landed: the pool reads the new file back at the
  // segment's place once the copy is done, while the next segment is copied. So a
  // segment that changes while it is read can only give a digest that does not
  // match, never a match over other bytes.
  std::int64_t appendCopied(platform::File& segment, std::int64_t size, std::int32_t n) {
    const std::int64_t appended = copyInSteps(m_output.file(), segment, size, m_counter);
    char past = 0;
    if (appended < size) throw changed(segment, size, appended);
    if (platform::readAt(segment, size, &past, 1) != 0) throw changed(segment, size, size + 1);
    if (m_hashes) {
      m_hashes->submit(HashPool::Ticket::of(n, appended), written(), m_offset, appended,
                       HashPool::hashHere(appended));
    }
    return appended;
  }

  // The segment is read into the hasher's buffers, and each buffer is written from
  // and hashed while the next is read: what is hashed is what was written. A small
  // segment is hashed on this thread, which costs less than handing it over, and so
  // is a segment that comes while the hasher has enough to do: both cores then hash,
  // each a segment of its own (see BufferHasher::hashesHere). Each read asks for one
  // byte more than the segment has left, so that a segment that grew shows without a
  // read of its own.
  std::int64_t appendHashed(platform::File& segment, std::int64_t size, std::int32_t n) {
    const bool here = m_buffers->hashesHere(size);
    std::int64_t got = 0;
    for (;;) {
      if (got > 0) m_counter.stopPoint();
      char* buffer = m_buffers->buffer();
      const std::int64_t left = size - got;
      const auto want = static_cast<std::size_t>(
          std::min<std::int64_t>(left + 1, static_cast<std::int64_t>(BufferHasher::kBufferSize)));
      // A read may deliver less than asked for (a pipe-like file system, a signal):
      // only a read that delivers nothing is the end.
      std::size_t more = 0;
      while (more < want) {
        const std::size_t delivered = segment.readSome(buffer + more, want - more);
        if (delivered == 0) break;
        more += delivered;
      }
      if (static_cast<std::int64_t>(more) > left) throw changed(segment, size, size + 1);
      if (more > 0) {
        if (here) {
          m_buffers->hashHere(buffer, more);
        } else {
          m_buffers->hash(more);
        }
        m_output.file().write(buffer, more);
        got += static_cast<std::int64_t>(more);
        m_counter.add(static_cast<std::int64_t>(more));
      }
      if (more < want) break;  // the segment ended
    }
    if (got < size) throw changed(segment, size, got);
    m_buffers->endPiece(n);
    return got;
  }

  // The digests are compared in order, so the first damaged segment is the one
  // reported.
  void checkOldestHashed(const std::string& outputPath) {
    const BufferHasher::Piece oldest = m_buffers->collect();
    if (oldest.digest != m_list->nextDigest()) {
      throw DamagedSegmentError(
          platform::fullPath(SegmentFileName(outputPath, static_cast<std::int32_t>(oldest.tag))),
          m_list->displayName());
    }
  }

  void checkOldest(const std::string& outputPath) {
    const HashPool::Ticket oldest = m_hashes->collect();
    if (oldest.error) std::rethrow_exception(oldest.error);
    if (oldest.result.digest != m_list->nextDigest() || oldest.result.length != oldest.length) {
      throw DamagedSegmentError(
          platform::fullPath(SegmentFileName(outputPath, static_cast<std::int32_t>(oldest.tag))),
          m_list->displayName());
    }
  }

  // The pool reads the new file through this; it never outlives the output.
  std::shared_ptr<platform::File> written() {
    return std::shared_ptr<platform::File>(std::shared_ptr<void>(), &m_output.file());
  }

  platform::FileReplacement& m_output;
  ChecksumList* m_list;
  ByteCounter& m_counter;
  std::optional<HashPool> m_hashes;      // where blocks may be shared
  std::optional<BufferHasher> m_buffers; // where they are not
  std::unique_ptr<char[]> m_small;  // a small segment's bytes, read once, and one more
  std::int64_t m_offset = 0;
  platform::Readers m_readers;
  unsigned m_segmentBits = 0666;
};

}  // namespace

JoinResult JoinFile(const std::string& mainFilePath, Host& host, JoinOptions options) {
  const std::string fullMainPath = platform::fullPath(mainFilePath);
  std::string why;
  const std::optional<SetLocation> set = locateSet(mainFilePath, &why);
  if (!set) throw RefusedError(mainFilePath, fullMainPath, why);
  // The segments and the list lie beside the main file; the joined file goes
  // there, or where the options put it.
  const std::string& setBase = set->outputPath;
  if (!options.directory.empty()) checkFolder(options.directory, "put the joined file into folder");
  const std::string outputPath = !options.outputPath.empty() ? options.outputPath
                                 : !options.directory.empty()
                                     ? platform::pathFrom(options.directory, set->info.fileName)
                                     : setBase;
  const std::string fullOutputPath = platform::fullPath(outputPath);
  const std::int32_t segmentCount = set->info.segmentCount;
  ByteCounter counter(host, 0, Interrupted(Operation::Join, mainFilePath, fullMainPath));
  checkOutputIsNoneOfTheSet(mainFilePath, *set, outputPath, fullOutputPath, counter);
  std::optional<ChecksumList> list = listToCheck(*set, options, counter);

  // What is at outputPath must let a new file take its name (see holdOutput); said
  // before anything else is looked at.
  try {
    platform::checkReplaceable(outputPath, platform::Replacing::ByNewFile);
  } catch (const platform::Error& error) {
    throw RefusedError(Refusal::OutputNotReplaceable, outputPath, fullOutputPath, error);
  }

  // Every segment must be there before anything is written, and its size is
  // known; a segment that is there but cannot be opened (in use) stops the
  // join when its turn comes, with the earlier file still intact. Segments are read
  // under shared locks: a set whose equal segments are links to one file
  // (hardlink, rdfind) joins, and still nobody may write them meanwhile.
  counter.setTotal(segmentsTotalSize(setBase, segmentCount, [&counter] { counter.stopPoint(); }));
  // The new file is written beside the file it replaces, which keeps its blocks
  // until the new one takes its name: the join needs room for the whole new file.
  if (options.checkFreeSpace) {
    checkFreeSpace(folderOf(outputPath), counter.total(),
                   segmentCount > 0 ? SegmentFileName(setBase, 1) : std::string());
  }

  std::optional<platform::FileReplacement> output;
  holdOutput(output, outputPath, fullOutputPath);
  const bool shareBlocks =
      segmentCount > 0 && platform::mayShareBlocks(SegmentFileName(setBase, 1), folderOf(outputPath));
  SegmentAppender segments(*output, list ? &*list : nullptr, counter, shareBlocks);
  for (std::int32_t n = 1; n <= segmentCount; ++n) segments.append(setBase, n, host);
  segments.finish(setBase);

  // The joined file lets nobody read whom some segment did not let read: the owner,
  // group, bits and ACL of the file it replaces are kept only as far as that holds.
  // A new name gets no more than every segment allows (a private set joins into a
  // private file), plus write for the owner, as the split gives its segments.
  output->limitReaders(segments.readers(), segments.segmentBits() | 0200);
  // The flush of a file that replaces another can take seconds; a stop that comes
  // meanwhile is still honoured, and the old file stays.
  output->flush();
  counter.stopPoint();
  output->commit();
  return JoinResult{outputPath, segmentCount, segments.bytes(), list.has_value()};
}

StreamedSegmentError::StreamedSegmentError(std::int64_t offset, const std::string& cause)
    : platform::Error("The output is wrong from byte " + std::to_string(offset) + " on: " + cause),
      m_offset(offset) {}

JoinResult JoinToStream(const std::string& mainFilePath, Host& host, ByteSink& sink, bool verify) {
  const std::string fullMainPath = platform::fullPath(mainFilePath);
  std::string why;
  const std::optional<SetLocation> set = locateSet(mainFilePath, &why);
  if (!set) throw RefusedError(mainFilePath, fullMainPath, why);
  const std::string& setBase = set->outputPath;
  const std::int32_t segmentCount = set->info.segmentCount;
  ByteCounter counter(host, 0, Interrupted(Operation::Join, mainFilePath, fullMainPath));
  std::optional<ChecksumList> list = listToCheck(*set, JoinOptions{.verify = verify, .outputPath = {}, .directory = {}, .checkFreeSpace = false}, counter);
  counter.setTotal(segmentsTotalSize(setBase, segmentCount, [&counter] { counter.stopPoint(); }));

  // With a list, each buffer is hashed on the hasher's thread while the next one is
  // read and written: what is hashed is the buffer that went to the sink. Without
  // one, a single buffer of the same size serves.
  std::optional<BufferHasher> hashes;
  std::unique_ptr<char[]> plain;
  if (list) {
    hashes.emplace(&counter);
  } else {
    plain = std::make_unique_for_overwrite<char[]>(BufferHasher::kBufferSize);
  }
  // Where each segment whose digest is still to come began in the output.
  std::deque<std::int64_t> starts;
  const auto checkOldest = [&] {
    const BufferHasher::Piece oldest = hashes->collect();
    const std::int64_t start = starts.front();
    starts.pop_front();
    if (oldest.digest != list->nextDigest()) {
      throw StreamedSegmentError(
          start, damagedSegmentText(platform::fullPath(SegmentFileName(setBase, static_cast<std::int32_t>(oldest.tag))),
                                    list->displayName()));
    }
  };
  std::int64_t offset = 0;
  // What went into the stream stays there: a stop says how much did.
  try {
    for (std::int32_t n = 1; n <= segmentCount; ++n) {
      counter.stopPoint();
      const std::int64_t start = offset;
      bool writing = false;
      try {
        platform::FileStatus status;
        platform::File segment = openSegment(SegmentFileName(setBase, n), &status);
        // Hashed here when small, or when the hasher has enough to do (see appendHashed).
        const bool hashHere = hashes && hashes->hashesHere(status.size);
        std::int64_t got = 0;
        for (;;) {
          char* buffer = hashes ? hashes->buffer() : plain.get();
          const std::size_t more = segment.readSome(buffer, BufferHasher::kBufferSize);
          if (more == 0) break;
          // Only the bytes the segment had when it was opened go out.
          const auto kept = static_cast<std::size_t>(
              std::min<std::int64_t>(static_cast<std::int64_t>(more), status.size - got));
          if (hashHere) {
            hashes->hashHere(buffer, kept);
          } else if (hashes) {
            hashes->hash(kept);
          }
          writing = true;
          sink.write(buffer, kept);
          writing = false;
          got += static_cast<std::int64_t>(kept);
          offset += static_cast<std::int64_t>(kept);
          counter.add(static_cast<std::int64_t>(kept));
          if (kept < more) throw platform::Error(changedSegmentText(segment.fullPath(), status.size, got + 1));
        }
        if (got < status.size) throw platform::Error(changedSegmentText(segment.fullPath(), status.size, got));
        segment.close();
        if (hashes) {
          hashes->endPiece(n);
          starts.push_back(start);
          while (hashes->ready()) checkOldest();
        }
        host.segmentDone(n, got, counter.done(), counter.total());
      } catch (const Interrupted&) {
        throw;
      } catch (const StreamedSegmentError&) {
        throw;
      } catch (const platform::Error& error) {
        if (writing) throw;
        // A segment before this one whose digest was still to come may be where the
        // output went wrong first.
        while (hashes && hashes->pending() > 0) checkOldest();
        throw StreamedSegmentError(start, error.what());
      }
    }
    while (hashes && hashes->pending() > 0) checkOldest();
  } catch (const Interrupted& stopped) {
    throw stopped.withStreamedBytes(offset);
  }
  return JoinResult{"-", segmentCount, offset, list.has_value()};
}

}  // namespace splitset
