// Who may read what a join writes: nobody whom some segment kept out, whatever the
// owner, group, bits and ACL of the file it replaces; and a join that the final
// rename would refuse stops before it copies anything. These run as root, with
// segments and files of other users (IDs that need no account), and check what
// such a user can open.
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "splitset/main_file.h"
#include "splitset/split_set.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using splitset_test::RecordingHost;
using splitset_test::runJoin;

constexpr uid_t kUser = 12345;  // the unprivileged user of the tests
constexpr gid_t kUserGroup = 12345;

// Runs check in a child process as user and group (no other groups) and returns
// its exit status, or -1 when the child did not end normally.
int asUser(uid_t user, gid_t group, const std::function<int()>& check) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(group, group, group) != 0 ||
        ::setresuid(user, user, user) != 0) {
      ::_exit(100);
    }
    ::_exit(check());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

bool userCanRead(const std::string& path) {
  return asUser(kUser, kUserGroup, [&] {
           const int fd = ::open(path.c_str(), O_RDONLY);
           return fd >= 0 ? 0 : 1;
         }) == 0;
}

struct Owned {
  uid_t owner;
  gid_t group;
  unsigned mode;
};

Owned ownedOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return Owned{info.st_uid, info.st_gid, static_cast<unsigned>(info.st_mode & 07777)};
}

void makeOwned(const std::string& path, const Owned& owned) {
  ASSERT_EQ(::chown(path.c_str(), owned.owner, owned.group), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), owned.mode), 0) << path;
}

std::string describe(const Owned& owned) {
  char text[64];
  std::snprintf(text, sizeof text, "%u:%u 0%o", static_cast<unsigned>(owned.owner),
                static_cast<unsigned>(owned.group), owned.mode);
  return text;
}

// An access ACL as the system stores it: version 2, then (tag, bits, id) entries.
enum Tag : std::uint16_t { kUserObj = 1, kNamedUser = 2, kGroupObj = 4, kNamedGroup = 8, kMask = 0x10, kOther = 0x20 };
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t perm;
  std::uint32_t id;
};
constexpr std::uint32_t kNoId = 0xFFFFFFFF;

std::string storedAcl(const std::vector<AclEntry>& entries) {
  std::string bytes;
  const auto put = [&](std::uint32_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const AclEntry& entry : entries) {
    put(entry.tag, 2);
    put(entry.perm, 2);
    put(entry.id, 4);
  }
  return bytes;
}

std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[1024];
  const ssize_t size = ::getxattr(path.c_str(), name, value, sizeof value);
  if (size < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(size));
}

class JoinAccessTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    if (!splitset_test::runningAsRoot()) GTEST_SKIP() << "files of other users need root";
    // Users other than root may look into the test's directory.
    ASSERT_EQ(::chmod(dir().c_str(), 0755), 0);
    writeFile("secret", "root's secret\n");
    ASSERT_EQ(::chmod(path("secret").c_str(), 0600), 0);
  }

  // A set "x" of segments with these owners, groups and bits (segment n holds
  // "part n\n"); a segment with no owner is a link to the root-only file "secret".
  void writeSet(const std::vector<std::optional<Owned>>& segments) {
    const int count = static_cast<int>(segments.size());
    writeFile("x.fsm", splitset::mainFileText("x", count));
    for (int n = 1; n <= count; ++n) {
      const std::string name = "x." + std::to_string(n) + ".fss";
      const std::optional<Owned>& segment = segments[static_cast<std::size_t>(n - 1)];
      if (!segment) {
        fs::create_symlink("secret", path(name));
        continue;
      }
      writeFile(name, "part " + std::to_string(n) + "\n");
      makeOwned(path(name), *segment);
    }
  }
};

TEST_F(JoinAccessTest, TheJoinedFileLetsNobodyReadWhomASegmentKeptOut) {
  const std::optional<Owned> linkToSecret;  // a link to the root-only file
  const struct {
    const char* name;
    std::vector<std::optional<Owned>> segments;
    std::optional<Owned> replaced;  // the file at x before the join, if any
    Owned expected;
    bool userReads;  // whether the user may open x afterwards
  } cases[] = {
      {"a link to a root-only file over the user's own file",
       {linkToSecret}, Owned{kUser, kUserGroup, 0644}, {0, kUserGroup, 0600}, false},
      {"the user's own set over the user's own file",
       {Owned{kUser, kUserGroup, 0644}, Owned{kUser, kUserGroup, 0644}},
       Owned{kUser, kUserGroup, 0644}, {kUser, kUserGroup, 0644}, true},
      {"one private segment of the user's: the user's still, private",
       {Owned{kUser, kUserGroup, 0644}, Owned{kUser, kUserGroup, 0600}},
       Owned{kUser, kUserGroup, 0644}, {kUser, kUserGroup, 0600}, true},
      {"segments of root and of the user: nobody's but root's (write stays)",
       {Owned{kUser, kUserGroup, 0600}, Owned{0, 0, 0600}},
       Owned{kUser, kUserGroup, 0666}, {0, kUserGroup, 0622}, false},
      {"segments for a group: the group may read, the owner outside it not",
       {Owned{0, 4322, 0640}, Owned{0, 4322, 0640}},
       Owned{kUser, 4322, 0664}, {0, 4322, 0660}, false},
      {"segments for everyone keep the replaced file as it was",
       {Owned{4321, 4321, 0644}}, Owned{kUser, 4322, 0640}, {kUser, 4322, 0640}, true},
      {"other-read without group-read is not everyone",
       {Owned{4321, 4322, 0604}}, Owned{kUser, 4323, 0644}, {0, 4323, 0600}, false},
      {"a new name: the joiner's group gets nothing a segment's group had",
       {Owned{0, 4322, 0640}}, std::nullopt, {0, 0, 0600}, false},
      {"a new name: a link to a root-only file among the user's segments",
       {Owned{kUser, kUserGroup, 0644}, linkToSecret}, std::nullopt, {0, 0, 0600}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) {
      if (name != "secret") fs::remove(path(name));
    }
    writeSet(c.segments);
    if (c.replaced) {
      writeFile("x", "decoy\n");
      makeOwned(path("x"), *c.replaced);
    }
    RecordingHost host;
    runJoin(path("x.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
    ASSERT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    std::string joined;
    for (std::size_t n = 1; n <= c.segments.size(); ++n) {
      joined += c.segments[n - 1] ? "part " + std::to_string(n) + "\n" : "root's secret\n";
    }
    EXPECT_EQ(readFile("x"), joined);
    EXPECT_EQ(describe(ownedOf(path("x"))), describe(c.expected));
    EXPECT_EQ(userCanRead(path("x")), c.userReads);
  }
}

// A host that switches the second segment for a link to the root-only file once the
// first is done: after the join's first look at the set, before it opens segment 2.
class SwitchingHost : public RecordingHost {
 public:
  explicit SwitchingHost(std::string segment) : m_segment(std::move(segment)) {}
  void segmentDone(std::int32_t number, std::int64_t size, std::int64_t done, std::int64_t total) override {
    RecordingHost::segmentDone(number, size, done, total);
    if (number == 1) {
      fs::remove(m_segment);
      fs::create_symlink("secret", m_segment);
    }
  }

 private:
  std::string m_segment;
};

TEST_F(JoinAccessTest, ASegmentSwitchedAfterTheFirstLookCountsAsTheFileRead) {
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "over the user's file" : "to a new name");
    for (const auto& name : listing()) {
      if (name != "secret") fs::remove(path(name));
    }
    writeSet({Owned{kUser, kUserGroup, 0644}, Owned{kUser, kUserGroup, 0644}});
    if (replacing) {
      writeFile("x", "decoy\n");
      makeOwned(path("x"), Owned{kUser, kUserGroup, 0644});
    }
    SwitchingHost host(path("x.2.fss"));
    runJoin(path("x.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
    ASSERT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    ASSERT_EQ(readFile("x"), "part 1\nroot's secret\n");
    EXPECT_EQ(ownedOf(path("x")).mode & 0044, 0u) << describe(ownedOf(path("x")));
    EXPECT_EQ(ownedOf(path("x")).owner, 0u);
    EXPECT_FALSE(userCanRead(path("x")));
  }
}

TEST_F(JoinAccessTest, TheReplacedFilesACLIsKeptOrNarrowedNeverWidened) {
  const std::string original = storedAcl({{kUserObj, 6, kNoId},
                                          {kNamedUser, 6, kUser},
                                          {kGroupObj, 4, kNoId},
                                          {kMask, 6, kNoId},
                                          {kOther, 0, kNoId}});
  const struct {
    const char* name;
    Owned segment;
    std::string expectedAcl;
    unsigned expectedMode;
    bool userReads;
  } cases[] = {
      {"segments for everyone: the ACL as it was", Owned{0, 0, 0644}, original, 0660, true},
      {"private segments: read taken from the named user and the group",
       Owned{0, 0, 0600},
       storedAcl({{kUserObj, 6, kNoId}, {kNamedUser, 2, kUser}, {kGroupObj, 0, kNoId}, {kMask, 6, kNoId}, {kOther, 0, kNoId}}),
       0660, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& name : listing()) {
      if (name != "secret") fs::remove(path(name));
    }
    writeSet({c.segment});
    writeFile("x", "old\n");
    ASSERT_EQ(::chmod(path("x").c_str(), 0640), 0);
    if (::setxattr(path("x").c_str(), "system.posix_acl_access", original.data(), original.size(), 0) != 0) {
      GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
    }
    ASSERT_EQ(::setxattr(path("x").c_str(), "user.origin", "kept", 4, 0), 0) << std::strerror(errno);
    RecordingHost host;
    runJoin(path("x.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
    ASSERT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(readFile("x"), "part 1\n");
    EXPECT_EQ(attribute(path("x"), "system.posix_acl_access"), c.expectedAcl);
    EXPECT_EQ(ownedOf(path("x")).mode, c.expectedMode);
    EXPECT_EQ(attribute(path("x"), "user.origin"), std::optional<std::string>("kept"));
    EXPECT_EQ(userCanRead(path("x")), c.userReads);
  }
}

TEST_F(JoinAccessTest, ANewNameGivesNamedUsersOfTheDirectorysACLNoMoreThanTheSegments) {
  // The directory's default ACL names a user; the new file takes that entry, and the
  // user may read it only where the segments let them.
  fs::create_directory(path("d"));
  const std::string defaults = storedAcl({{kUserObj, 7, kNoId},
                                          {kNamedUser, 4, kUser},
                                          {kGroupObj, 5, kNoId},
                                          {kMask, 7, kNoId},
                                          {kOther, 5, kNoId}});
  if (::setxattr(path("d").c_str(), "system.posix_acl_default", defaults.data(), defaults.size(), 0) != 0) {
    GTEST_SKIP() << "no ACLs here: " << std::strerror(errno);
  }
  const struct {
    const char* name;
    unsigned segmentMode;
    bool userReads;
  } cases[] = {
      {"segments the group may read", 0640, false},
      {"segments everyone may read", 0644, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(path("d/x"));
    writeFile("d/x.fsm", splitset::mainFileText("x", 1));
    writeFile("d/x.1.fss", "part 1\n");
    // The segment's own ACL (from the directory) would let the user in by name.
    ::removexattr(path("d/x.1.fss").c_str(), "system.posix_acl_access");
    makeOwned(path("d/x.1.fss"), Owned{0, 4322, c.segmentMode});
    RecordingHost host;
    runJoin(path("d/x.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
    ASSERT_EQ(host.completed, std::vector<splitset_test::Completed>{splitset_test::Completed::Join});
    EXPECT_EQ(readFile("d/x"), "part 1\n");
    EXPECT_EQ(userCanRead(path("d/x")), c.userReads);
  }
}

TEST_F(JoinAccessTest, AJoinTheRenameWouldRefuseStopsBeforeCopying) {
  // In a sticky directory only the owner of a file, or of the directory, may replace
  // the file.
  const struct {
    const char* name;
    uid_t directoryOwner;
    uid_t fileOwner;
    bool refused;
  } cases[] = {
      {"another user's file in root's sticky directory", 0, 4321, true},
      {"the user's own file there", 0, kUser, false},
      {"another user's file in the user's own sticky directory", kUser, 4321, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path("t"));
    fs::create_directory(path("t"));
    ASSERT_EQ(::chown(path("t").c_str(), c.directoryOwner, 0), 0);
    ASSERT_EQ(::chmod(path("t").c_str(), 01777), 0);
    writeFile("t/x", "theirs\n");
    makeOwned(path("t/x"), Owned{c.fileOwner, 4321, 0666});
    writeFile("t/x.fsm", splitset::mainFileText("x", 1));
    writeFile("t/x.1.fss", "part 1\n");
    // The user's own set.
    for (const char* name : {"t/x.fsm", "t/x.1.fss"}) makeOwned(path(name), Owned{kUser, kUserGroup, 0644});
    // 0: refused before a segment was read; 1: complete; 2: another error; 3: refused late.
    const int outcome = asUser(kUser, kUserGroup, [&] {
      RecordingHost host;
      try {
        splitset::JoinFile(path("t/x.fsm"), host, splitset::JoinOptions{.verify = false, .outputPath = {}, .directory = {}, .checkFreeSpace = true});
      } catch (const splitset::RefusedError& refused) {
        return refused.refusal() == splitset::Refusal::OutputNotReplaceable && host.segments.empty() &&
                       std::string(refused.what()).find("only its owner may replace it") != std::string::npos
                   ? 0
                   : 3;
      } catch (...) {
        return 2;
      }
      return 1;
    });
    EXPECT_EQ(outcome, c.refused ? 0 : 1);
    EXPECT_EQ(readFile("t/x"), c.refused ? "theirs\n" : "part 1\n");
    EXPECT_TRUE(listing(path("t")) == (std::set<std::string>{"x", "x.fsm", "x.1.fss"}));
  }
}

}  // namespace
#endif  // owners, groups, ACLs and sticky directories are POSIX's
