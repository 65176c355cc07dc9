#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "splitset/host.h"
#include "splitset/main_file.h"
#include "splitset/progress.h"  // Interrupted

namespace splitset {

// The largest segment size in kilobytes of 1024 bytes.
inline constexpr std::int32_t kMaxSegmentSizeKB = 1'000'000'000;

// P + ".fsm".
std::string MainFileName(const std::string& sourcePath);

// Whether name ends in ".fsm" in any letter case, as the name of a main file does
// (the window and the desktop choose Join for such a file).
bool looksLikeMainFileName(const std::string& name);

// base + "." + n + ".fss", n in decimal without sign or leading zeros.
std::string SegmentFileName(const std::string& base, std::int32_t n);

struct SplitOptions {
  // Write the checksum list "<sourcePath>.sha256sums" beside the main file.
  bool checksums = true;
  // The folder the set goes into, named after the source's file name; "" for the
  // source's own folder. It must be there and be a folder.
  std::string directory;
  // Refuse at once, writing nothing, a set that the free space of its file system
  // cannot hold (NotEnoughSpaceError).
  bool checkFreeSpace = true;
};

// What a split made.
struct SplitResult {
  std::string mainFilePath;  // the main file, written last
  std::int32_t segmentCount = 0;
  std::int64_t bytes = 0;  // in all the segment files
  bool checksumList = false;  // whether "<sourcePath>.sha256sums" was written
};

// Why a split or a join would not begin, for the front ends to say in their own words.
enum class Refusal {
  SourceUnreadable,      // a split's source cannot be opened
  MainFileCorrupted,     // a join's main file describes no set that can be joined
  OutputNotReplaceable,  // a join cannot put a new file at its output's name
};

// The error that tells a Refusal. path() is the file concerned as the operation was
// given it (the source, the main file, the output), fullPath() that file in full,
// and reason() what is wrong with it: the system's reason (kind() and code() as the
// system gave them), or for a corrupted main file what is wrong in it ("its first
// line is not ..."). Nothing was changed on disk.
class RefusedError : public platform::Error {
 public:
  // The refusal that cause, an error about path, led to; a cause about another file
  // is told whole as the reason.
  RefusedError(Refusal refusal, const std::string& path, const std::string& fullPath,
               const platform::Error& cause);
  // A corrupted main file: why says what is wrong in it.
  RefusedError(const std::string& mainFilePath, const std::string& fullMainPath, const std::string& why);

  Refusal refusal() const { return m_refusal; }

 private:
  Refusal m_refusal;
};

// Raised before anything is written when what a split or a join would write does
// not fit in the free space of the file system that holds folder: it needs needed()
// bytes there (what replacing earlier files of the same names frees already taken
// off), and free() are free. Where the copy may share blocks with what it copies
// (XFS, Btrfs), or the file system tells no free space, nothing is refused. path()
// is the folder as the operation named it, fullPath() in full; kind() NoSpace.
class NotEnoughSpaceError : public platform::Error {
 public:
  NotEnoughSpaceError(const std::string& folder, const std::string& fullFolder, std::int64_t needed,
                      std::int64_t free);

  std::int64_t needed() const { return m_needed; }
  std::int64_t free() const { return m_free; }

 private:
  std::int64_t m_needed;
  std::int64_t m_free;
};

// The set that a split of sourcePath would replace.
struct EarlierSet {
  bool mainFile = false;  // something other than a directory is at MainFileName(sourcePath)
  // Its segments 1 to segmentCount: those its main file counts, when that is a main
  // file of this name's set, and every number after them that is there (segments
  // whose main file is gone or counts fewer).
  std::int32_t segmentCount = 0;

  bool present() const { return mainFile || segmentCount > 0; }
};

// Looks for the set that a split of sourcePath would replace, calling stopPoint (when
// given) every few thousand names. Raises only what stopPoint raises.
EarlierSet findEarlierSet(const std::string& sourcePath, const std::function<void()>& stopPoint = {});

// Cuts sourcePath (used exactly as given, not trimmed) into segment files of
// segmentSizeKB * 1024 bytes, then writes the checksum list (unless switched off)
// and last the main file beside them, in the source's folder or in
// options.directory (a folder that is not there, or no folder, raises
// platform::Error before anything is looked at). The set's bytes are the same
// wherever it goes. The set's files are named after the source's
// name as the system records it (the same as given, except on Windows, where a
// name in other letters, with dots the system drops or a short name gives the name
// on disk), and line 4 records that name. An earlier set of that name
// (findEarlierSet) is replaced whole: every name the split will replace or remove is
// checked first, and a refusal there leaves the earlier set as it was; then its main
// file and list are removed before the first segment, and once the new set is
// complete its segments past the new count go too. A source that cannot be opened
// raises RefusedError (SourceUnreadable). A source that changed while it was split
// (its identity, size or change time at the end differ from those at the start)
// raises "\"<source>\" changed while it was split: ...". Any failure raises
// platform::Error, leaving no main file and no list, and removes the segment files
// this split had written, and the earlier set's remaining segments once its main file
// was removed (the text then ends in ", and the earlier set of that name was removed
// too"); when the host asked to stop, that is Interrupted (Operation::Split, on the
// source as the set names it, saying what became of the earlier set). segmentSizeKB
// must be 1 to kMaxSegmentSizeKB.
SplitResult SplitFile(const std::string& sourcePath, std::int32_t segmentSizeKB, Host& host,
                      SplitOptions options = {});

// Where SplitStream reads its bytes from: a pipe, standard input.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // What one read of up to count bytes delivers, 0 only at the end. Raises
  // platform::Error when the read fails.
  virtual std::size_t readSome(void* buffer, std::size_t count) = 0;
};

// Splits what input delivers up to its end into the set of a file called name (a
// plain name, without a folder part) in options.directory, or in the working folder:
// the set that SplitFile makes of a file of that name holding those bytes. Each
// segment is written as the bytes arrive, through a few bounded buffers, and its
// digest is taken over the very buffers written to it; the list and the main file
// follow once the input has ended. A name with a folder part, or one
// a main file cannot record, raises platform::Error before anything is read. An
// earlier set of the name is replaced as SplitFile replaces it, and a failure (a
// read error) or a stop (Interrupted, Operation::Split on the set's name) removes
// what was written as there. The free space is not looked at: the size is unknown.
SplitResult SplitStream(ByteSource& input, const std::string& name, std::int32_t segmentSizeKB,
                        Host& host, SplitOptions options = {});

struct JoinOptions {
  // Check the segments against the set's checksum list when there is one.
  bool verify = true;
  // The path of the joined file, in place of line 4's name in the main file's
  // folder; "" for that.
  std::string outputPath;
  // The folder the file named by line 4 goes into; "" for the main file's folder.
  // It must be there and be a folder. Not together with outputPath.
  std::string directory;
  // Refuse at once, writing nothing, a joined file that the free space of its file
  // system cannot hold (NotEnoughSpaceError).
  bool checkFreeSpace = true;
};

// Raised by JoinFile when a segment file's SHA-256 digest is not the one its set's
// checksum list gives: "Segment file "<segment>" is damaged: its SHA-256 checksum
// does not match "<list>"", both full paths.
class DamagedSegmentError : public platform::Error {
 public:
  DamagedSegmentError(const std::string& segmentPath, const std::string& listPath);
};

// The text of DamagedSegmentError (and of a damaged segment found by VerifySet).
std::string damagedSegmentText(const std::string& segmentPath, const std::string& listPath);

// The text of the error a join raises, and a verify reports, for a segment file that
// by the end of its read held other than the bytes it had when it was opened:
// "Segment file "<segment>" changed while it was read: it has 100 of the 1024 bytes
// it had when it was opened" (fewer), or "... it has more than the 0 bytes it had
// when it was opened" (more). segmentPath as given (a full path).
std::string changedSegmentText(const std::string& segmentPath, std::int64_t openedSize,
                               std::int64_t found);

// Opens segment file path for reading, as a join and a verify read it: under a
// shared lock, with what it was at the open in *status. A file on a pseudo file
// system (procfs, sysfs, ...) is refused, since its size tells nothing of what it
// would deliver: "Cannot open file "<path>". It is on the pseudo file system
// "proc", which holds no segment files". Otherwise raises what
// platform::File::openRead raises.
platform::File openSegment(const std::string& path, platform::FileStatus* status);

// What a join made.
struct JoinResult {
  std::string outputPath;  // the rebuilt file
  std::int32_t segmentCount = 0;
  std::int64_t bytes = 0;
  bool verified = false;  // every segment matched the set's checksum list
};

// Rebuilds the file that the main file at mainFilePath (not trimmed) describes, in
// the main file's directory, or at options.outputPath, or under line 4's name in
// options.directory. A main file that describes no set that can be joined
// raises RefusedError (MainFileCorrupted), so does an output name that a new file
// cannot take (OutputNotReplaceable), both before anything is written; other
// failures raise platform::Error (Interrupted, Operation::Join on the main file, when
// the host asked to stop). A line 4 that the system would read as another name (on Windows "notes." for notes, a
// device's name, a drive or a stream) is MainFileCorrupted; an output that is a file
// of the set itself (the main file, a segment file, the checksum list, reached
// through any name or link) is OutputNotReplaceable. A file
// already at the output path survives any failure, and no temporary is left.
// With a checksum list "<output path>.sha256sums" beside the set (and verify on), the
// list must name exactly the set's segment files, checked before anything is written
// (else platform::Error naming the list), and every segment must match its digest:
// the first that does not raises DamagedSegmentError. Where the new file may share
// the segments' blocks (XFS, Btrfs), each segment is copied inside the kernel and
// hashed from the new file; elsewhere the segments go through a few bounded buffers,
// each hashed while it is written and the next one read, so that the digest is
// taken over the very bytes written.
JoinResult JoinFile(const std::string& mainFilePath, Host& host, JoinOptions options = {});

// Where JoinToStream writes the joined bytes, in order: a pipe, standard output.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Takes all count bytes, or raises (what it raises goes through JoinToStream
  // untouched).
  virtual void write(const void* data, std::size_t count) = 0;
};

// Raised by JoinToStream for a segment that is damaged, missing, unreadable or
// changed once bytes may have gone out: "The output is wrong from byte <offset>
// on: <what is wrong with the segment>", the segment named in full. The bytes
// before offset are the joined file's.
class StreamedSegmentError : public platform::Error {
 public:
  StreamedSegmentError(std::int64_t offset, const std::string& cause);

  std::int64_t offset() const { return m_offset; }

 private:
  std::int64_t m_offset;
};

// Writes the file that the main file at mainFilePath describes to sink, segment by
// segment, through a few bounded buffers. With verify and a checksum list beside
// the set, the list must name exactly the set's segment files (checked before
// anything is written), and each segment's digest, taken over the very buffers
// handed to sink (hashed while the next ones are read), must match; the first that does not raises StreamedSegmentError, since what went out
// cannot be taken back. A corrupted main file raises RefusedError
// (MainFileCorrupted), a segment missing at the start platform::Error, both before
// anything is written; a stop raises Interrupted (Operation::Join).
JoinResult JoinToStream(const std::string& mainFilePath, Host& host, ByteSink& sink, bool verify = true);

// Where the set of a main file lies: what the main file says, and the path of the
// file a join rebuilds (the main file's directory followed by line 4), of which the
// segment files' and the checksum list's names are formed.
struct SetLocation {
  MainFileInfo info;
  std::string outputPath;
};

// Reads the main file at mainFilePath and checks it as a join does. Nothing when it
// is corrupted; then *why, when given, says what is wrong (see
// MainFileReader::finish). Raises platform::Error when it cannot be opened or read.
std::optional<SetLocation> locateSet(const std::string& mainFilePath, std::string* why);

// The sum of the sizes of the set's segment files 1 to segmentCount beside
// outputPath, saturated at the largest 64-bit size; stopPoint, when given, is called
// every few thousand names. Raises platform::Error for the first segment that is
// missing or cannot be read.
std::int64_t segmentsTotalSize(const std::string& outputPath, std::int32_t segmentCount,
                               const std::function<void()>& stopPoint = {});

// What a join of a main file would replace: the file at the name line 4 gives.
struct JoinOutputLook {
  std::string outputPath;
  // Changed after the main file was, so perhaps not the set's.
  bool newerThanMainFile = false;
  std::int64_t size = 0;
  // The sum of the segments' sizes, which the joined file will have; -1 when not
  // looked at (the file is newer, which says enough).
  std::int64_t setSize = -1;
};

// Looks at what a join of mainFilePath would replace. Nothing when no file is at
// the output's name, or when the main file, the file or a segment cannot be looked
// at: the join then reports what is wrong. Looks at every segment's size, so a
// window runs it off its event thread.
std::optional<JoinOutputLook> lookAtJoinOutput(const std::string& mainFilePath);

}  // namespace splitset
