// The Windows implementation of the platform layer against the system itself:
// share modes, the read-only attribute, rename-over, UTF-16 names, paths with
// drives, console control events and the quoting of a started program's
// arguments. What the layer does is checked with the plain Win32 calls, not with
// the layer.
#include <windows.h>
// After windows.h, which they need.
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/file.h"
#include "platform/file_access.h"
#include "platform/native_file_win.h"
#include "platform/path.h"
#include "platform/process.h"
#include "platform/stop_signals.h"
#include "platform/stop_signals_win.h"
#include "platform/terminal.h"
#include "platform/text_win.h"

namespace {

using namespace std::chrono_literals;

// The argument that makes this program a helper for the tests of startDetached:
// it writes the arguments after it and the file name, each ended by a zero byte,
// to the file it names.
constexpr const char* kWriteArguments = "--write-arguments-to";

// The argument that makes this program send itself the console events whose
// numbers follow it, with platform::StopSignals watching; its exit status then
// tells what the watch saw.
constexpr const char* kStopSignalCheck = "--stop-signal-check";
constexpr DWORD kNoConsole = 3;       // the events could not be sent
constexpr DWORD kNotReported = 4;     // the callback was not called, or called twice
constexpr DWORD kDisagrees = 5;       // stopSignal() says otherwise than the callback
constexpr DWORD kReported = 10;       // + the StopSignal reported

// The argument that makes this program start a FileReplacement of the file it
// names, with the mode and the hold that follow, write it, flush it and then kill
// itself before the commit, with exit code kKilledWhileReplacing.
constexpr const char* kReplaceAndDie = "--replace-and-die";
constexpr UINT kKilledWhileReplacing = 137;

constexpr const char* kInUse = "The file is in use by another program";
constexpr const char* kAccessDenied = "Access denied";

std::wstring wide(const std::string& text) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                        result.data(), length);
  return result;
}

// An ASCII name (a short name) as the program takes it.
std::string narrow(const std::wstring& name) {
  std::string text;
  for (const wchar_t unit : name) text += static_cast<char>(unit);
  return text;
}

// The text of the error that action raises, or "" when it raises none.
std::string errorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const platform::Error& error) {
    return error.what();
  }
  return {};
}

// A handle of the test's own, as another program would hold the file.
class RawHandle {
 public:
  explicit RawHandle(HANDLE handle) : m_handle(handle) {}
  RawHandle(const RawHandle&) = delete;
  RawHandle& operator=(const RawHandle&) = delete;
  ~RawHandle() {
    if (valid()) ::CloseHandle(m_handle);
  }
  bool valid() const { return m_handle != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return m_handle; }

 private:
  HANDLE m_handle;
};

// Opens path with the plain call; the error number is in *error when it fails.
RawHandle rawOpen(const std::string& path, DWORD access, DWORD share, DWORD* error = nullptr) {
  HANDLE handle = ::CreateFileW(wide(path).c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (error != nullptr) *error = handle == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  return RawHandle(handle);
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Runs this test program again with arguments (a command line's tail) and waits
// for it; its exit status, or nothing when it could not be started or did not end
// within 30 seconds.
std::optional<DWORD> runSelf(const std::wstring& arguments) {
  const std::wstring self = wide(platform::ownProgramPath());
  std::wstring commandLine = L"\"" + self + L"\" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (::CreateProcessW(self.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                       &startup, &process) == 0) {
    return std::nullopt;
  }
  ::CloseHandle(process.hThread);
  const RawHandle child(process.hProcess);
  DWORD status = 0;
  if (::WaitForSingleObject(child.get(), 30000) != WAIT_OBJECT_0 || ::GetExitCodeProcess(child.get(), &status) == 0) {
    return std::nullopt;
  }
  return status;
}

class WindowsLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t base[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, base), 0u);
    for (int attempt = 0; attempt < 100 && m_wideDir.empty(); ++attempt) {
      std::wstring candidate = std::wstring(base) + L"dezevira-winlayer-" +
                               std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(attempt);
      if (::CreateDirectoryW(candidate.c_str(), nullptr) != 0) m_wideDir = candidate;
    }
    ASSERT_FALSE(m_wideDir.empty());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, m_wideDir.data(), static_cast<int>(m_wideDir.size()),
                                             nullptr, 0, nullptr, nullptr);
    m_dir.resize(static_cast<std::size_t>(length));
    ::WideCharToMultiByte(CP_UTF8, 0, m_wideDir.data(), static_cast<int>(m_wideDir.size()), m_dir.data(), length,
                          nullptr, nullptr);
  }

  void TearDown() override {
    if (m_wideDir.empty()) return;
    for (const std::wstring& name : rawEntries()) {
      const std::wstring path = m_wideDir + L"\\" + name;
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
      ::DeleteFileW(path.c_str());
    }
    ::RemoveDirectoryW(m_wideDir.c_str());
  }

  std::string path(const std::string& name) const { return m_dir + "\\" + name; }

  // The names in the folder, as the system lists them.
  std::vector<std::wstring> rawEntries() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW entry{};
    const HANDLE find = ::FindFirstFileW((m_wideDir + L"\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (::FindNextFileW(find, &entry) != 0);
    ::FindClose(find);
    return names;
  }

  void writeRaw(const std::string& name, const std::string& content) const {
    const HANDLE handle = ::CreateFileW(wide(path(name)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE) << name;
    DWORD put = 0;
    const BOOL written = ::WriteFile(handle, content.data(), static_cast<DWORD>(content.size()), &put, nullptr);
    ::CloseHandle(handle);
    ASSERT_TRUE(written != 0 && put == content.size()) << name;
  }

  // The content of the file, read with the plain calls and every sharing allowed;
  // nothing when it cannot be opened.
  std::optional<std::string> readRaw(const std::string& name) const {
    const RawHandle handle = rawOpen(path(name), GENERIC_READ, kShareAll);
    if (!handle.valid()) return std::nullopt;
    std::string content(4096, '\0');
    DWORD got = 0;
    if (::ReadFile(handle.get(), content.data(), static_cast<DWORD>(content.size()), &got, nullptr) == 0) {
      return std::nullopt;
    }
    content.resize(got);
    return content;
  }

  DWORD rawAttributes(const std::string& name) const { return ::GetFileAttributesW(wide(path(name)).c_str()); }

  std::wstring m_wideDir;
  std::string m_dir;
};

// What another program may do while the layer holds a file with each share mode:
// open it to read, open it to write, and delete it.
TEST_F(WindowsLayer, ShareModesLetOthersInAsTheModeSays) {
  const struct {
    const char* name;
    platform::Share share;
    bool othersRead;
    bool othersWrite;
    bool othersDelete;
  } cases[] = {
      {"None", platform::Share::None, false, false, false},
      {"Read", platform::Share::Read, true, false, false},
      {"Any", platform::Share::Any, true, true, true},
  };
  for (const auto& c : cases) {
    writeRaw("held.bin", "content");
    {
      platform::File held = platform::File::openRead(path("held.bin"), c.share);
      DWORD error = 0;
      const RawHandle reader = rawOpen(path("held.bin"), GENERIC_READ, kShareAll, &error);
      EXPECT_EQ(reader.valid(), c.othersRead) << c.name;
      if (!c.othersRead) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.name;
      }
      const RawHandle writer = rawOpen(path("held.bin"), GENERIC_WRITE, kShareAll, &error);
      EXPECT_EQ(writer.valid(), c.othersWrite) << c.name;
      if (!c.othersWrite) {
        EXPECT_EQ(error, static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.name;
      }

      const std::string deleted = errorOf([&] { platform::deleteFile(path("held.bin")); });
      if (c.othersDelete) {
        EXPECT_EQ(deleted, "") << c.name;
      } else {
        EXPECT_EQ(deleted, "Cannot delete file \"" + platform::fullPath(path("held.bin")) + "\". " + kInUse)
            << c.name;
      }
      char byte = 0;
      EXPECT_EQ(held.read(&byte, 1), 1u) << c.name << ": the holder reads on";
    }
    EXPECT_EQ(readRaw("held.bin").has_value(), !c.othersDelete) << c.name;
    ::DeleteFileW(wide(path("held.bin")).c_str());
  }
}

// A file that another program holds: what each of the layer's opens makes of it.
TEST_F(WindowsLayer, FilesHeldByAnotherProgramAreInUse) {
  writeRaw("f.bin", "content");
  const struct {
    const char* name;
    DWORD access;
    DWORD share;
    platform::Share ours;
    bool opens;
  } cases[] = {
      {"held alone, read with any sharing", GENERIC_READ, 0, platform::Share::Any, false},
      {"being written, read letting others read only", GENERIC_WRITE, kShareAll, platform::Share::Read, false},
      {"being written, read with any sharing", GENERIC_WRITE, kShareAll, platform::Share::Any, true},
      {"being read, read alone", GENERIC_READ, kShareAll, platform::Share::None, false},
      {"being read, read letting others read", GENERIC_READ, kShareAll, platform::Share::Read, true},
      {"being read by one who lets no one else read", GENERIC_READ, FILE_SHARE_WRITE, platform::Share::Any, false},
  };
  for (const auto& c : cases) {
    const RawHandle other = rawOpen(path("f.bin"), c.access, c.share);
    ASSERT_TRUE(other.valid()) << c.name;
    const std::string error = errorOf([&] { platform::File::openRead(path("f.bin"), c.ours); });
    EXPECT_EQ(error, c.opens ? "" : "Cannot open file \"" + platform::fullPath(path("f.bin")) + "\". " + kInUse)
        << c.name;
  }
  const RawHandle other = rawOpen(path("f.bin"), GENERIC_READ, 0);
  EXPECT_EQ(errorOf([&] { platform::File::create(path("f.bin")); }),
            "Cannot create file \"" + platform::fullPath(path("f.bin")) + "\". " + kInUse);
  EXPECT_EQ(readRaw("f.bin"), std::nullopt) << "still held";
}

// The layer refuses to replace, write or delete a read-only file itself, also where
// the system would let an administrator do it; the file stays as it was, and no
// temporary file is left beside it.
TEST_F(WindowsLayer, ReadOnlyFilesAreNeitherReplacedNorWrittenNorDeleted) {
  const std::string target = path("ro.bin");
  const struct {
    const char* name;
    const char* verb;
    std::function<void()> action;
  } cases[] = {
      {"create", "create", [&] { platform::File::create(target); }},
      {"deleteFile", "delete", [&] { platform::deleteFile(target); }},
      {"removeForReplacement", "create", [&] { platform::removeForReplacement(target); }},
      {"checkReplaceable", "create", [&] { platform::checkReplaceable(target, platform::Replacing::ByRemoval); }},
      {"FileReplacement held", "create", [&] {
         platform::FileReplacement replacement(target);
         replacement.holdTarget();
       }},
      {"FileReplacement committed", "create", [&] {
         platform::FileReplacement replacement(target);
         replacement.file().write("new", 3);
         replacement.commit();
       }},
  };
  for (const auto& c : cases) {
    writeRaw("ro.bin", "old");
    ASSERT_NE(::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_READONLY), 0);
    EXPECT_EQ(errorOf(c.action),
              std::string("Cannot ") + c.verb + " file \"" + platform::fullPath(target) + "\". " + kAccessDenied)
        << c.name;
    EXPECT_EQ(readRaw("ro.bin"), "old") << c.name;
    EXPECT_NE(rawAttributes("ro.bin") & FILE_ATTRIBUTE_READONLY, 0u) << c.name;
    EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"ro.bin"}) << c.name;
    ::SetFileAttributesW(wide(target).c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Whether new files can be made in a folder is found by making one, which is gone
// again at once; a folder that cannot be looked at is left to the operation to report.
TEST_F(WindowsLayer, AFolderIsWritableWhenAFileCanBeMadeInIt) {
  writeRaw("kept.bin", "x");
  for (const std::string& folder : {m_dir, m_dir + "\\", m_dir + "/", path("missing")}) {
    EXPECT_TRUE(platform::folderWritable(folder)) << folder;
  }
  EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"kept.bin"}) << "the try leaves nothing";
}

TEST_F(WindowsLayer, ModesMapToTheReadOnlyAttribute) {
  {
    platform::File file = platform::File::create(path("a.bin"), 0444);
    file.write("abc", 3);  // the open that made it read-only may still write
    EXPECT_EQ(file.mode(), 0444u);
    file.setMode(0644);
    EXPECT_EQ(file.mode(), 0666u);
    file.setMode(0555);
  }
  EXPECT_EQ(readRaw("a.bin"), "abc");
  EXPECT_NE(rawAttributes("a.bin") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(platform::fileFacts(path("a.bin"), platform::Links::Follow)->mode, 0444u);
  EXPECT_TRUE(platform::fileFacts(path("a.bin"), platform::Links::Follow)->readOnly);
  EXPECT_TRUE(platform::setReadOnly(path("a.bin"), false));
  EXPECT_EQ(rawAttributes("a.bin") & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(platform::fileFacts(path("a.bin"), platform::Links::Follow)->mode, 0666u);
  EXPECT_FALSE(platform::fileFacts(path("a.bin"), platform::Links::Follow)->readOnly);
  EXPECT_EQ(platform::fileFacts(m_dir, platform::Links::Follow)->kind, platform::FileKind::Directory);
  EXPECT_FALSE(platform::fileFacts(m_dir, platform::Links::Follow)->readOnly);
}

// A replacement that cannot take the target's name leaves the old file whole and
// removes its own temporary file, also a read-only one; once the name is free, it
// takes it.
TEST_F(WindowsLayer, ReplacementKeepsTheOldFileWhenTheRenameFails) {
  writeRaw("t.bin", "old");
  {
    const RawHandle other = rawOpen(path("t.bin"), GENERIC_READ, FILE_SHARE_READ);  // no delete sharing
    ASSERT_TRUE(other.valid());
    for (const unsigned mode : {0666u, 0444u}) {
      platform::FileReplacement replacement(path("t.bin"), mode);
      replacement.file().write("new data", 8);
      EXPECT_EQ(rawEntries().size(), 2u) << "the temporary file lies beside the target";
      EXPECT_EQ(errorOf([&] { replacement.commit(); }),
                "Cannot create file \"" + platform::fullPath(path("t.bin")) + "\". " + kAccessDenied)
          << mode;
      EXPECT_EQ(readRaw("t.bin"), "old") << mode;
      EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"t.bin"}) << mode << ": the temporary file is gone";
    }

    platform::FileReplacement held(path("t.bin"));
    EXPECT_EQ(errorOf([&] { held.holdTarget(); }),
              "Cannot create file \"" + platform::fullPath(path("t.bin")) + "\". " + kInUse);
  }
  {
    platform::FileReplacement replacement(path("t.bin"));
    replacement.holdTarget();
    EXPECT_FALSE(rawOpen(path("t.bin"), GENERIC_READ, kShareAll).valid()) << "held until the commit";
    replacement.file().write("new data", 8);
    replacement.commit();
  }
  EXPECT_EQ(readRaw("t.bin"), "new data");
  EXPECT_EQ(rawAttributes("t.bin") & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY), 0u);
  EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"t.bin"});
  {
    platform::FileReplacement dropped(path("t.bin"));
    dropped.file().write("lost", 4);
  }
  EXPECT_EQ(readRaw("t.bin"), "new data");
  EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"t.bin"}) << "a dropped replacement leaves nothing";
}

// The access control list of the file at path, in the system's text form (SDDL);
// nothing when it cannot be read.
std::optional<std::wstring> daclText(const std::string& path) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  LPWSTR text = nullptr;
  std::optional<std::wstring> result;
  if (::ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                             &text, nullptr) != 0) {
    result = text;
    ::LocalFree(text);
  }
  ::LocalFree(descriptor);
  return result;
}

// A file that replaces another keeps the old one's access control list, also one
// that inherits nothing from the folder and lets fewer in than the folder would.
TEST_F(WindowsLayer, ReplacementKeepsTheOldFilesAccessControlList) {
  writeRaw("t.bin", "old");
  const std::wstring wanted = L"D:P(A;;FA;;;BA)(A;;FR;;;AN)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_NE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(wanted.c_str(), SDDL_REVISION_1, &descriptor,
                                                                   nullptr),
            0);
  BOOL present = FALSE;
  BOOL defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_NE(::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted), 0);
  std::wstring target = wide(path("t.bin"));
  const DWORD set = ::SetNamedSecurityInfoW(target.data(), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                            nullptr, nullptr, dacl, nullptr);
  ::LocalFree(descriptor);
  const std::optional<std::wstring> before = daclText(path("t.bin"));
  if (set != ERROR_SUCCESS || before != wanted) {
    GTEST_SKIP() << "this system keeps no access control list on the file (" << set << ", "
                 << (before ? platform::win::utf8FromWide(*before) : std::string("none")) << ")";
  }
  {
    platform::FileReplacement replacement(path("t.bin"));
    replacement.holdTarget();
    replacement.file().write("new data", 8);
    replacement.commit();
  }
  EXPECT_EQ(readRaw("t.bin"), "new data");
  const std::optional<std::wstring> after = daclText(path("t.bin"));
  ASSERT_TRUE(after.has_value());
  EXPECT_TRUE(*after == wanted) << "the new file has another list";
}

// A process killed before its commit leaves no temporary file behind, whatever
// the new file was made (read-only too) and whether it held an old file, which
// stays whole and free for others.
TEST_F(WindowsLayer, KilledReplacementLeavesNoTemporaryFile) {
  const struct {
    const char* name;
    const char* old;  // nullptr: no file at target
    const char* mode;
    const char* hold;
  } cases[] = {
      {"a new name", nullptr, "666", "free"},
      {"an old file held", "old", "666", "hold"},
      {"a read-only new file over an old one", "old", "444", "hold"},
  };
  for (const auto& c : cases) {
    if (c.old != nullptr) writeRaw("t.bin", c.old);
    const std::optional<DWORD> status = runSelf(wide(kReplaceAndDie) + L" \"" + wide(path("t.bin")) + L"\" " +
                                                wide(c.mode) + L" " + wide(c.hold));
    ASSERT_TRUE(status.has_value()) << c.name << ": the helper did not run";
    ASSERT_EQ(*status, kKilledWhileReplacing) << c.name << ": the helper did not reach the kill";
    if (c.old == nullptr) {
      EXPECT_EQ(rawEntries(), std::vector<std::wstring>{}) << c.name;
    } else {
      EXPECT_EQ(readRaw("t.bin"), c.old) << c.name;
      EXPECT_EQ(rawEntries(), std::vector<std::wstring>{L"t.bin"}) << c.name;
      EXPECT_TRUE(rawOpen(path("t.bin"), GENERIC_WRITE, 0).valid()) << c.name << ": the hold ended with the process";
    }
    ::DeleteFileW(wide(path("t.bin")).c_str());
  }
}

// Names beyond ASCII reach the system as the UTF-16 they stand for, and come back
// as the same UTF-8.
TEST_F(WindowsLayer, NamesAreUtf8OutsideAndUtf16Inside) {
  const std::string name = "Gr\xC3\xBC\xC3\x9F" "e-\xE6\x97\xA5\xE6\x9C\xAC.bin";  // Grüße-日本.bin
  const std::wstring wideName = L"Gr\u00FC\u00DFe-\u65E5\u672C.bin";
  {
    platform::File file = platform::File::create(path(name));
    file.write("hello", 5);
    file.close();
  }
  EXPECT_EQ(rawEntries(), std::vector<std::wstring>{wideName});
  std::vector<std::string> listed;
  EXPECT_TRUE(platform::forEachDirectoryEntry(m_dir, [&](const std::string& entry) { listed.push_back(entry); }));
  EXPECT_EQ(listed, std::vector<std::string>{name});
  EXPECT_EQ(platform::readWholeFile(path(name), platform::Share::None, 100), "hello");
  EXPECT_EQ(platform::fileFacts(path(name), platform::Links::Follow)->size, 5);
  EXPECT_EQ(platform::fileFacts(path(name), platform::Links::NoFollow)->kind, platform::FileKind::Regular);
  platform::deleteFile(path(name));
  EXPECT_TRUE(rawEntries().empty());

  const std::string invalid = path("bad\xFF.bin");
  EXPECT_EQ(errorOf([&] { platform::File::create(invalid); }),
            "Cannot create file \"" + platform::fullPath(invalid) + "\". The name is not valid UTF-8");
  EXPECT_EQ(errorOf([&] { platform::File::openRead(invalid, platform::Share::Any); }),
            "Cannot open file \"" + platform::fullPath(invalid) + "\". The name is not valid UTF-8");
  EXPECT_TRUE(rawEntries().empty());
}

TEST_F(WindowsLayer, MissingFilesAndDirectoriesAreToldAsSuch) {
  const std::string missing = path("none.bin");
  EXPECT_EQ(errorOf([&] { platform::File::openRead(missing, platform::Share::Any); }),
            "Cannot open file \"" + platform::fullPath(missing) + "\". No such file or directory");
  EXPECT_EQ(errorOf([&] { platform::File::openRead(m_dir, platform::Share::Any); }),
            "Cannot open file \"" + platform::fullPath(m_dir) + "\". Is a directory");
  EXPECT_EQ(errorOf([&] { platform::File::create(m_dir); }),
            "Cannot create file \"" + platform::fullPath(m_dir) + "\". Is a directory");
  EXPECT_EQ(errorOf([&] { platform::deleteFile(m_dir); }),
            "Cannot delete file \"" + platform::fullPath(m_dir) + "\". Is a directory");
  EXPECT_EQ(errorOf([&] { platform::deleteFile(missing); }),
            "Cannot delete file \"" + platform::fullPath(missing) + "\". No such file or directory");
  EXPECT_EQ(errorOf([&] { platform::removeForReplacement(missing); }), "");
  EXPECT_FALSE(platform::forEachDirectoryEntry(missing, [](const std::string&) {}));
  EXPECT_EQ(platform::fileFacts(m_dir, platform::Links::NoFollow)->kind, platform::FileKind::Directory);
  EXPECT_EQ(platform::fileFacts(missing, platform::Links::NoFollow), std::nullopt);
  EXPECT_EQ(platform::fileFacts(m_dir, platform::Links::Follow)->kind, platform::FileKind::Directory);
  EXPECT_EQ(platform::fileFacts(missing, platform::Links::Follow), std::nullopt);
}

// A symbolic link at a name the layer creates or replaces is replaced itself; what
// it leads to is never written.
TEST_F(WindowsLayer, LinksAreReplacedNotWrittenThrough) {
  writeRaw("target.bin", "kept");
  const std::string link = path("link.bin");
  // Wine 8 reports success and makes nothing.
  if (::CreateSymbolicLinkW(wide(link).c_str(), wide(path("target.bin")).c_str(), 0) == 0 ||
      rawAttributes("link.bin") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no symbolic links here";
  }
  EXPECT_EQ(platform::fileFacts(link, platform::Links::NoFollow)->kind, platform::FileKind::SymbolicLink);
  EXPECT_EQ(platform::fileFacts(link, platform::Links::Follow)->kind, platform::FileKind::Regular);
  EXPECT_EQ(platform::linkTarget(link), path("target.bin"));
  EXPECT_EQ(platform::readWholeFile(link, platform::Share::Any, 100), "kept") << "reading follows the link";
  {
    platform::File file = platform::File::create(link);
    file.write("new", 3);
  }
  EXPECT_EQ(platform::fileFacts(link, platform::Links::NoFollow)->kind, platform::FileKind::Regular);
  EXPECT_EQ(readRaw("link.bin"), "new");
  EXPECT_EQ(readRaw("target.bin"), "kept");
}

// A name that the system would resolve to another file is refused by everything
// that creates, replaces or removes a file, in every form of the path, and the
// file it would reach is left as it is: one name means one file.
TEST_F(WindowsLayer, NamesThatReachAnotherFileAreRefused) {
  writeRaw("notes", "kept");
  const std::string longName = "Report for the board.txt";
  writeRaw(longName, "kept");
  std::wstring shortPath(MAX_PATH + 1, L'\0');
  const DWORD length = ::GetShortPathNameW(wide(path(longName)).c_str(), shortPath.data(), MAX_PATH);
  shortPath.resize(length <= MAX_PATH ? length : 0);
  const std::wstring shortName = shortPath.substr(shortPath.find_last_of(L'\\') + 1);
  const std::string dots = "The name ends in a dot or a blank, which Windows drops";
  const std::string device = "The name is reserved for a device";
  const struct {
    std::string name;
    std::string reason;
  } names[] = {
      {"notes.", dots},
      {"notes..", dots},
      {"notes ", dots},
      {"CON", device},
      {"con.txt", device},
      {"Nul", device},
      {"COM9.x", device},
      {"LPT1", device},
      {"x:stream", "The name holds \":\", which names a drive or a stream"},
      {shortName.empty() || shortName == wide(longName) ? std::string() : narrow(shortName),
       "The file there is named \"" + longName + "\""},
  };
  const struct {
    const char* verb;
    std::function<void(const std::string&)> run;
  } operations[] = {
      {"create", [](const std::string& name) { platform::File::create(name); }},
      {"create",
       [](const std::string& name) {
         platform::FileReplacement replacement(name);
         replacement.holdTarget();
         replacement.file().write("new", 3);
         replacement.commit();
       }},
      {"create", [](const std::string& name) { platform::removeForReplacement(name); }},
      {"create", [](const std::string& name) { platform::checkReplaceable(name, platform::Replacing::ByNewFile); }},
      {"delete", [](const std::string& name) { platform::deleteFile(name); }},
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    if (n.name.empty()) {
      std::printf("[   NOTE   ] no short names on this volume\n");
      continue;
    }
    for (const std::string& given : {path(n.name), "\\\\?\\" + path(n.name)}) {
      for (const auto& operation : operations) {
        EXPECT_EQ(errorOf([&] { operation.run(given); }),
                  "Cannot " + std::string(operation.verb) + " file \"" + platform::fullPath(given) + "\". " +
                      n.reason)
            << given;
      }
    }
    EXPECT_EQ(readRaw("notes"), "kept");
    EXPECT_EQ(readRaw(longName), "kept");
    EXPECT_EQ(rawEntries().size(), 2u) << "nothing was made";
  }
}

// Path parts with either separator and drive letters.
TEST(WindowsPaths, PartsAbsolutenessAndJoining) {
  const struct {
    std::string path;
    std::string directory;
    std::string name;
    bool absolute;
  } cases[] = {
      {"C:\\data\\movie.avi", "C:\\data\\", "movie.avi", true},
      {"C:/data/movie.avi", "C:/data/", "movie.avi", true},
      {"C:\\data/sub\\movie.avi", "C:\\data/sub\\", "movie.avi", true},
      {"C:movie.avi", "C:", "movie.avi", false},
      {"c:\\", "c:\\", "", true},
      {"\\\\server\\share\\movie.avi", "\\\\server\\share\\", "movie.avi", true},
      {"\\data\\movie.avi", "\\data\\", "movie.avi", true},
      {"/data/movie.avi", "/data/", "movie.avi", true},
      {"data\\movie.avi", "data\\", "movie.avi", false},
      {"movie.avi", "", "movie.avi", false},
      {"", "", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::directoryPart(c.path), c.directory) << c.path;
    EXPECT_EQ(platform::fileNamePart(c.path), c.name) << c.path;
    EXPECT_EQ(platform::isAbsolutePath(c.path), c.absolute) << c.path;
  }
  const struct {
    std::string folder;
    std::string name;
    std::string joined;
  } joins[] = {
      {"C:\\data", "movie.avi", "C:\\data\\movie.avi"},
      {"C:\\data\\", ".\\movie.avi", "C:\\data\\movie.avi"},
      {"C:/data/", "./movie.avi", "C:/data/movie.avi"},
      {"C:\\data", "D:\\movie.avi", "D:\\movie.avi"},
      {"C:\\data", "D:movie.avi", "D:movie.avi"},
      {"C:\\data", "\\\\server\\share\\m", "\\\\server\\share\\m"},
      {"", "movie.avi", "movie.avi"},
  };
  for (const auto& j : joins) EXPECT_EQ(platform::pathFrom(j.folder, j.name), j.joined) << j.folder << " + " << j.name;
  const struct {
    std::string path;
    std::string full;
  } fulls[] = {
      {"C:\\data\\..\\movie.avi", "C:\\movie.avi"},
      {"C:/data/./sub/../movie.avi", "C:\\data\\movie.avi"},
      {"C:\\data\\", "C:\\data\\"},
      {"\\\\server\\share\\a\\..\\b", "\\\\server\\share\\b"},
  };
  for (const auto& f : fulls) EXPECT_EQ(platform::fullPath(f.path), f.full) << f.path;
}

TEST_F(WindowsLayer, CurrentDirectoryAndFullPathsFollowTheSystem) {
  const std::string before = platform::currentDirectory();
  ASSERT_FALSE(before.empty());
  const std::string folder = "\xC3\xBC-dir";  // ü-dir
  ASSERT_TRUE(platform::createDirectory(path(folder)));
  ASSERT_TRUE(platform::setCurrentDirectory(path(folder)));
  EXPECT_EQ(platform::currentDirectory(), path(folder));
  EXPECT_EQ(platform::fullPath("x.bin"), path(folder) + "\\x.bin");
  EXPECT_EQ(platform::fullPath("..\\x.bin"), path("x.bin"));
  EXPECT_TRUE(platform::setCurrentDirectory(before));
  EXPECT_FALSE(platform::setCurrentDirectory(path("none")));
  EXPECT_NE(::RemoveDirectoryW(wide(path(folder)).c_str()), 0);
}

TEST_F(WindowsLayer, ReadAtLeavesThePositionAndTimesCountFrom1970) {
  writeRaw("r.bin", "0123456789abcdef");
  platform::File file = platform::File::openRead(path("r.bin"), platform::Share::Read);
  char two[2] = {};
  ASSERT_EQ(file.read(two, 2), 2u);
  char three[3] = {};
  EXPECT_EQ(platform::readAt(file, 10, three, 3), 3u);
  EXPECT_EQ(std::string(three, 3), "abc");
  EXPECT_EQ(platform::readAt(file, 14, three, 3), 2u) << "short at the end";
  EXPECT_EQ(platform::readAt(file, 100, three, 3), 0u) << "nothing past the end";
  ASSERT_EQ(file.read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "23") << "the position stayed after the first read";

  // 2020-01-01 00:00:00 UTC and 1234567 hundreds of nanoseconds.
  const std::uint64_t ticks = 132223104000000000ULL + 1234567;
  const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
  {
    const RawHandle handle = rawOpen(path("r.bin"), FILE_WRITE_ATTRIBUTES, kShareAll);
    ASSERT_TRUE(handle.valid());
    ASSERT_NE(::SetFileTime(handle.get(), nullptr, nullptr, &time), 0);
  }
  EXPECT_EQ(platform::fileFacts(path("r.bin"), platform::Links::Follow)->modifiedNs,
            1577836800LL * 1'000'000'000 + 123456700);
}

// A join hashes what it wrote on other threads, by readAt on the file it is still
// writing; Windows moves the handle's own position for such a read. Writes must go
// on where the previous one ended all the same.
TEST_F(WindowsLayer, WritesDoNotFollowTheHandlesOwnPosition) {
  {
    platform::File file = platform::File::create(path("w.bin"));
    file.write("abc", 3);
    LARGE_INTEGER start{};
    ASSERT_NE(::SetFilePointerEx(platform::NativeFile::handle(file), start, nullptr, FILE_BEGIN), 0);
    file.write("def", 3);
    char one = 0;
    EXPECT_EQ(platform::readAt(file, 1, &one, 1), 1u);
    file.write("gh", 2);
    file.close();
  }
  EXPECT_EQ(readRaw("w.bin"), "abcdefgh");

  // The same with a reader that really runs beside the writer.
  constexpr int kPieces = 2000;
  std::string expected;
  {
    platform::File file = platform::File::create(path("t.bin"));
    std::atomic<bool> writing{true};
    std::thread reader([&] {
      char byte = 0;
      while (writing) platform::readAt(file, 0, &byte, 1);
    });
    for (int i = 0; i < kPieces; ++i) {
      const std::string piece = std::to_string(i) + ",";
      file.write(piece.data(), piece.size());
      expected += piece;
    }
    writing = false;
    reader.join();
    file.close();
  }
  platform::File check = platform::File::openRead(path("t.bin"), platform::Share::Read);
  std::string content(expected.size() + 1, '\0');
  content.resize(check.read(content.data(), content.size()));
  EXPECT_EQ(content, expected);
}

// What a file written by text goes through: the bytes unchanged when it is no
// console.
TEST_F(WindowsLayer, TextToAFileKeepsItsBytes) {
  const std::string text = "Gr\xC3\xBC\xC3\x9F" "e \xFF\n";
  std::FILE* file = ::_wfopen(wide(path("out.txt")).c_str(), L"wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(platform::writeText(file, text));
  EXPECT_EQ(std::fclose(file), 0);
  EXPECT_EQ(readRaw("out.txt"), text);
}

TEST(WindowsProcess, OwnProgramAndItsLoadedHeader) {
  const std::string self = platform::ownProgramPath();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(platform::isAbsolutePath(self)) << self;
  platform::File file = platform::openOwnProgramFile();
  char magic[2] = {};
  ASSERT_EQ(file.read(magic, 2), 2u);
  EXPECT_EQ(std::string(magic, 2), "MZ");
  DWORD error = 0;
  const RawHandle writer = rawOpen(self, GENERIC_WRITE, kShareAll, &error);
  EXPECT_FALSE(writer.valid()) << "nobody writes the program while we hold it";

  const std::string_view header = platform::loadedProgramHeader();
  ASSERT_GE(header.size(), 3u);
  EXPECT_EQ(header[0], 'M');
  EXPECT_EQ(header[1], 'Z');
  char third = 0;
  ASSERT_EQ(file.read(&third, 1), 1u);
  EXPECT_EQ(header[2], third) << "as the file holds it";
  EXPECT_LT(header.size(), std::size_t{1} << 24) << "the headers only";

  const std::string root = platform::systemDrive();
  ASSERT_EQ(root.size(), 2u) << root;
  EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(root[0])) && root[1] == ':') << root;
  EXPECT_TRUE(platform::isAbsolutePath(platform::userDataDirectory())) << platform::userDataDirectory();
}

// Each argument comes back to the started program exactly as it was given, however
// it has to be quoted on the way.
TEST_F(WindowsLayer, StartedProgramsGetTheirArgumentsBackExactly) {
  const std::vector<std::string> arguments = {
      "plain",
      "with blank",
      "tab\there",
      "",
      "quote\"inside",
      "\"",
      "back\\slash",
      "trailing\\",
      "trailing blank\\ \\",
      "\\\\\"",
      "a\\\\\"b c",
      "Gr\xC3\xBC\xC3\x9F" "e \xE6\x97\xA5\xE6\x9C\xAC",
      "-",
  };
  const std::string record = path("arguments.bin");
  std::vector<std::string> helperArguments = {kWriteArguments, record};
  helperArguments.insert(helperArguments.end(), arguments.begin(), arguments.end());
  ASSERT_TRUE(platform::startDetached(platform::ownProgramPath(), helperArguments));
  std::optional<std::string> content;
  for (int i = 0; i < 300 && !content; ++i) {
    std::this_thread::sleep_for(50ms);
    if (platform::fileFacts(record, platform::Links::Follow)) content = platform::readWholeFile(record, platform::Share::Any, 1 << 20);
  }
  ASSERT_TRUE(content.has_value()) << "the helper wrote nothing";
  std::vector<std::string> got;
  std::size_t start = 0;
  while (start < content->size()) {
    const std::size_t end = content->find('\0', start);
    ASSERT_NE(end, std::string::npos);
    got.push_back(content->substr(start, end - start));
    start = end + 1;
  }
  EXPECT_EQ(got, arguments);
}

TEST_F(WindowsLayer, StartingNeverSearchesTheCurrentDirectory) {
  // Our own program by its bare name, from its own folder: the system's search
  // would find it there; the layer looks in PATH only.
  const std::string self = platform::ownProgramPath();
  const std::string before = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(platform::directoryPart(self)));
  const bool started = platform::startDetached(platform::fileNamePart(self), {kWriteArguments, path("x.bin")});
  platform::setCurrentDirectory(before);
  EXPECT_FALSE(started);
  EXPECT_FALSE(platform::startDetached(path("none.exe"), {}));
}

// Console control events as stop signals. Ctrl+C reaches every process on a
// console, so each case runs in a copy of this program on a console of its own
// (CREATE_NO_WINDOW: one without a window), which sends the events and tells by its
// exit status what it was told.
TEST(WindowsStopSignals, ConsoleEventsAreRecordedAndReported) {
  const struct {
    const char* name;
    std::vector<DWORD> events;
    platform::StopSignal recorded;
  } cases[] = {
      {"Ctrl+C", {CTRL_C_EVENT}, platform::StopSignal::Interrupt},
      {"Ctrl+Break", {CTRL_BREAK_EVENT}, platform::StopSignal::Interrupt},
      {"Ctrl+Break, then Ctrl+C: one report", {CTRL_BREAK_EVENT, CTRL_C_EVENT}, platform::StopSignal::Interrupt},
  };
  for (const auto& c : cases) {
    std::wstring arguments = wide(kStopSignalCheck);
    for (const DWORD event : c.events) arguments += L" " + std::to_wstring(event);
    const std::optional<DWORD> ended = runSelf(arguments);
    ASSERT_TRUE(ended.has_value()) << c.name << ": the check did not run or did not end";
    const DWORD status = *ended;
    // Wine 8 refuses to send the events in a process started from this test
    // (ERROR_INVALID_HANDLE), though it sends them in one started by a smaller
    // program; EventsReachTheWatchThroughTheHandler covers the handler there.
    if (status == kNoConsole) GTEST_SKIP() << "the console did not send the events";
    EXPECT_EQ(status, kReported + static_cast<DWORD>(c.recorded)) << c.name;
  }
}

// The handler the system calls, called as the system would: each event is taken as
// its stop signal, the first one is kept, and the watch is told once. For a
// console closing, a logoff and a shutdown the handler keeps the system from ending
// the process and so never returns: it is called on a thread left to itself.
TEST(WindowsStopSignals, EventsReachTheWatchThroughTheHandler) {
  using platform::StopSignal;
  const struct {
    const char* name;
    std::vector<DWORD> events;
    std::vector<StopSignal> wanted;
    StopSignal recorded;
  } cases[] = {
      {"Ctrl+C", {CTRL_C_EVENT}, {StopSignal::Interrupt}, StopSignal::Interrupt},
      {"Ctrl+Break", {CTRL_BREAK_EVENT}, {StopSignal::Interrupt}, StopSignal::Interrupt},
      {"console closed", {CTRL_CLOSE_EVENT}, {StopSignal::HangUp}, StopSignal::HangUp},
      {"logoff", {CTRL_LOGOFF_EVENT}, {StopSignal::Terminate}, StopSignal::Terminate},
      {"shutdown", {CTRL_SHUTDOWN_EVENT}, {StopSignal::Terminate}, StopSignal::Terminate},
      {"Ctrl+Break, then closed: the first counts", {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT},
       {StopSignal::Interrupt, StopSignal::HangUp}, StopSignal::Interrupt},
      {"closed, then Ctrl+C: the first counts", {CTRL_CLOSE_EVENT, CTRL_C_EVENT},
       {StopSignal::Interrupt, StopSignal::HangUp}, StopSignal::HangUp},
      {"an event not asked for is left to the next handler", {CTRL_C_EVENT, CTRL_CLOSE_EVENT},
       {StopSignal::HangUp}, StopSignal::HangUp},
  };
  for (const auto& c : cases) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<StopSignal> seen;
    {
      std::optional<platform::StopSignals> signals;
      ASSERT_LE(c.wanted.size(), 2u);
      if (c.wanted.size() == 1) {
        signals.emplace(std::initializer_list<StopSignal>{c.wanted[0]});
      } else {
        signals.emplace(std::initializer_list<StopSignal>{c.wanted[0], c.wanted[1]});
      }
      signals->onSignal([&](StopSignal signal) {
        const std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(signal);
        changed.notify_all();
      });
      for (const DWORD event : c.events) {
        const bool returns = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
        const bool asked = std::find(c.wanted.begin(), c.wanted.end(), StopSignal::Interrupt) != c.wanted.end();
        if (returns) {
          EXPECT_EQ(platform::win::onControlEvent(event), asked ? TRUE : FALSE) << c.name;
        } else {
          std::thread([event] { platform::win::onControlEvent(event); }).detach();
          // The next event comes after this one has been taken.
          const auto until = std::chrono::steady_clock::now() + 5s;
          while (platform::stopSignal() == StopSignal::None && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(5ms);
          }
        }
      }
      std::unique_lock<std::mutex> lock(mutex);
      ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return !seen.empty(); })) << c.name;
      changed.wait_for(lock, 100ms, [&] { return seen.size() > 1; });
      EXPECT_EQ(seen, std::vector<StopSignal>{c.recorded}) << c.name;
      EXPECT_EQ(platform::stopSignal(), c.recorded) << c.name;
    }
    EXPECT_EQ(platform::stopSignal(), StopSignal::None) << c.name << ": forgotten with the object";
  }
}

TEST(WindowsStopSignals, AWatchWithoutSignalEndsWithItsObject) {
  std::atomic<int> calls{0};
  const auto start = std::chrono::steady_clock::now();
  {
    platform::StopSignals signals{platform::StopSignal::Interrupt};
    signals.onSignal([&](platform::StopSignal) { ++calls; });
    EXPECT_THROW(signals.onSignal([](platform::StopSignal) {}), std::logic_error);
    EXPECT_THROW(platform::StopSignals{platform::StopSignal::Interrupt}, platform::Error) << "only one at a time";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  EXPECT_EQ(calls.load(), 0);
  platform::StopSignals again{platform::StopSignal::HangUp};  // the first one let go
}

}  // namespace

// The helper that StartedProgramsGetTheirArgumentsBackExactly starts: it writes
// its arguments, read the way the layer reads them, under a temporary name first,
// so that the test never reads half of them.
namespace {

// The copy of this program that ConsoleEventsAreRecordedAndReported starts.
DWORD checkStopSignals(const std::vector<std::string>& events) {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<platform::StopSignal> seen;
  platform::StopSignals signals{platform::StopSignal::Interrupt, platform::StopSignal::Terminate,
                                platform::StopSignal::HangUp};
  if (platform::stopSignal() != platform::StopSignal::None) return kDisagrees;
  signals.onSignal([&](platform::StopSignal signal) {
    const std::lock_guard<std::mutex> lock(mutex);
    seen.push_back(signal);
    changed.notify_all();
  });
  for (const std::string& event : events) {
    if (::GenerateConsoleCtrlEvent(static_cast<DWORD>(std::stoul(event)), 0) == 0) return kNoConsole;
  }
  std::unique_lock<std::mutex> lock(mutex);
  if (!changed.wait_for(lock, 10s, [&] { return !seen.empty(); })) return kNotReported;
  // Time for a second report, which must not come.
  changed.wait_for(lock, 300ms, [&] { return seen.size() > 1; });
  if (seen.size() != 1) return kNotReported;
  if (platform::stopSignal() != seen.front()) return kDisagrees;
  return kReported + static_cast<DWORD>(seen.front());
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = platform::commandLineArguments();
  if (arguments.size() >= 2 && arguments[0] == kWriteArguments) {
    std::string content;
    for (std::size_t i = 2; i < arguments.size(); ++i) content += arguments[i] + '\0';
    try {
      platform::FileReplacement record(arguments[1]);
      record.file().write(content.data(), content.size());
      record.commit();
    } catch (const platform::Error& error) {
      std::fprintf(stderr, "%s\n", error.what());
      return 1;
    }
    return 0;
  }
  if (arguments.size() == 4 && arguments[0] == kReplaceAndDie) {
    try {
      platform::FileReplacement replacement(arguments[1], static_cast<unsigned>(std::stoul(arguments[2], nullptr, 8)));
      replacement.file().write("new data", 8);
      if (arguments[3] == "hold") replacement.holdTarget();
      replacement.flush();
      ::TerminateProcess(::GetCurrentProcess(), kKilledWhileReplacing);
    } catch (const platform::Error& error) {
      std::fprintf(stderr, "%s\n", error.what());
    }
    return 1;
  }
  if (!arguments.empty() && arguments[0] == kStopSignalCheck) {
    return static_cast<int>(checkStopSignals(std::vector<std::string>(arguments.begin() + 1, arguments.end())));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
