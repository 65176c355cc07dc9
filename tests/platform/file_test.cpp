/*
 * Checks the platform file layer against real files on disk: opening, creating, locking, copying,
 * replacing, deleting, reading facts and listing folders. The tests get a fresh temporary folder
 * from the fixture, build their files with plain streams or system calls, and then look at results
 * from outside the layer, so a mistake in it can't hide itself. Failures are captured by handing a
 * lambda to errorOf and comparing the whole text, where an empty text means the call went through.
 * The current directory is shared by the whole process, so tests that change it put it back before
 * they compare.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "../error_of.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/path.h"
#include "platform/file_access.h"

namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::Share;

using testing_support::errorOf;

// GoogleTest builds a new object of this class for each test, so no test sees files another one
// left in the folder.
class FileTest : public ::testing::Test {
 protected:
  // A failed ASSERT here skips the test body, but TearDown still runs; m_dir is then empty and
  // there is nothing to remove.
  void SetUp() override {
    std::string pattern = "/tmp/dezevira-platform-XXXXXX";
    // mkdtemp overwrites the six X's in place, so it needs a writable buffer, and afterwards the
    // string holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    m_dir = pattern + "/";
  }
  // The error_code overload keeps a failed cleanup from throwing. Read-only files go too, since
  // unlinking needs write permission on the folder and not on the file, and links are removed
  // without touching what they lead to.
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(m_dir, ignored);
  }
  std::string path(const std::string& name) const { return m_dir + name; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return. Empty bytes still create the file.
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  // Takes no lock, so it can look at a file while a File holds it with Share::None. A missing file
  // reads as "".
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A set makes the comparison independent of the order the folder gives its names in, and shows
  // stray temporary files as extra names.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) names.insert(entry.path().filename());
    return names;
  }
  // Replaces the whole mode, giving 0440 whatever it was before.
  void makeReadOnly(const std::string& name) const {
    fs::permissions(path(name), fs::perms::owner_read | fs::perms::group_read);
  }

  // Ends in "/", so path() only has to append, and path("") is the folder itself with its final
  // slash.
  std::string m_dir;
};

// The modification time to the nanosecond, through a link too; nothing without a file.
TEST_F(FileTest, ModificationTimeIsReadToTheNanosecond) {
  write("f", "x");
  // The first entry is the access time, left as it is by UTIME_OMIT; the second sets the
  // modification time to 1700000000 s plus 123456789 ns, which is the single number expected
  // below.
  const timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000, 123'456'789}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path("f").c_str(), times, 0), 0);
  fs::create_symlink(path("f"), path("link"));
  EXPECT_EQ(platform::fileFacts(path("f"), platform::Links::Follow)->modifiedNs, 1'700'000'000'123'456'789LL);
  EXPECT_EQ(platform::fileFacts(path("link"), platform::Links::Follow)->modifiedNs, 1'700'000'000'123'456'789LL);
  EXPECT_EQ(platform::fileFacts(path("missing"), platform::Links::Follow), std::nullopt);
}

// Relative names must come back resolved: "sub/../missing" is reported as "missing" directly in
// the folder, although "sub" does not exist.
TEST_F(FileTest, ErrorTextsNameTheFullPathAndTheReason) {
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(m_dir));
  const std::string open = errorOf([] { File::openRead("sub/../missing", Share::Any); });
  const std::string create = errorOf([] { File::create("nodir/new"); });
  const std::string directory = errorOf([] { File::openRead(".", Share::Any); });
  ASSERT_TRUE(platform::setCurrentDirectory(previous));

  const std::string dir = platform::fullPath(m_dir);  // ends in "/"
  EXPECT_EQ(open, "Cannot open file \"" + dir + "missing\". No such file or directory");
  EXPECT_EQ(create, "Cannot create file \"" + dir + "nodir/new\". No such file or directory");
  // "." resolves to the folder without its final slash, so the last character of dir is cut off.
  EXPECT_EQ(directory, "Cannot open file \"" + dir.substr(0, dir.size() - 1) + "\". Is a directory");
}

// An open file's errors name it as it was opened, whatever the current directory
// is by the time they come.
TEST_F(FileTest, AnOpenFileIsNamedInFullAsItWasOpened) {
  write("f", "x");
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(m_dir));
  File file = File::openRead("f", Share::Any);
  // Moves away before the failure: a name resolved only when the error is made would come out as
  // "/f". The result is kept and asserted later, since returning here would leave the process in
  // the wrong directory.
  const bool moved = platform::setCurrentDirectory("/");
  std::optional<platform::Error> error;
  try {
    file.write("y", 1);  // open for reading only
  } catch (const platform::Error& e) {
    error = e;
  }
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  ASSERT_TRUE(moved);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->operation(), "write file");
  // path() keeps the name as the caller gave it, while fullPath() holds what it meant at the time
  // of opening.
  EXPECT_EQ(error->path(), "f");
  EXPECT_EQ(error->fullPath(), path("f"));
  EXPECT_EQ(error->code(), EBADF);
}

// The kind says what went wrong, for code that acts on it without the system's numbers.
TEST_F(FileTest, ErrorsTellTheirKind) {
  using platform::ErrorKind;
  write("f", "content");
  write("ro", "keep me");
  makeReadOnly("ro");
  // Must outlive the loop below, because the "in use" case depends on its lock.
  const File held = File::openRead(path("f"), Share::None);
  // The lambdas run only in the loop, one at a time. The 300-character name is over the 255 bytes
  // that Linux file systems commonly allow for one name.
  const struct {
    const char* name;
    std::function<void()> failing;
    ErrorKind kind;
  } cases[] = {
      {"missing", [&] { File::openRead(path("missing"), Share::Any); }, ErrorKind::NotFound},
      {"no such folder", [&] { File::create(path("nodir/new")); }, ErrorKind::NotFound},
      {"in use", [&] { File::openRead(path("f"), Share::Read); }, ErrorKind::InUse},
      {"read-only", [&] { File::create(path("ro")); }, ErrorKind::AccessDenied},
      {"a directory", [&] { File::openRead(m_dir, Share::Any); }, ErrorKind::IsDirectory},
      {"a name too long", [&] { File::create(path(std::string(300, 'n'))); }, ErrorKind::NameTooLong},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(testing_support::errorKindOf(c.failing), c.kind) << c.name;
  }
}

// The kernel lets root write despite the mode, and lets anyone who may write to the folder unlink
// a read-only file in it. The refusals expected here therefore can't rest on the kernel's
// permission checks alone.
TEST_F(FileTest, ReadOnlyFilesAreRefusedEvenForRoot) {
  write("ro", "keep me");
  makeReadOnly("ro");
  const std::string denied = "\"" + path("ro") + "\". Access denied";
  EXPECT_EQ(errorOf([&] { File::create(path("ro")); }), "Cannot create file " + denied);
  EXPECT_EQ(errorOf([&] { platform::deleteFile(path("ro")); }), "Cannot delete file " + denied);
  // Clearing the way for a new file is reported as a failure to create it, not to delete the old
  // one.
  EXPECT_EQ(errorOf([&] { platform::removeForReplacement(path("ro")); }),
            "Cannot create file " + denied);
  EXPECT_EQ(read("ro"), "keep me");
  // Reading is fine.
  File file = File::openRead(path("ro"), Share::None);
  char buffer[16];
  // "keep me" has 7 bytes, so the read stops short of the 16 asked for.
  EXPECT_EQ(file.read(buffer, sizeof buffer), 7u);
}

TEST_F(FileTest, ReadOnlyAttribute) {
  write("f", "x");
  // value() throws when there is no file, so a missing one can't pass for a writable one.
  const auto readOnly = [](const std::string& name) {
    return platform::fileFacts(name, platform::Links::Follow).value().readOnly;
  };
  EXPECT_FALSE(readOnly(path("f")));
  ASSERT_TRUE(platform::setReadOnly(path("f"), true));
  EXPECT_TRUE(readOnly(path("f")));
  // Every write bit has to be gone, the group's and the others' as well as the owner's.
  EXPECT_EQ(fs::status(path("f")).permissions() & fs::perms::all & (fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write), fs::perms::none);
  ASSERT_TRUE(platform::setReadOnly(path("f"), false));
  EXPECT_FALSE(readOnly(path("f")));
  EXPECT_FALSE(readOnly(m_dir));
  EXPECT_EQ(platform::fileFacts(m_dir, platform::Links::Follow)->kind, platform::FileKind::Directory);
  EXPECT_EQ(platform::fileFacts(path("none"), platform::Links::Follow), std::nullopt);
  // A missing file is reported by the result, not by an exception.
  EXPECT_FALSE(platform::setReadOnly(path("none"), true));
}

// Two opens within one process conflict just as those of two programs would. Share::None excludes
// both None and Read, Read goes together with Read but not with None, and Any gets through even
// while the file is held.
TEST_F(FileTest, LocksRefuseOtherOpens) {
  write("f", "content");
  const std::string inUse = "\"" + path("f") + "\". The file is in use by another program";
  {
    const File held = File::openRead(path("f"), Share::None);
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::Read); }), "Cannot open file " + inUse);
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::None); }), "Cannot open file " + inUse);
    EXPECT_EQ(errorOf([&] { File::create(path("f")); }), "Cannot create file " + inUse);
    EXPECT_EQ(errorOf([&] { platform::deleteFile(path("f")); }), "Cannot delete file " + inUse);
    EXPECT_EQ(errorOf([&] { platform::removeForReplacement(path("f")); }),
              "Cannot create file " + inUse);
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::Any); }), "");
    // The refused create must find the lock before it truncates anything.
    EXPECT_EQ(read("f"), "content") << "a refused create must not empty the file";
  }
  {
    const File reader = File::openRead(path("f"), Share::Read);
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::Read); }), "");
    EXPECT_EQ(errorOf([&] { File::openRead(path("f"), Share::None); }), "Cannot open file " + inUse);
  }
  // Both holders went out of scope with their blocks, so the same call that was refused above now
  // succeeds.
  platform::removeForReplacement(path("f"));
  EXPECT_FALSE(fs::exists(path("f")));
  EXPECT_NO_THROW(platform::removeForReplacement(path("f"))) << "nothing to remove is fine";
}

// A file its owner may only write (mode 0200) is checked for a lock like any other
// before a new file takes its name. Root may read any file, so root runs the checks
// as "nobody" in a child process.
TEST_F(FileTest, AFileThatMayOnlyBeWrittenIsStillInUse) {
  write("w", "content");
  ASSERT_EQ(::chmod(path("w").c_str(), 0200), 0) << std::strerror(errno);
  // "" when every check passes, else what went wrong.
  const auto checks = [&]() -> std::string {
    // Opened for writing only, because mode 0200 refuses the owner a read; flock works on a
    // descriptor of either kind.
    const int holder = ::open(path("w").c_str(), O_WRONLY | O_CLOEXEC);
    if (holder < 0 || ::flock(holder, LOCK_EX | LOCK_NB) != 0) return "cannot hold the file";
    const std::string inUse = "\"" + path("w") + "\". The file is in use by another program";
    std::string failed;
    // Differences are gathered as text, since an EXPECT that fails in a forked child would not
    // reach the parent's test result.
    const auto expect = [&](const std::string& got, const std::string& want) {
      if (got != want) failed += "\"" + got + "\" instead of \"" + want + "\"\n";
    };
    expect(errorOf([&] { File::create(path("w")); }), "Cannot create file " + inUse);
    expect(errorOf([&] { platform::deleteFile(path("w")); }), "Cannot delete file " + inUse);
    expect(errorOf([&] { platform::removeForReplacement(path("w")); }), "Cannot create file " + inUse);
    ::close(holder);
    if (!fs::exists(path("w"))) failed += "the file was removed\n";
    return failed;
  };
  // An ordinary user is already bound by the mode, so the checks can run right here.
  if (::geteuid() != 0) {
    EXPECT_EQ(checks(), "");
    return;
  }
  constexpr uid_t kNobody = 65534;
  // The folder from mkdtemp is open to its owner only, so nobody must own it to get in, and must
  // own the file for the owner's write bit to apply.
  ASSERT_EQ(::chown(m_dir.c_str(), kNobody, kNobody), 0) << std::strerror(errno);
  ASSERT_EQ(::chown(path("w").c_str(), kNobody, kNobody), 0) << std::strerror(errno);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0) << std::strerror(errno);
  if (child == 0) {
    ::close(report[0]);
    std::string failed = "cannot become nobody";
    // The group goes first: once the user id is given up, the process may no longer change its
    // group.
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) failed = checks();
    // The child then leaves through _exit, so that it runs neither exit handlers nor TearDown,
    // which would delete the folder under the parent.
    const ssize_t written = ::write(report[1], failed.data(), failed.size());
    ::_exit(written == static_cast<ssize_t>(failed.size()) ? 0 : 1);
  }
  ::close(report[1]);
  std::string failed;
  char piece[256];
  // read gives 0 only when every write end is closed, which is why the parent closes its own copy
  // before this loop; otherwise it would wait forever.
  for (ssize_t got; (got = ::read(report[0], piece, sizeof piece)) > 0;) failed.append(piece, static_cast<std::size_t>(got));
  ::close(report[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that died before reporting also leaves an empty text, so the exit status has to be
  // checked as well.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(failed, "");
}

// A plain blocking open of a FIFO waits for the other end, so a layer that used one would hang
// this test instead of failing it.
TEST_F(FileTest, FifoIsRefusedWithoutWaitingForAReader) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0) << std::strerror(errno);
  EXPECT_NE(errorOf([&] { File::create(path("fifo")); }), "");
  EXPECT_EQ(errorOf([&] { File::openRead(path("fifo"), platform::Share::None); }),
            "Cannot open file \"" + path("fifo") + "\". Not a regular file");
}

TEST_F(FileTest, DeviceIsNotReadAsAFile) {
  // /dev/zero never ends: reading it as a source would write segments until the disk
  // is full.
  EXPECT_EQ(errorOf([&] { File::openRead("/dev/zero", platform::Share::Any); }),
            "Cannot open file \"/dev/zero\". Not a regular file");
}

// A file that the kernel makes up as it is read is told apart from a stored one
// when it is opened: its size says nothing of what it holds.
TEST_F(FileTest, TheOpenTellsThePseudoFileSystemAFileIsOn) {
  write("plain", "x");
  // The link itself lies on an ordinary file system; what counts is the file it leads to.
  fs::create_symlink("/proc/self/pagemap", path("link to proc"));
  // This file lies outside the fixture's folder, so the process id keeps simultaneous runs apart,
  // and the test removes it itself at the end.
  const std::string shm = "/dev/shm/dezevira-platform-" + std::to_string(::getpid());
  std::ofstream(shm) << "x";
  const struct {
    std::string path;
    std::string pseudo;  // "" for a file system that stores files
  } cases[] = {
      {path("plain"), ""},
      {shm, ""},  // tmpfs, which has no device either
      {"/proc/self/status", "proc"},
      {path("link to proc"), "proc"},
      {"/sys/kernel/mm/transparent_hugepage/enabled", "sysfs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Containers and some kernels lack some of these paths, so such a case is noted and skipped
    // rather than failed.
    if (!fs::exists(c.path)) {
      std::cout << "[   NOTE   ] case \"" << c.path << "\" left out: not on this system" << std::endl;
      continue;
    }
    platform::FileStatus status;
    // A text no case expects: if the open left the field alone, even the cases that want "" would
    // fail.
    status.pseudoFileSystem = "not looked at";
    const File file = File::openRead(c.path, Share::Any, &status);
    EXPECT_EQ(status.pseudoFileSystem, c.pseudo);
  }
  fs::remove(shm);
}

// The kind of what a name leads to, or of the name itself; a regular file only
// where one is.
TEST_F(FileTest, FileFactsTellTheKind) {
  using platform::FileKind;
  using platform::Links;
  write("plain", "x");
  fs::create_directory(path("dir"));
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0) << std::strerror(errno);
  fs::create_symlink(path("plain"), path("link"));
  // Its target is never created, so following it finds nothing, while the link itself still has a
  // kind.
  fs::create_symlink(path("missing"), path("dangling"));
  const struct {
    std::string path;
    Links links;
    std::optional<FileKind> kind;
  } cases[] = {
      {path("plain"), Links::Follow, FileKind::Regular},
      {path("link"), Links::Follow, FileKind::Regular},
      {path("link"), Links::NoFollow, FileKind::SymbolicLink},
      {path("dangling"), Links::Follow, std::nullopt},
      {path("dangling"), Links::NoFollow, FileKind::SymbolicLink},
      {path("dir"), Links::Follow, FileKind::Directory},
      {path("fifo"), Links::Follow, FileKind::Fifo},
      {"/dev/null", Links::Follow, FileKind::CharacterDevice},
      {path("missing"), Links::Follow, std::nullopt},
  };
  for (const auto& c : cases) {
    const std::optional<platform::FileFacts> facts = platform::fileFacts(c.path, c.links);
    EXPECT_EQ(facts ? std::optional(facts->kind) : std::nullopt, c.kind) << c.path;
  }
  // A link followed is the file it leads to; the link itself is another.
  const platform::FileStamp plain = platform::fileFacts(path("plain"), Links::NoFollow)->stamp;
  EXPECT_TRUE(platform::fileFacts(path("link"), Links::Follow)->stamp.sameFile(plain));
  EXPECT_FALSE(platform::fileFacts(path("link"), Links::NoFollow)->stamp.sameFile(plain));
  // The size is that of the one byte "x"; a link's own size would be the length of the path it
  // holds.
  EXPECT_EQ(platform::fileFacts(path("link"), Links::Follow)->size, 1);
}

TEST_F(FileTest, ReadAndWriteAndCopy) {
  File out = File::create(path("out"));
  out.write("0123456789", 10);
  out.close();
  EXPECT_EQ(read("out"), "0123456789");

  write("src", "abcdefghij");
  File source = File::openRead(path("src"), Share::None);
  EXPECT_EQ(source.size(), 10);
  char first[3];
  // Moves the source to offset 3, so the copies below take "defg", then the remaining "hij", then
  // nothing.
  ASSERT_EQ(source.read(first, 3), 3u);
  File target = File::create(path("copy"));
  EXPECT_EQ(target.copyFrom(source, 4), 4) << "copies from the current position";
  EXPECT_EQ(target.copyFrom(source, 100), 3) << "less only at the end of the source";
  EXPECT_EQ(target.copyFrom(source, 100), 0);
  target.close();
  EXPECT_EQ(read("copy"), "defghij");

  // One read: it stops short at the end, and gives 0 there.
  File again = File::openRead(path("src"), Share::Any);
  char bytes[16];
  ASSERT_EQ(again.readSome(bytes, 4), 4u);
  EXPECT_EQ(std::string(bytes, 4), "abcd");
  // Asks for 16 bytes with 6 left after the first 4.
  ASSERT_EQ(again.readSome(bytes, sizeof bytes), 6u);
  EXPECT_EQ(std::string(bytes, 6), "efghij");
  EXPECT_EQ(again.readSome(bytes, sizeof bytes), 0u);
}

// Without truncation the three bytes would only overwrite the start, leaving "newg old content".
TEST_F(FileTest, CreateEmptiesAnExistingFile) {
  write("f", "long old content");
  File file = File::create(path("f"));
  file.write("new", 3);
  file.close();
  EXPECT_EQ(read("f"), "new");
}

TEST_F(FileTest, ReplacementIsInvisibleUntilCommitted) {
  write("target", "old");
  {
    platform::FileReplacement replacement(path("target"));
    replacement.file().write("new data", 8);
    EXPECT_EQ(read("target"), "old");
    // While the replacement is pending, its data must not show under any name in the folder, not
    // even a temporary one.
    EXPECT_EQ(listing(), std::set<std::string>{"target"});
  }  // dropped without commit
  EXPECT_EQ(read("target"), "old");
  EXPECT_EQ(listing(), std::set<std::string>{"target"});
  {
    platform::FileReplacement replacement(path("target"));
    replacement.file().write("new data", 8);
    replacement.commit();
  }
  EXPECT_EQ(read("target"), "new data");
  EXPECT_EQ(listing(), std::set<std::string>{"target"});
}

// 255 bytes is the usual limit for one name, so a temporary name made by adding even one character
// to the target's would be refused as too long.
TEST_F(FileTest, ReplacementOfATargetWithTheLongestName) {
  const std::string name(255, 'n');
  platform::FileReplacement replacement(path(name));
  replacement.file().write("x", 1);
  replacement.commit();
  EXPECT_EQ(read(name), "x");
  EXPECT_EQ(listing(), std::set<std::string>{name});
}

TEST_F(FileTest, PermissionBitsOfAFile) {
  write("f", "x");
  fs::permissions(path("f"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  // Owner read and write give 6, the group 0, others read 4. Only permission bits are expected,
  // without the file type that st_mode also carries (0100604 for a regular file).
  EXPECT_EQ(platform::fileFacts(path("f"), platform::Links::Follow)->mode, 0604u);
  EXPECT_EQ(platform::fileFacts(path("missing"), platform::Links::Follow), std::nullopt);
  EXPECT_EQ(File::openRead(path("f"), Share::Any).mode(), 0604u);
}

// Names come as their bytes, also those that are not UTF-8; a folder that cannot be
// listed says so rather than passing for an empty one.
TEST_F(FileTest, DirectoryEntries) {
  write("plain", "");
  write("caf\xe9", "");         // Latin-1, not UTF-8
  write("\xff\xfe name", "");
  fs::create_directory(path("empty"));
  fs::create_symlink(path("empty"), path("to empty"));
  fs::create_symlink(path("gone"), path("dangling"));
  // "." and ".." are not expected, and links are listed under their own names, dangling or not.
  const std::set<std::string> all{"plain", "caf\xe9", "\xff\xfe name", "empty", "to empty", "dangling"};
  const struct {
    const char* name;
    std::string folder;
    bool listed;
    std::set<std::string> names;
  } cases[] = {
      {"names of every kind", path(""), true, all},
      {"without the final slash", m_dir.substr(0, m_dir.size() - 1), true, all},
      {"empty folder", path("empty"), true, {}},
      {"link to a folder", path("to empty"), true, {}},
      {"missing folder", path("gone"), false, {}},
      {"dangling link", path("dangling"), false, {}},
      {"a file", path("plain"), false, {}},
  };
  for (const auto& c : cases) {
    std::set<std::string> names;
    // The set would swallow a repeated name, so the calls are counted separately.
    int calls = 0;
    // The result is what tells an empty folder from one that can't be listed, as neither yields a
    // name.
    const bool listed = platform::forEachDirectoryEntry(c.folder, [&](const std::string& name) {
      names.insert(name);
      ++calls;
    });
    EXPECT_EQ(listed, c.listed) << c.name;
    EXPECT_EQ(names, c.names) << c.name;
    EXPECT_EQ(calls, static_cast<int>(c.names.size())) << c.name << ": a name given twice";
  }
}

}  // namespace
