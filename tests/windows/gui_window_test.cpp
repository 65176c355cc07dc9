// The Windows main window with its model, made in this process: the user's input
// (clicks, typed text, dropped files, keys) reaches the model, the model's state
// shows in the controls, its messages come as boxes (answered here through the
// boxes' seam), splits and joins run through the window write what the core
// writes, Stop and Close stop a running split, the right-click menu's windows are
// modal, the link opens only web addresses, and the task bar button shows the
// share done and flashes at the end of a long operation the user did not watch
// (the task bar's calls recorded through their seam).
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "frontend/window_model.h"
#include "platform/path.h"
#include "platform/text_win.h"
#include "splitset/split_set.h"
#include "tests/splitset/test_support.h"
#include "frontend/segment_size.h"
#include "ui_win32/about_window.h"
#include "ui_win32/application.h"
#include "ui_win32/main_window.h"
#include "ui_win32/messages.h"
#include "ui_win32/segment_size_dialog.h"
#include "ui_win32/taskbar.h"

namespace {

using frontend::Message;
using Kind = frontend::Message::Kind;

std::wstring wide(const std::string& text) { return platform::win::wideFromText(text); }

Message error(const std::string& text, const std::string& details = {}) {
  return {Kind::Error, "Error", text, details};
}
Message information(const std::string& text) { return {Kind::Information, "Information", text, {}}; }

// A host that takes its time at every safe point, so that a split is still running
// when the test presses Stop or closes the window.
class SlowHost : public splitset::Host {
 public:
  explicit SlowHost(splitset::Host& host) : m_host(host) {}
  void bytesDone(std::int64_t done, std::int64_t total) override { m_host.bytesDone(done, total); }
  void segmentDone(std::int32_t number, std::int64_t size, std::int64_t done, std::int64_t total) override {
    m_host.segmentDone(number, size, done, total);
  }
  bool stopRequested() const override {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return m_host.stopRequested();
  }

 private:
  splitset::Host& m_host;
};

frontend::Operations slowOperations() {
  frontend::Operations operations = frontend::fileOperations();
  operations.split = [](const std::string& source, std::int32_t sizeKB, splitset::Host& host) {
    SlowHost slow(host);
    return splitset::SplitFile(source, sizeKB, slow);
  };
  operations.join = [](const std::string& mainFile, const std::string& outputPath, splitset::Host& host) {
    SlowHost slow(host);
    return splitset::JoinFile(mainFile, slow,
                              splitset::JoinOptions{.verify = true, .outputPath = outputPath,
                                                    .directory = {}, .checkFreeSpace = true});
  };
  return operations;
}

// What the window asks of the task bar and the flash, in order, with the boxes
// shown among them.
class TaskbarRecorder : public ui_win32::TaskbarCalls {
 public:
  enum class What { Connect, State, Value, Flash, Box };
  struct Call {
    What what = What::Connect;
    HWND window = nullptr;
    TBPFLAG state = TBPF_NOPROGRESS;
    ULONGLONG completed = 0;
    ULONGLONG total = 0;
    FLASHWINFO flash{};
  };

  bool connect() override {
    record(What::Connect, nullptr);
    return taskbarThere;
  }
  bool setProgressState(HWND window, TBPFLAG state) override {
    record(What::State, window).state = state;
    return !failing;
  }
  bool setProgressValue(HWND window, ULONGLONG completed, ULONGLONG total) override {
    Call& call = record(What::Value, window);
    call.completed = completed;
    call.total = total;
    return !failing;
  }
  void flash(const FLASHWINFO& flash) override { record(What::Flash, flash.hwnd).flash = flash; }
  Call& record(What what, HWND window) {
    Call& call = calls.emplace_back();
    call.what = what;
    call.window = window;
    return call;
  }

  std::vector<Call> only(What what) const {
    std::vector<Call> chosen;
    std::copy_if(calls.begin(), calls.end(), std::back_inserter(chosen), [&](const Call& c) { return c.what == what; });
    return chosen;
  }
  std::vector<ULONGLONG> values() const {
    std::vector<ULONGLONG> shown;
    for (const Call& call : only(What::Value)) shown.push_back(call.completed);
    return shown;
  }

  std::vector<Call> calls;
  bool taskbarThere = true;  // what connect answers
  bool failing = false;      // whether the progress calls fail
};

class GuiWindowTest : public splitset_test::TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    ui_win32::setMessageShower([this](const Message& message, HWND owner) {
      m_boxes.push_back(message);
      m_owners.push_back(owner);
      return m_answer;
    });
  }

  void TearDown() override {
    m_window.reset();
    ui_win32::setTaskbarCalls(nullptr);
    ui_win32::setMessageShower({});
    TempDirTest::TearDown();
  }

  void make(frontend::Operations operations = frontend::fileOperations()) {
    m_window = std::make_unique<ui_win32::MainWindow>(std::move(operations));
    m_window->show();
    ::SetForegroundWindow(m_window->handle());
  }

  HWND control(std::string_view name) const { return m_window->control(name); }

  // Handles messages as the program's loop does until done() holds (true) or 30 s
  // have passed (false).
  bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 30000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      MSG message;
      while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
        if (message.message == WM_QUIT) continue;
        if (m_window && m_window->handle() != nullptr && m_window->translateKeys(message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
      if (done()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ::MsgWaitForMultipleObjectsEx(0, nullptr, 20, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
  }
  void pump() {
    pumpUntil([] { return false; }, 200);
  }

  void click(std::string_view name) { ::SendMessageW(control(name), BM_CLICK, 0, 0); }
  void type(std::string_view name, const std::string& text) {
    ::SetWindowTextW(control(name), wide(text).c_str());
  }
  std::string text(std::string_view name) const { return ui_win32::windowText(control(name)); }
  bool checked(HWND button) const { return ::SendMessageW(button, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool enabled(std::string_view name) const { return ::IsWindowEnabled(control(name)) != 0; }

  // Presses keys as the keyboard does, the window in front.
  void pressKeys(const std::vector<WORD>& keys) {
    const HWND focus = ::GetFocus();
    ::SetForegroundWindow(m_window->handle());
    pump();
    if (focus != nullptr) ::SetFocus(focus);
    for (WORD key : keys) ::keybd_event(static_cast<BYTE>(key), 0, 0, 0);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key) {
      ::keybd_event(static_cast<BYTE>(*key), 0, KEYEVENTF_KEYUP, 0);
    }
  }

  // Ticks "Custom Segment Size" and types size into its field.
  void chooseCustomSize(const std::string& size) {
    if (!checked(control("CheckBox1"))) click("CheckBox1");
    type("SpinEdit1", size);
  }

  bool busy() const { return m_window->model().busy(); }

  // A window splitting data.bin of 400 KB into 1 KB segments, slowly, and past its
  // first percents; false when it did not get there.
  bool startSlowSplit() {
    writeFile("data.bin", splitset_test::patternBytes(400 * 1024));
    make(slowOperations());
    type("Edit1", path("data.bin"));
    chooseCustomSize("1");
    click("Button1");
    return pumpUntil([&] { return m_window->model().progress() >= 2; });
  }

  // The task bar's calls of the windows made afterwards go to m_taskbar, and the
  // boxes are recorded among them too.
  void recordTaskbar() {
    ui_win32::setTaskbarCalls(&m_taskbar);
    ui_win32::setMessageShower([this](const Message& message, HWND owner) {
      m_boxes.push_back(message);
      m_owners.push_back(owner);
      m_taskbar.record(TaskbarRecorder::What::Box, owner);
      return m_answer;
    });
  }
  // The shell's word that the window's task bar button exists (again); false when
  // the window did not answer it within 10 s.
  bool taskbarButtonCreated() {
    DWORD_PTR result = 0;
    return ::SendMessageTimeoutW(m_window->handle(), ::RegisterWindowMessageW(L"TaskbarButtonCreated"), 0, 0,
                                 SMTO_NORMAL, 10000, &result) != 0;
  }

  // A window whose splits take 11 s by its model's clock, each ending only once the
  // test lets it (splitWithInFront).
  void makeWithLongSplits() {
    auto seconds = std::make_shared<std::atomic<int>>(0);
    frontend::Operations operations = frontend::fileOperations();
    operations.split = [seconds, mayEnd = m_splitMayEnd](const std::string& source, std::int32_t sizeKB,
                                                         splitset::Host& host) {
      for (int wait = 0; wait < 3000 && !*mayEnd; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      *seconds += 11;
      return splitset::SplitFile(source, sizeKB, host);
    };
    make(std::move(operations));
    m_window->model().setClock(
        [seconds] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds->load())); });
  }
  // Splits a small file named name, front being the window in front as it ends
  // (the clicks that start it bring the main window to the front); false when
  // front could not be put there or the split did not end with its box.
  bool splitWithInFront(const std::string& name, HWND front) {
    writeFile(name, splitset_test::patternBytes(3000));
    *m_splitMayEnd = false;
    type("Edit1", path(name));
    chooseCustomSize("1");
    click("Button1");
    ::SetForegroundWindow(front);
    pump();
    const bool inFront = ::GetForegroundWindow() == front;
    *m_splitMayEnd = true;
    return pumpUntil([&] { return !m_boxes.empty() && !busy(); }) && inFront;
  }

  ui_win32::Application m_application;
  TaskbarRecorder m_taskbar;
  std::shared_ptr<std::atomic<bool>> m_splitMayEnd = std::make_shared<std::atomic<bool>>(true);
  std::unique_ptr<ui_win32::MainWindow> m_window;
  std::vector<Message> m_boxes;
  std::vector<HWND> m_owners;
  frontend::Answer m_answer = frontend::Answer::No;
};

TEST_F(GuiWindowTest, GoWithoutAFileNameSaysNoFileSelected) {
  make();
  for (const char* name : {"", "   "}) {
    m_boxes.clear();
    type("Edit1", name);
    click("Button1");
    EXPECT_EQ(m_boxes, std::vector<Message>{error("No File Selected!")}) << "name \"" << name << "\"";
    ASSERT_EQ(m_owners.size(), 1u);
    EXPECT_EQ(m_owners.back(), m_window->handle());
    m_owners.clear();
  }
  // The size chosen with the drop-down is stored all the same.
  ::SendMessageW(control("ComboBox1"), CB_SETCURSEL, 2, 0);
  ::SendMessageW(m_window->handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control("ComboBox1")), CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(control("ComboBox1")));
  click("Button1");
  EXPECT_EQ(m_window->model().SegmentSizeKB(), 5120);
}

TEST_F(GuiWindowTest, TheControlsFollowTheModelAndTellItWhatChanges) {
  make();
  // The tick enables the custom size's controls and disables the predefined ones.
  click("CheckBox1");
  EXPECT_TRUE(m_window->model().customSize());
  EXPECT_FALSE(enabled("Label2"));
  EXPECT_FALSE(enabled("ComboBox1"));
  EXPECT_TRUE(enabled("Label3"));
  EXPECT_TRUE(enabled("SpinEdit1"));
  EXPECT_TRUE(enabled("Label4"));
  type("SpinEdit1", "2000");
  EXPECT_EQ(m_window->model().customSizeText(), "2000");
  click("CheckBox1");
  EXPECT_FALSE(m_window->model().customSize());
  EXPECT_TRUE(enabled("ComboBox1"));
  EXPECT_FALSE(enabled("SpinEdit1"));

  // The mode by its radio buttons, and back from the model.
  ::SendMessageW(m_window->radioButton("RadioGroup1", 1), BM_CLICK, 0, 0);
  EXPECT_EQ(m_window->model().mode(), frontend::Mode::Join);
  m_window->takeChosenFile(path("movie.avi"));
  EXPECT_EQ(m_window->model().mode(), frontend::Mode::Split);
  EXPECT_TRUE(checked(m_window->radioButton("RadioGroup1", 0)));
  EXPECT_FALSE(checked(m_window->radioButton("RadioGroup1", 1)));
  EXPECT_EQ(text("Edit1"), path("movie.avi"));

  // The drop-down's typed text.
  type("ComboBox1", "10 MB - Good For Large Files");
  ::SendMessageW(m_window->handle(), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(control("ComboBox1")), CBN_EDITCHANGE),
                 reinterpret_cast<LPARAM>(control("ComboBox1")));
  EXPECT_EQ(m_window->model().predefinedText(), "10 MB - Good For Large Files");

  // A name of letters beyond ASCII goes in as UTF-8.
  type("Edit1", "\xC3\xA9t\xC3\xA9.txt");
  EXPECT_EQ(m_window->model().fileNameText(), "\xC3\xA9t\xC3\xA9.txt");
}

TEST_F(GuiWindowTest, ASplitAndAJoinThroughTheWindowWriteWhatTheCoreWrites) {
  const std::string source = splitset_test::patternBytes(350 * 1024 + 17);
  ASSERT_TRUE(::CreateDirectoryW(wide(path("window")).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(wide(path("core")).c_str(), nullptr));
  writeFile("window/data.bin", source);
  writeFile("core/data.bin", source);
  splitset_test::RecordingHost host;
  splitset::SplitFile(path("core/data.bin"), 100, host);

  make();
  type("Edit1", path("window/data.bin"));
  chooseCustomSize("100");
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
  // The box says what was written and where, and offers the folder.
  const std::string folder = platform::fullPath(path("window"));
  Message done = information("Done!!");
  done.details = "data.bin: 4 segments of 100 KB, data.bin.sha256sums and data.bin.fsm in " + folder;
  done.openFolder = frontend::FolderToOpen{folder, platform::fullPath(path("window/data.bin.fsm"))};
  EXPECT_EQ(m_boxes, std::vector<Message>{done});
  EXPECT_EQ(text("Edit1"), "");
  EXPECT_EQ(::SendMessageW(control("ProgressBar1"), PBM_GETPOS, 0, 0), 0);

  const std::set<std::string> written = listing(path("window"));
  EXPECT_EQ(written, listing(path("core")));
  EXPECT_EQ(written.count("data.bin.fsm"), 1u);
  EXPECT_EQ(written.count("data.bin.4.fss"), 1u);
  EXPECT_EQ(written.count("data.bin.5.fss"), 0u);
  for (const std::string& name : written) {
    EXPECT_EQ(readFile("window/" + name), readFile("core/" + name)) << name;
  }

  // Joined again through the window, the source comes back whole.
  ASSERT_TRUE(::DeleteFileW(wide(path("window/data.bin")).c_str()));
  m_boxes.clear();
  ::SendMessageW(m_window->radioButton("RadioGroup1", 1), BM_CLICK, 0, 0);
  type("Edit1", path("window/data.bin.fsm"));
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
  Message complete = information("Complete!");
  complete.details = "data.bin, 350.0 KB, in " + folder;
  complete.openFolder = frontend::FolderToOpen{folder, platform::fullPath(path("window/data.bin"))};
  EXPECT_EQ(m_boxes, std::vector<Message>{complete});
  EXPECT_EQ(readFile("window/data.bin"), source);
}

TEST_F(GuiWindowTest, ReplacingAnEarlierSetIsAskedAndNoKeepsIt) {
  writeFile("data.bin", splitset_test::patternBytes(3000));
  make();
  type("Edit1", path("data.bin"));
  chooseCustomSize("1");
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
  const std::string mainFile = readFile("data.bin.fsm");

  m_boxes.clear();
  type("Edit1", path("data.bin"));
  chooseCustomSize("2");
  m_answer = frontend::Answer::No;
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
  ASSERT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes[0].kind, Kind::Question);
  EXPECT_EQ(readFile("data.bin.fsm"), mainFile);
  EXPECT_TRUE(exists("data.bin.3.fss"));
}

// A main file under another name, split in Split mode: the window asks whether to
// join it instead, and does what the answer says.
TEST_F(GuiWindowTest, SplittingAMainFileAsksWhetherToJoinItInstead) {
  const std::string source = splitset_test::patternBytes(3000);
  writeFile("data.bin", source);
  splitset_test::RecordingHost host;
  splitset::SplitFile(path("data.bin"), 1, host);
  ASSERT_TRUE(::DeleteFileW(wide(path("data.bin")).c_str()));
  ASSERT_TRUE(::MoveFileW(wide(path("data.bin.fsm")).c_str(), wide(path("set main")).c_str()));
  make();
  const struct {
    frontend::Answer answer;
    bool joined;
  } cases[] = {{frontend::Answer::Cancel, false}, {frontend::Answer::Yes, true}};
  for (const auto& c : cases) {
    m_boxes.clear();
    ::SendMessageW(m_window->radioButton("RadioGroup1", 0), BM_CLICK, 0, 0);
    type("Edit1", path("set main"));
    chooseCustomSize("1");
    m_answer = c.answer;
    click("Button1");
    ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_EQ(m_boxes[0].kind, Kind::Question);
    EXPECT_TRUE(m_boxes[0].cancel);
    EXPECT_EQ(exists("set main.1.fss"), false) << "a main file split as asked for";
    EXPECT_EQ(exists("data.bin"), c.joined);
  }
  EXPECT_EQ(readFile("data.bin"), source);
  EXPECT_EQ(m_window->model().mode(), frontend::Mode::Join);
}

TEST_F(GuiWindowTest, StopDuringASplitLeavesNoSetAndSaysStopped) {
  ASSERT_TRUE(startSlowSplit());
  // Running: "Stop", the figure on the bar and in the caption, what cannot be used
  // disabled.
  EXPECT_EQ(text("Button1"), "&Stop");
  EXPECT_EQ(ui_win32::windowText(m_window->handle()), m_window->model().windowTitle());
  EXPECT_EQ(ui_win32::windowText(m_window->handle()).find('%') != std::string::npos, true);
  EXPECT_TRUE(m_window->model().percentShown());
  EXPECT_EQ(::SendMessageW(control("ProgressBar1"), PBM_GETPOS, 0, 0), m_window->model().progress());
  for (const char* name : {"Edit1", "SpeedButton1", "CheckBox1", "SpinEdit1", "GroupBox1"}) {
    EXPECT_FALSE(enabled(name)) << name;
  }
  EXPECT_FALSE(::IsWindowEnabled(m_window->radioButton("RadioGroup1", 0)));
  EXPECT_TRUE(enabled("Button1"));
  EXPECT_TRUE(enabled("Button2"));
  EXPECT_TRUE(m_window->model().menu().empty());

  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !busy(); }));
  EXPECT_EQ(m_boxes, std::vector<Message>{information("Stopped.")});
  EXPECT_EQ(listing(), std::set<std::string>{"data.bin"});
  EXPECT_EQ(text("Button1"), "&Go !");
  EXPECT_TRUE(enabled("Edit1"));
  EXPECT_EQ(text("Edit1"), path("data.bin"));
}

// Stopped while it joins, the window leaves the set as it was and no joined
// file, and says so.
TEST_F(GuiWindowTest, StopDuringAJoinLeavesTheSetAndNoFile) {
  writeFile("data.bin", splitset_test::patternBytes(400 * 1024));
  splitset_test::RecordingHost host;
  splitset::SplitFile(path("data.bin"), 1, host);
  ASSERT_TRUE(::DeleteFileW(wide(path("data.bin")).c_str()));
  const std::set<std::string> set = listing();
  make(slowOperations());
  ::SendMessageW(m_window->radioButton("RadioGroup1", 1), BM_CLICK, 0, 0);
  type("Edit1", path("data.bin.fsm"));
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return m_window->model().progress() >= 2; }));
  EXPECT_EQ(text("Button1"), "&Stop");
  pressKeys({VK_MENU, 'G'});  // Alt+G stops as it started
  ASSERT_TRUE(pumpUntil([&] { return !busy(); }));
  EXPECT_EQ(m_boxes, std::vector<Message>{information("Stopped.")});
  EXPECT_EQ(listing(), set);
}

// A set in a folder that cannot be written (a CD): "Go !" asks where to save the
// joined file, starting in the home folder with the set's file name; Cancel does
// nothing and says nothing.
TEST_F(GuiWindowTest, AJoinFromAFolderThatCannotBeWrittenAsksWhereToSave) {
  ASSERT_TRUE(::CreateDirectoryW(wide(path("cd")).c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW(wide(path("home")).c_str(), nullptr));
  const std::string source = splitset_test::patternBytes(5000);
  writeFile("cd/data.bin", source);
  splitset_test::RecordingHost host;
  splitset::SplitFile(path("cd/data.bin"), 1, host);
  ASSERT_TRUE(::DeleteFileW(wide(path("cd/data.bin")).c_str()));
  frontend::Operations operations = frontend::fileOperations();
  const std::string cd = path("cd");
  operations.folderWritable = [cd](const std::string& folder) {
    return folder.find(cd) != 0;  // the set's folder, with or without a final separator
  };
  make(std::move(operations));
  m_window->model().setStartFolder(dir(), path("home"), dir());
  std::vector<std::pair<std::string, std::string>> asked;
  std::optional<std::string> answer;
  ui_win32::setSaveNameAsker([&](const std::string& folder, const std::string& name, HWND owner) {
    asked.emplace_back(folder, name);
    EXPECT_EQ(owner, m_window->handle());
    return answer;
  });
  Message complete = information("Complete!");
  const std::string home = platform::fullPath(path("home"));
  complete.details = "joined.bin, 4.8 KB, in " + home;
  complete.openFolder = frontend::FolderToOpen{home, platform::fullPath(path("home/joined.bin"))};
  const struct {
    std::optional<std::string> answer;
    std::vector<Message> shown;
  } cases[] = {{std::nullopt, {}}, {path("home/joined.bin"), {complete}}};
  for (const auto& c : cases) {
    m_boxes.clear();
    asked.clear();
    answer = c.answer;
    ::SendMessageW(m_window->radioButton("RadioGroup1", 1), BM_CLICK, 0, 0);
    type("Edit1", path("cd/data.bin.fsm"));
    click("Button1");
    ASSERT_TRUE(pumpUntil([&] { return !asked.empty() && !busy(); }));
    pump();
    EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{path("home"), "data.bin"}}));
    EXPECT_EQ(m_boxes, c.shown);
    EXPECT_FALSE(exists("cd/data.bin"));
  }
  ui_win32::setSaveNameAsker({});
  EXPECT_EQ(readFile("home/joined.bin"), source);
}

// An error that escapes the operation reaches the general error report: the
// title as the caption, a full stop added; the window goes on.
TEST_F(GuiWindowTest, AnErrorThatEscapesIsToldInTheGeneralErrorReport) {
  frontend::Operations operations = frontend::fileOperations();
  operations.split = [](const std::string&, std::int32_t, splitset::Host&) -> splitset::SplitResult {
    throw std::runtime_error("The disk went away");
  };
  make(std::move(operations));
  m_window->model().applyBranding({"Brand"});
  type("Edit1", path("data.bin"));
  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty() && !busy(); }));
  const Message report{Kind::Error, "Brand", "The disk went away.", {}};
  EXPECT_EQ(m_boxes, std::vector<Message>{report});
  EXPECT_TRUE(enabled("Edit1"));
  EXPECT_EQ(text("Button1"), "&Go !");
}

// Every way of closing stops the split first and closes without a box, leaving
// what a stop leaves: "Close", the close box and Alt+F4 (WM_CLOSE), the end of
// the session.
TEST_F(GuiWindowTest, ClosingDuringASplitStopsItAndClosesWithoutABox) {
  static const struct {
    const char* name;
    std::function<void(ui_win32::MainWindow&)> close;
  } cases[] = {
      {"Close", [](ui_win32::MainWindow& w) { ::SendMessageW(w.control("Button2"), BM_CLICK, 0, 0); }},
      {"WM_CLOSE", [](ui_win32::MainWindow& w) { ::PostMessageW(w.handle(), WM_CLOSE, 0, 0); }},
      {"end of session",
       [](ui_win32::MainWindow& w) {
         EXPECT_TRUE(::SendMessageW(w.handle(), WM_QUERYENDSESSION, 0, 0));
         ::SendMessageW(w.handle(), WM_ENDSESSION, TRUE, 0);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_boxes.clear();
    ASSERT_TRUE(startSlowSplit());
    const HWND window = m_window->handle();
    c.close(*m_window);
    ASSERT_TRUE(pumpUntil([&] { return ::IsWindow(window) == 0; }));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(listing(), std::set<std::string>{"data.bin"});
    m_window.reset();
  }
}

// A drop as the shell makes one: a DROPFILES block of wide names.
HDROP dropOf(const std::vector<std::string>& names) {
  std::wstring list;
  for (const std::string& name : names) list += wide(name) + L'\0';
  list += L'\0';
  const std::size_t size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GHND, size);
  auto* files = static_cast<DROPFILES*>(::GlobalLock(memory));
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  std::memcpy(reinterpret_cast<char*>(files) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

TEST_F(GuiWindowTest, ADroppedFileIsTakenWithTheModeItCallsFor) {
  make();
  EXPECT_NE(::GetWindowLongPtrW(m_window->handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  static const struct {
    std::vector<std::string> dropped;
    const char* shown;
    int mode;
  } cases[] = {
      {{"set\\movie.avi.FSM"}, "set\\movie.avi.FSM", 1},
      {{"\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.avi", "second.fsm"}, "\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE.avi", 0},
  };
  for (const auto& c : cases) {
    std::vector<std::string> full;
    for (const std::string& name : c.dropped) full.push_back(path(name));
    ::PostMessageW(m_window->handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf(full)), 0);
    pump();
    EXPECT_EQ(text("Edit1"), path(c.shown));
    EXPECT_EQ(m_window->model().fileNameBytes(), path(c.shown));
    EXPECT_TRUE(checked(m_window->radioButton("RadioGroup1", c.mode))) << c.shown;
  }
}

TEST_F(GuiWindowTest, KeysReachTheWindow) {
  make();
  ::SetFocus(control("Edit1"));
  pump();
  // Alt+G presses "Go !" (its underlined letter).
  pressKeys({VK_MENU, 'G'});
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty(); }, 10000)) << "Alt+G did not press Go !";
  EXPECT_EQ(m_boxes, std::vector<Message>{error("No File Selected!")});
  // Enter in the file name does too.
  m_boxes.clear();
  ::SetFocus(control("Edit1"));
  pressKeys({VK_RETURN});
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty(); }, 10000)) << "Enter did not press Go !";
  EXPECT_EQ(m_boxes, std::vector<Message>{error("No File Selected!")});
  // Ctrl+Q closes the window.
  const HWND window = m_window->handle();
  pressKeys({VK_CONTROL, 'Q'});
  ASSERT_TRUE(pumpUntil([&] { return ::IsWindow(window) == 0; }, 10000)) << "Ctrl+Q did not close the window";
}

TEST_F(GuiWindowTest, TheSegmentSizeDialogIsModalAndItsOkGivesTheCustomSize) {
  make();
  m_window->model().setSegmentSizeKB(5120);
  static ui_win32::MainWindow* window = nullptr;
  static bool mainEnabled = true;
  static std::string shown;
  static bool staysAfterRefusal = false;
  window = m_window.get();
  // Answered from inside its own loop: "OK" with a text that is no whole number is
  // refused and the dialog stays, then 3000 is taken.
  ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ui_win32::SegmentSizeDialog& dialog = window->segmentSizeDialog();
    mainEnabled = ::IsWindowEnabled(window->handle()) != 0;
    shown = ui_win32::windowText(dialog.control("SpinEdit1"));
    ::SetWindowTextW(dialog.control("SpinEdit1"), L"12.5");
    ::SendMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
    staysAfterRefusal = ::IsWindowVisible(dialog.handle()) != 0;
    ::SetWindowTextW(dialog.control("SpinEdit1"), L"3000");
    ::SendMessageW(dialog.control("Button1"), BM_CLICK, 0, 0);
  });
  m_window->onSegmentSizeChosen();
  EXPECT_EQ(shown, "5120");
  EXPECT_FALSE(mainEnabled);
  EXPECT_TRUE(staysAfterRefusal);
  EXPECT_TRUE(::IsWindowEnabled(m_window->handle()));
  EXPECT_FALSE(::IsWindowVisible(m_window->segmentSizeDialog().handle()));
  EXPECT_EQ(m_boxes, std::vector<Message>{error(frontend::kSegmentSizeRangeText)});
  EXPECT_EQ(m_window->model().SegmentSizeKB(), 3000);
  EXPECT_TRUE(checked(control("CheckBox1")));
  EXPECT_EQ(text("SpinEdit1"), "3000");

  // "Cancel" keeps the size.
  ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    ::SetWindowTextW(window->segmentSizeDialog().control("SpinEdit1"), L"77");
    ::SendMessageW(window->segmentSizeDialog().control("Button2"), BM_CLICK, 0, 0);
  });
  m_window->onSegmentSizeChosen();
  EXPECT_EQ(m_window->model().SegmentSizeKB(), 3000);
}

TEST_F(GuiWindowTest, TheAboutWindowHidesTheMainWindowUntilItCloses) {
  make();
  static ui_win32::MainWindow* window = nullptr;
  static bool mainVisible = true;
  static bool aboutVisible = false;
  window = m_window.get();
  ::SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR timer, DWORD) {
    ::KillTimer(nullptr, timer);
    mainVisible = ::IsWindowVisible(window->handle()) != 0;
    aboutVisible = ::IsWindowVisible(window->aboutWindow().handle()) != 0;
    ::SendMessageW(window->aboutWindow().control("Button1"), BM_CLICK, 0, 0);
  });
  m_window->onAboutChosen();
  EXPECT_FALSE(mainVisible);
  EXPECT_TRUE(aboutVisible);
  EXPECT_TRUE(::IsWindowVisible(m_window->handle()));
  EXPECT_FALSE(::IsWindowVisible(m_window->aboutWindow().handle()));
}

TEST_F(GuiWindowTest, TheBrandingShowsAndTheLinkOpensOnlyWebAddresses) {
  make();
  // Unbranded, the link has no address: a plain label the keyboard passes by.
  const auto tabStop = [&] { return (::GetWindowLongPtrW(control("lblTextLink"), GWL_STYLE) & WS_TABSTOP) != 0; };
  EXPECT_FALSE(tabStop());
  m_window->model().applyBranding({"Brand \xE2\x84\xA2", "Our site", "file:///C:/windows/notepad.exe"});
  EXPECT_TRUE(tabStop());
  EXPECT_EQ(ui_win32::windowText(m_window->handle()), "Brand \xE2\x84\xA2");
  EXPECT_EQ(text("lblTextLink"), "Our site");

  // A red banner, stretched over its place.
  exemod::Picture red{2, 2, std::vector<unsigned char>(12, 0)};
  for (std::size_t i = 0; i < red.rgb.size(); i += 3) red.rgb[i] = 255;
  m_window->model().setBanner(red);
  pump();
  const HWND banner = control("imgSBIMG");
  ::UpdateWindow(banner);
  RECT place;
  ::GetClientRect(banner, &place);
  const HDC dc = ::GetDC(banner);
  for (const POINT at : {POINT{1, 1}, POINT{place.right / 2, place.bottom / 2}, POINT{place.right - 2, place.bottom - 2}}) {
    EXPECT_EQ(::GetPixel(dc, at.x, at.y), RGB(255, 0, 0)) << at.x << "," << at.y;
  }
  ::ReleaseDC(banner, dc);

  // The link by the keyboard: a tab stop, Enter opens it; this address is none.
  ::SetFocus(control("lblTextLink"));
  EXPECT_EQ(::GetFocus(), control("lblTextLink"));
  // The key as the focused control receives it, through the window's key handling.
  ::PostMessageW(control("lblTextLink"), WM_KEYDOWN, VK_RETURN, 1);
  ::PostMessageW(control("lblTextLink"), WM_KEYUP, VK_RETURN, 1 | (3u << 30));
  ASSERT_TRUE(pumpUntil([&] { return !m_boxes.empty(); }, 10000));
  EXPECT_EQ(m_boxes, std::vector<Message>{error(ui_win32::kNotWebAddressText,
                                                "The address: file:///C:/windows/notepad.exe")});
}

// A window of another program's, as far as the main window can tell.
struct OtherWindow {
  OtherWindow()
      : handle(::CreateWindowExW(0, L"STATIC", L"Elsewhere", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 100,
                                 nullptr, nullptr, nullptr, nullptr)) {}
  ~OtherWindow() {
    if (handle != nullptr) ::DestroyWindow(handle);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  HWND handle;
};

std::string describe(const TaskbarRecorder::Call& call) {
  using What = TaskbarRecorder::What;
  switch (call.what) {
    case What::Connect:
      return "connect";
    case What::State:
      return call.state == TBPF_NORMAL ? "normal" : call.state == TBPF_NOPROGRESS ? "no progress" : "other state";
    case What::Value:
      return std::to_string(call.completed) + "/" + std::to_string(call.total);
    case What::Flash:
      return "flash";
    case What::Box:
      return "box";
  }
  return "?";
}

std::vector<std::string> describe(const std::vector<TaskbarRecorder::Call>& calls) {
  std::vector<std::string> described;
  for (const TaskbarRecorder::Call& call : calls) described.push_back(describe(call));
  return described;
}

// While an operation runs, its task bar button shows the share done; however it
// ends (done, Stop, an error, Close), the button shows no progress after its
// outcome.
TEST_F(GuiWindowTest, TheTaskbarButtonShowsTheShareDoneUntilTheOperationEnds) {
  using What = TaskbarRecorder::What;
  enum class End { Done, Stop, Fails, Close };
  frontend::Operations failing = frontend::fileOperations();
  failing.split = [](const std::string&, std::int32_t, splitset::Host& host) -> splitset::SplitResult {
    for (int done = 10; done <= 50; done += 10) {
      host.bytesDone(done, 100);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    throw std::runtime_error("The disk went away");
  };
  static const struct {
    const char* name;
    End end;
    std::size_t boxes;
  } cases[] = {{"done", End::Done, 1}, {"stopped", End::Stop, 1}, {"failed", End::Fails, 1},
               {"closed", End::Close, 0}};
  recordTaskbar();
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_taskbar.calls.clear();
    m_boxes.clear();
    const std::string file = "data" + std::to_string(++number) + ".bin";
    writeFile(file, splitset_test::patternBytes(c.end == End::Done ? 100 * 1024 : 400 * 1024));
    make(c.end == End::Fails ? failing : slowOperations());
    ASSERT_TRUE(taskbarButtonCreated());
    type("Edit1", path(file));
    chooseCustomSize("1");
    click("Button1");
    ASSERT_TRUE(pumpUntil([&] { return m_window->model().progress() >= 2 || !busy(); }));
    const HWND window = m_window->handle();
    if (c.end == End::Stop) click("Button1");
    if (c.end == End::Close) click("Button2");
    ASSERT_TRUE(pumpUntil([&] { return c.end == End::Close ? ::IsWindow(window) == 0 : !busy(); }));
    EXPECT_EQ(m_boxes.size(), c.boxes);

    std::vector<TaskbarRecorder::Call> calls;
    std::copy_if(m_taskbar.calls.begin(), m_taskbar.calls.end(), std::back_inserter(calls),
                 [](const TaskbarRecorder::Call& call) { return call.what != What::Box; });
    ASSERT_GE(calls.size(), 3u) << ::testing::PrintToString(describe(calls));
    EXPECT_EQ(describe(calls.front()), "connect");
    // Shown with the first figure, taken away once it has ended.
    EXPECT_EQ(describe(m_taskbar.only(What::State)), (std::vector<std::string>{"normal", "no progress"}));
    EXPECT_EQ(describe(calls.back()), "no progress");
    for (const TaskbarRecorder::Call& call : calls) {
      if (call.what != What::Connect) {
        EXPECT_EQ(call.window, window) << describe(call);
      }
      if (call.what == What::Value) {
        EXPECT_EQ(call.total, 100u);
      }
    }
    // Rising to the highest share done; after it, at most the emptied bar of the
    // outcome.
    const std::vector<ULONGLONG> values = m_taskbar.values();
    ASSERT_FALSE(values.empty());
    const auto top = std::max_element(values.begin(), values.end());
    EXPECT_GE(*top, 2u);
    EXPECT_LE(*top, 100u);
    EXPECT_EQ(std::adjacent_find(values.begin(), top + 1, std::greater_equal<>()), top + 1)
        << ::testing::PrintToString(values);
    EXPECT_TRUE(std::all_of(top + 1, values.end(), [](ULONGLONG value) { return value == 0; }))
        << ::testing::PrintToString(values);
    m_window.reset();
  }
}

// The task bar is used once the shell says that the button exists, and got anew
// each time it says so again (Explorer restarted); a call that fails leaves it
// alone until then; without a task bar nothing more is tried.
TEST_F(GuiWindowTest, TheTaskbarIsUsedOnceItsButtonExists) {
  recordTaskbar();
  ASSERT_TRUE(startSlowSplit());
  EXPECT_TRUE(m_taskbar.calls.empty()) << ::testing::PrintToString(describe(m_taskbar.calls));
  const auto risen = [&](int by) {
    const int from = m_window->model().progress();
    return pumpUntil([&] { return m_window->model().progress() >= from + by; });
  };
  const auto now = [&] { return std::to_string(m_window->model().progress()) + "/100"; };

  // The button exists: the share done shows at once, then as it rises.
  ASSERT_TRUE(taskbarButtonCreated());
  EXPECT_EQ(describe(m_taskbar.calls), (std::vector<std::string>{"connect", "normal", now()}));
  m_taskbar.calls.clear();
  ASSERT_TRUE(risen(1));
  ASSERT_FALSE(m_taskbar.calls.empty());
  EXPECT_EQ(describe(m_taskbar.calls.back()), now());

  // A call fails: none follows while the share rises.
  m_taskbar.calls.clear();
  m_taskbar.failing = true;
  ASSERT_TRUE(risen(3));
  EXPECT_EQ(m_taskbar.calls.size(), 1u) << ::testing::PrintToString(describe(m_taskbar.calls));

  // Explorer restarted: connected anew, the share done shown again.
  m_taskbar.failing = false;
  m_taskbar.calls.clear();
  ASSERT_TRUE(taskbarButtonCreated());
  EXPECT_EQ(describe(m_taskbar.calls), (std::vector<std::string>{"connect", "normal", now()}));

  // No task bar to be had: nothing but the attempt.
  m_taskbar.taskbarThere = false;
  m_taskbar.calls.clear();
  ASSERT_TRUE(taskbarButtonCreated());
  ASSERT_TRUE(risen(2));
  EXPECT_EQ(describe(m_taskbar.calls), std::vector<std::string>{"connect"});

  click("Button1");
  ASSERT_TRUE(pumpUntil([&] { return !busy(); }));
}

// A split over 10 s that ends while the user works in another window flashes the
// task bar button until they come back, just before its box; in front, it does not.
TEST_F(GuiWindowTest, ALongSplitEndedWhileTheUserWorksElsewhereFlashesTheButton) {
  using What = TaskbarRecorder::What;
  recordTaskbar();
  const OtherWindow other;
  ASSERT_NE(other.handle, nullptr);
  static const struct {
    const char* name;
    bool elsewhere;
    std::vector<std::string> flashAndBox;
  } cases[] = {{"another window in front", true, {"flash", "box"}}, {"the window in front", false, {"box"}}};
  int number = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    m_taskbar.calls.clear();
    m_boxes.clear();
    makeWithLongSplits();
    ASSERT_TRUE(taskbarButtonCreated());
    ASSERT_TRUE(splitWithInFront("data" + std::to_string(++number) + ".bin",
                                 c.elsewhere ? other.handle : m_window->handle()));
    EXPECT_EQ(m_boxes.size(), 1u);
    std::vector<std::string> order;
    for (const TaskbarRecorder::Call& call : m_taskbar.calls) {
      if (call.what == What::Flash || call.what == What::Box) order.push_back(describe(call));
    }
    EXPECT_EQ(order, c.flashAndBox);
    for (const TaskbarRecorder::Call& flash : m_taskbar.only(What::Flash)) {
      EXPECT_EQ(flash.flash.cbSize, sizeof(FLASHWINFO));
      EXPECT_EQ(flash.flash.hwnd, m_window->handle());
      EXPECT_EQ(flash.flash.dwFlags, static_cast<DWORD>(FLASHW_TRAY | FLASHW_TIMERNOFG));
    }
    m_window.reset();
  }
}

// The system's own task bar and flash, whatever Wine offers of them: the shell's
// message answered at once, twice, and a long split ended elsewhere is told as
// any other.
TEST_F(GuiWindowTest, TheSystemsTaskbarNeitherFailsNorHoldsTheWindowUp) {
  const OtherWindow other;
  ASSERT_NE(other.handle, nullptr);
  makeWithLongSplits();
  {
    const std::unique_ptr<ui_win32::TaskbarCalls> calls = ui_win32::systemTaskbarCalls();
    const bool there = calls->connect();
    RecordProperty("taskbar", there ? "there" : "none");
    if (there) {
      calls->setProgressState(m_window->handle(), TBPF_NORMAL);
      calls->setProgressValue(m_window->handle(), 5, 100);
      calls->setProgressState(m_window->handle(), TBPF_NOPROGRESS);
    }
  }
  ASSERT_TRUE(taskbarButtonCreated());
  ASSERT_TRUE(taskbarButtonCreated());
  ASSERT_TRUE(splitWithInFront("data.bin", other.handle));
  EXPECT_EQ(m_boxes.size(), 1u);
  EXPECT_EQ(m_boxes.at(0).text, "Done!!");
  EXPECT_TRUE(exists("data.bin.fsm"));
  EXPECT_TRUE(enabled("Edit1"));
  EXPECT_EQ(text("Button1"), "&Go !");
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesAreOpened) {
  static const struct {
    const char* address;
    bool opened;
  } cases[] = {
      {"http://example.org/", true},   {"HTTPS://example.org/a?b", true}, {"https:", true},
      {"file:///C:/x.exe", false},     {"C:\\Windows\\notepad.exe", false}, {"", false},
      {" http://example.org", false},  {"httpx://example.org", false},    {"mailto:a@b", false},
      {"calc.exe http://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ui_win32::isWebAddress(c.address), c.opened) << c.address;
}

}  // namespace
