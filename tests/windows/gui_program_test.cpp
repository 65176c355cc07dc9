// The window program dezevira.exe as real processes under Windows: its main
// window comes up without a console and closing it ends the program with 0; a
// start-up that fails, or words it cannot use, are told in a message box and end
// with 1 or 2; a running window program is replaced through the TEMP0A0.EXE
// protocol and comes back as the new program; and (when the relocation script
// hands over a program on read-only media) it moves itself to C:\<name>\<name>.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "exemod/trailer_writer.h"
#include "tests/exemod/jpeg_fixtures.h"
#include "tests/exemod/process_harness.h"
#include "tests/exemod/test_support.h"

namespace {

namespace fs = std::filesystem;
using exemod_test::Environment;
using exemod_test::ProcessTree;
using exemod_test::readFile;
using exemod_test::TempDir;
using exemod_test::writeFile;

constexpr int kWindowWaitMs = 30000;
constexpr const char* kTitle = "Dado Dezevira";
constexpr const wchar_t* kMainWindowClass = L"Dezevira.MainWindow";
constexpr const wchar_t* kDialogClass = L"#32770";  // the system's dialog boxes, message boxes too

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
  return result;
}

std::string windowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return utf8(text);
}

std::wstring className(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

// The program file process pid runs (its full Windows path); empty when it cannot
// be asked.
std::string processImage(DWORD pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return {};
  wchar_t path[MAX_PATH * 4] = {};
  DWORD size = MAX_PATH * 4;
  const bool ok = ::QueryFullProcessImageNameW(process, 0, path, &size) != 0;
  ::CloseHandle(process);
  return ok ? utf8(std::wstring(path, size)) : std::string();
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  return fs::equivalent(fs::path(a), fs::path(b), error);
}

struct TopWindow {
  HWND handle = nullptr;
  DWORD pid = 0;
  std::wstring className;
  std::string caption;
};

// The visible top-level windows of every process.
std::vector<TopWindow> visibleTopWindows() {
  std::vector<TopWindow> windows;
  ::EnumWindows(
      [](HWND window, LPARAM found) -> BOOL {
        if (::IsWindowVisible(window) == 0) return TRUE;
        TopWindow item;
        item.handle = window;
        ::GetWindowThreadProcessId(window, &item.pid);
        item.className = className(window);
        item.caption = windowText(window);
        reinterpret_cast<std::vector<TopWindow>*>(found)->push_back(item);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

// Waits (timeoutMs at most) for a visible top-level window that matches.
std::optional<TopWindow> awaitWindow(const std::function<bool(const TopWindow&)>& matches,
                                     int timeoutMs = kWindowWaitMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    for (const TopWindow& window : visibleTopWindows()) {
      if (matches(window)) return window;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// The main window of the process that runs program (a file of that path).
std::optional<TopWindow> awaitMainWindowOf(const std::string& program) {
  return awaitWindow([&](const TopWindow& window) {
    return window.className == kMainWindowClass && sameFile(processImage(window.pid), program);
  });
}

std::optional<TopWindow> awaitWindowOfProcess(DWORD pid, const wchar_t* windowClass, int timeoutMs = kWindowWaitMs) {
  return awaitWindow([&](const TopWindow& window) { return window.pid == pid && window.className == windowClass; },
                     timeoutMs);
}

bool hasMainWindow(DWORD pid) {
  for (const TopWindow& window : visibleTopWindows()) {
    if (window.pid == pid && window.className == kMainWindowClass) return true;
  }
  return false;
}

// The texts of the static controls in a dialog (a message box's text among them).
std::vector<std::string> staticTexts(HWND dialog) {
  std::vector<std::string> texts;
  ::EnumChildWindows(
      dialog,
      [](HWND child, LPARAM found) -> BOOL {
        if (::_wcsicmp(className(child).c_str(), L"Static") == 0) {
          reinterpret_cast<std::vector<std::string>*>(found)->push_back(windowText(child));
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

// True when process pid has a console: attaching to it works. Our own console, if
// any, is let go first (the test's output goes to CTest's pipe, not to it).
bool hasConsole(DWORD pid) {
  ::FreeConsole();
  if (::AttachConsole(pid) == 0) return false;
  ::FreeConsole();
  return true;
}

// A process of another make than ours (started by one of ours): waited for by its
// handle.
class OtherProcess {
 public:
  explicit OtherProcess(DWORD pid)
      : m_handle(::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {}
  OtherProcess(const OtherProcess&) = delete;
  OtherProcess& operator=(const OtherProcess&) = delete;
  ~OtherProcess() {
    if (m_handle != nullptr) ::CloseHandle(m_handle);
  }
  // Its exit code; -1 when it has not ended within timeoutMs.
  int wait(int timeoutMs) {
    if (m_handle == nullptr || ::WaitForSingleObject(m_handle, static_cast<DWORD>(timeoutMs)) != WAIT_OBJECT_0) {
      return -1;
    }
    DWORD code = 0;
    return ::GetExitCodeProcess(m_handle, &code) != 0 ? static_cast<int>(code) : -1;
  }

 private:
  HANDLE m_handle;
};

// Closes a window as its close box does, and returns the exit code of its
// process (-1 when it did not end within 20 s).
int closeWindow(const TopWindow& window) {
  OtherProcess process(window.pid);
  ::PostMessageW(window.handle, WM_CLOSE, 0, 0);
  return process.wait(20000);
}

// Wine starts the process that holds the desktop window (explorer.exe) for the
// first program that needs it: this one, not a program a test starts, whose job
// would take it along when the test ends or keep the test waiting for it.
class DesktopEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { ::GetDesktopWindow(); }
};
const ::testing::Environment* const kDesktop = ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);

class GuiProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_program = readFile(DEZEVIRA_GUI_PROGRAM);
    fs::create_directory(m_dir.path() / "app");
  }

  std::string appFile(const std::string& name) const { return (m_dir.path() / "app" / name).string(); }

  std::string install(const std::string& name, const std::string& image) {
    const std::string path = appFile(name);
    writeFile(path, image);
    return path;
  }

  ProcessTree m_processes;
  TempDir m_dir;
  std::string m_program;
};

TEST_F(GuiProgramTest, ItsWindowComesUpWithoutAConsoleAndClosingItEndsTheProgramWithZero) {
  const std::string program = install("dezevira.exe", m_program);
  const int pid = m_processes.start(program, {}, {}, m_dir.path().string());
  const auto window = awaitMainWindowOf(program);
  ASSERT_TRUE(window) << "no main window appeared";
  EXPECT_EQ(window->pid, static_cast<DWORD>(pid));
  EXPECT_EQ(window->caption, kTitle);
  EXPECT_FALSE(hasConsole(window->pid));

  // The check can tell: a console program started the same way has one (once it
  // has come so far).
  const int probe = m_processes.start(DEZEVIRA_PROBE_PROGRAM, {}, {{"DEZEVIRA_PROBE_LINGER_MS", "30000"}});
  bool probeHasConsole = false;
  for (int i = 0; i < 200 && !probeHasConsole; ++i) {
    probeHasConsole = hasConsole(static_cast<DWORD>(probe));
    if (!probeHasConsole) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(probeHasConsole);

  EXPECT_EQ(closeWindow(*window), 0);
  EXPECT_EQ(m_processes.wait(pid, 1000), 0);
}

TEST_F(GuiProgramTest, AFailedStartIsToldInAMessageBoxAndEndsWithOne) {
  // The box's text begins and ends so (the path in between is the system's).
  static const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string begins;
    std::string ends;
  } cases[] = {
      {"no program to replace", {},
       "Cannot replace a program file: started as \"temp0a0.exe\" without the path of the program to "
       "replace.",
       ""},
      {"a program to replace that is not there", {"missing.exe"}, "Cannot replace file \"",
       "\\missing.exe\". There is no such file."},
  };
  const std::string program = install("temp0a0.exe", m_program);
  for (const auto& c : cases) {
    const int pid = m_processes.start(program, c.arguments, {}, m_dir.path().string());
    const auto box = awaitWindowOfProcess(static_cast<DWORD>(pid), kDialogClass);
    ASSERT_TRUE(box) << c.name << ": no message box appeared";
    EXPECT_EQ(box->caption, kTitle) << c.name;
    const auto texts = staticTexts(box->handle);
    const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return text.size() >= c.begins.size() + c.ends.size() && text.rfind(c.begins, 0) == 0 &&
             text.compare(text.size() - c.ends.size(), c.ends.size(), c.ends) == 0;
    });
    EXPECT_TRUE(found) << c.name << ": the box says " << ::testing::PrintToString(texts);
    EXPECT_FALSE(hasMainWindow(static_cast<DWORD>(pid))) << c.name;
    EXPECT_FALSE(hasConsole(static_cast<DWORD>(pid))) << c.name;
    // "OK" ends the program.
    ::PostMessageW(box->handle, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(m_processes.wait(pid, 20000), 1) << c.name;
  }
}

TEST_F(GuiProgramTest, WordsItCannotUseAreToldInAMessageBoxAndEndWithTwo) {
  static const struct {
    std::vector<std::string> arguments;
    std::string firstLine;
  } cases[] = {
      {{"--bogus"}, "Unknown option \"--bogus\" (put -- before a FILE that begins with -)"},
      {{"a.txt", "b.txt"}, "Only one FILE can be given."},
  };
  const std::string program = install("dezevira.exe", m_program);
  for (const auto& c : cases) {
    const int pid = m_processes.start(program, c.arguments, {}, m_dir.path().string());
    const auto box = awaitWindowOfProcess(static_cast<DWORD>(pid), kDialogClass);
    ASSERT_TRUE(box) << c.firstLine << ": no message box appeared";
    EXPECT_EQ(box->caption, kTitle);
    const auto texts = staticTexts(box->handle);
    const bool found = std::any_of(texts.begin(), texts.end(), [&](const std::string& text) {
      return text.rfind(c.firstLine + "\r\n", 0) == 0 || text.rfind(c.firstLine + "\n", 0) == 0;
    });
    EXPECT_TRUE(found) << "the box says " << ::testing::PrintToString(texts);
    EXPECT_FALSE(hasMainWindow(static_cast<DWORD>(pid)));
    ::PostMessageW(box->handle, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(m_processes.wait(pid, 20000), 2);
  }
}

// Whoever replaces a running dezevira.exe starts the new program as temp0a0.exe
// beside it with its path. The copy waits until the running window is closed,
// puts itself in its place and starts it with "deltemp"; that one deletes the
// copy and shows its window: the new program's, titled by its own trailer.
TEST_F(GuiProgramTest, ARunningWindowProgramIsReplacedAndComesBackAsTheNewOne) {
  const std::string newProgram =
      exemod::brandedImage(m_program, {"New version", std::nullopt, std::nullopt, std::nullopt});
  const std::string target = install("dezevira.exe", m_program);
  const std::string copy = install("temp0a0.exe", newProgram);

  const int targetPid = m_processes.start(target, {}, {}, m_dir.path().string());
  const auto oldWindow = awaitMainWindowOf(target);
  ASSERT_TRUE(oldWindow) << "the program to replace showed no window";
  EXPECT_EQ(oldWindow->caption, kTitle);

  const int copyPid = m_processes.start(copy, {target}, {}, m_dir.path().string());
  // While the old program runs, the copy waits and the old file stays.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(m_processes.wait(copyPid, 0), -1) << "the copy did not wait for the running program";
  EXPECT_EQ(readFile(target), m_program);

  EXPECT_EQ(closeWindow(*oldWindow), 0);
  EXPECT_EQ(m_processes.wait(targetPid, 1000), 0);
  EXPECT_EQ(m_processes.wait(copyPid, 20000), 0);

  const auto newWindow = awaitWindow([&](const TopWindow& window) {
    return window.className == kMainWindowClass && window.caption == "New version" &&
           sameFile(processImage(window.pid), target);
  });
  ASSERT_TRUE(newWindow) << "the replaced program did not come back with its own title";
  EXPECT_EQ(readFile(target), newProgram);
  // It deleted the copy before its window existed.
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(hasConsole(newWindow->pid));
  EXPECT_EQ(closeWindow(*newWindow), 0);
  EXPECT_TRUE(m_processes.waitAll(20000));
}

// The texts of the controls of a window (the link label's among them). A field's
// text is asked for with WM_GETTEXT: GetWindowText does not ask another process.
std::vector<std::string> childTexts(HWND window) {
  std::vector<std::string> texts;
  ::EnumChildWindows(
      window,
      [](HWND child, LPARAM found) -> BOOL {
        wchar_t text[1024] = {};
        DWORD_PTR length = 0;
        ::SendMessageTimeoutW(child, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                              &length);
        reinterpret_cast<std::vector<std::string>*>(found)->push_back(utf8(std::wstring(text, length)));
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&texts));
  return texts;
}

bool contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A copy branded with a title, a link and a banner shows them: the title as its
// caption, the link's caption on the link label.
TEST_F(GuiProgramTest, ABrandedCopyShowsItsTitleAndLink) {
  const std::string branded = exemod::brandedImage(
      m_program, {"Brand \xC3\xA9" "dition", "Our site", "https://example.org/", exemod_test::encodeJpeg(64, 16)});
  const std::string program = install("branded.exe", branded);
  const int pid = m_processes.start(program, {}, {}, m_dir.path().string());
  const auto window = awaitMainWindowOf(program);
  ASSERT_TRUE(window) << "no main window appeared";
  EXPECT_EQ(window->caption, "Brand \xC3\xA9" "dition");
  const auto found = ::FindWindowW(kMainWindowClass, L"Brand \u00E9dition");
  EXPECT_EQ(found, window->handle);
  EXPECT_TRUE(contains(childTexts(window->handle), "Our site")) << ::testing::PrintToString(childTexts(window->handle));
  // No box: the banner decoded.
  EXPECT_FALSE(awaitWindowOfProcess(static_cast<DWORD>(pid), kDialogClass, 500));
  EXPECT_EQ(closeWindow(*window), 0);
  EXPECT_EQ(m_processes.wait(pid, 1000), 0);
}

// Started with a FILE, the window shows it; Alt+G, as the keyboard sends it,
// splits it, and the set is on disk when "Done!!" is told.
TEST_F(GuiProgramTest, StartedWithAFileAltGSplitsIt) {
  const std::string program = install("dezevira.exe", m_program);
  const std::string source = std::string(300000, 'x') + "end";
  writeFile((m_dir.path() / "data.bin").string(), source);
  const int pid = m_processes.start(program, {"data.bin"}, {}, m_dir.path().string());
  const auto window = awaitMainWindowOf(program);
  ASSERT_TRUE(window) << "no main window appeared";
  const std::string shown = (m_dir.path() / "data.bin").string();
  EXPECT_TRUE(contains(childTexts(window->handle), shown)) << ::testing::PrintToString(childTexts(window->handle));

  ::SetForegroundWindow(window->handle);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::keybd_event(VK_MENU, 0, 0, 0);
  ::keybd_event('G', 0, 0, 0);
  ::keybd_event('G', 0, KEYEVENTF_KEYUP, 0);
  ::keybd_event(VK_MENU, 0, KEYEVENTF_KEYUP, 0);
  const auto box = awaitWindowOfProcess(static_cast<DWORD>(pid), kDialogClass);
  ASSERT_TRUE(box) << "no box after Alt+G";
  EXPECT_EQ(box->caption, "Information");
  EXPECT_TRUE(contains(staticTexts(box->handle), "Done!!")) << ::testing::PrintToString(staticTexts(box->handle));
  EXPECT_EQ(readFile((m_dir.path() / "data.bin.1.fss").string()), source);
  EXPECT_TRUE(fs::exists(m_dir.path() / "data.bin.fsm"));
  ::PostMessageW(box->handle, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(closeWindow(*window), 0);
  EXPECT_EQ(m_processes.wait(pid, 1000), 0);
}

// Run by relocation_test.sh, which mounts a read-only folder and names the
// program on it in DEZEVIRA_READ_ONLY_PROGRAM (skipped otherwise).
TEST(GuiRelocationTest, FromReadOnlyMediaTheProgramStartsItsCopyOnTheWindowsDrive) {
  const char* media = std::getenv("DEZEVIRA_READ_ONLY_PROGRAM");
  if (media == nullptr || *media == '\0') GTEST_SKIP() << "relocation_test.sh runs this with a read-only program";
  const std::string program = media;
  const std::string name = fs::path(program).filename().string();
  wchar_t windowsFolder[MAX_PATH] = {};
  ::GetWindowsDirectoryW(windowsFolder, MAX_PATH);
  const std::string copy = utf8(std::wstring(windowsFolder, 2)) + "\\" + name + "\\" + name;
  const std::string image = readFile(program);

  ProcessTree processes;
  for (const char* round : {"first start: the copy is written", "second start: the copy is started as it is"}) {
    const auto before = fs::exists(copy) ? std::optional(fs::last_write_time(copy)) : std::nullopt;
    const int pid = processes.start(program, {}, {});
    // The program on the media shows its window for a moment only and ends.
    EXPECT_EQ(processes.wait(pid, 30000), 0) << round;
    const auto window = awaitMainWindowOf(copy);
    ASSERT_TRUE(window) << round << ": the copy showed no window";
    EXPECT_EQ(window->caption, kTitle) << round;
    EXPECT_EQ(readFile(copy), image) << round;
    if (before) {
      EXPECT_EQ(fs::last_write_time(copy), *before) << round << ": the copy was written again";
    }
    EXPECT_EQ(closeWindow(*window), 0) << round;
  }
  EXPECT_TRUE(processes.waitAll(20000));
}

}  // namespace
