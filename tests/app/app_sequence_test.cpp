#include <gtest/gtest.h>

#include <csignal>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/app_core.h"
#include "exemod/exe_mod.h"
#include "exemod/startup_steps.h"
#include "gui_test_support.h"
#include "platform/error.h"
#include "platform/path.h"
#include "platform/stop_signals.h"
#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace {

using Steps = std::vector<std::string>;

// Runs the whole program in this process. loopStarted runs once the loop runs and
// must end it (or the test's timeout will).
// words are the arguments after the program's name.
int runProgram(Steps& steps, std::function<void()> loopStarted,
               std::function<void()> startup = {}, std::function<void()> shutdown = {},
               std::vector<std::string> words = {}) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static char name[] = "dezevira";
  std::vector<char*> argv{name};
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  app::Hooks hooks;
  hooks.record = [&steps](const std::string& step) { steps.push_back(step); };
  hooks.loopStarted = std::move(loopStarted);
  hooks.exeModStartup = std::move(startup);
  hooks.exeModShutdown = std::move(shutdown);
  return app::runProgram(static_cast<int>(argv.size()) - 1, argv.data(), hooks);
}

const Steps kFullRun{
    "application",     "ExeMod startup",  "title",           "Form1 created",
    "Form2 created",   "Form3 created",   "loop",            "loop ended",
    "Form1 destroyed", "Form2 destroyed", "Form3 destroyed", "ExeMod shutdown",
};

// The real start-up step, the windows as they start, and the order of everything.
TEST(AppSequenceTest, StartsAndEndsInOrder) {
  Steps steps;
  bool checked = false;
  const int code = runProgram(steps, [&] {
    ui::MainWindow* f = guitest::findMainWindow();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(guitest::findWindow("Form2"), nullptr);
    ASSERT_NE(guitest::findWindow("Form3"), nullptr);
    EXPECT_TRUE(f->isVisible());
    EXPECT_FALSE(guitest::findWindow("Form2")->isVisible());
    EXPECT_FALSE(guitest::findWindow("Form3")->isVisible());
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Dado Dezevira"));
    EXPECT_EQ(ui::Application::instance()->title(), "Dado Dezevira");
    EXPECT_EQ(f->model().SegmentSizeKB(), 1400);
    checked = true;
    guitest::click(guitest::MainWindowControls(*f).closeButton);
  });
  EXPECT_TRUE(checked);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, kFullRun);
  EXPECT_EQ(guitest::findWindow("Form1"), nullptr);
  EXPECT_EQ(guitest::findWindow("Form2"), nullptr);
  EXPECT_EQ(guitest::findWindow("Form3"), nullptr);
}

TEST(AppSequenceTest, EveryWayOfClosingTheMainWindowEndsWithZero) {
  const struct {
    const char* name;
    std::function<void(ui::MainWindow*)> close;
  } cases[] = {
      {"Close button",
       [](ui::MainWindow* f) { guitest::click(guitest::MainWindowControls(*f).closeButton); }},
      {"title-bar close box or system menu", [](ui::MainWindow* f) { f->windowHandle()->close(); }},
      {"keyboard on Close", [](ui::MainWindow* f) {
         QPushButton* close = guitest::MainWindowControls(*f).closeButton;
         close->setFocus(Qt::TabFocusReason);
         QTest::keyClick(close, Qt::Key_Space);
       }},
  };
  for (const auto& c : cases) {
    Steps steps;
    const int code = runProgram(steps, [&] { c.close(guitest::findMainWindow()); }, [] {}, [] {});
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(steps, kFullRun) << c.name;
  }
}

// A relative name typed in the window is taken from the folder the program was
// started in, although the start-up step makes another folder the current one.
TEST(AppSequenceTest, RelativeNamesAreTakenFromTheFolderStartedIn) {
  QTemporaryDir started;
  ASSERT_TRUE(started.isValid());
  ASSERT_TRUE(guitest::writeFile(started.filePath(QStringLiteral("typed.bin")), guitest::patternBytes(3000)));
  const std::string previous = platform::currentDirectory();
  ASSERT_TRUE(platform::setCurrentDirectory(QFile::encodeName(started.path()).toStdString()));
  Steps steps;
  std::vector<guitest::SeenBox> boxes;
  const int code = runProgram(
      steps,
      [&boxes] {
        ui::MainWindow* f = guitest::findMainWindow();
        const guitest::MainWindowControls form(*f);
        guitest::click(form.customSizeCheck);
        form.customSizeSpin->setText(QStringLiteral("1"));
        form.fileNameEdit->setText(QStringLiteral("typed.bin"));
        {
          guitest::ModalAnswerer answerer;
          guitest::click(form.goButton);
          EXPECT_TRUE(QTest::qWaitFor([f] { return !f->isBusy(); }, 50'000));
          boxes = answerer.boxes;
        }
        guitest::click(form.closeButton);
      },
      [] { platform::setCurrentDirectory("/"); }, [] {});
  ASSERT_TRUE(platform::setCurrentDirectory(previous));
  EXPECT_EQ(code, 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Done!!"));
  EXPECT_TRUE(QFile::exists(started.filePath(QStringLiteral("typed.bin.fsm"))));
  EXPECT_TRUE(QFile::exists(started.filePath(QStringLiteral("typed.bin.3.fss"))));
}

// SIGTERM (a desktop logging out) and SIGHUP (the terminal the program was started
// from closed) close whatever is up, then the main window, and the program ends in
// order with 143 or 129; afterwards the signal does what it did before.
TEST(AppSequenceTest, SigtermAndSighupCloseTheWindowsAndEndWithTheirStatus) {
  const struct {
    const char* name;
    int number;
    int status;
  } stopSignals[] = {{"SIGTERM", SIGTERM, 143}, {"SIGHUP", SIGHUP, 129}};
  const struct {
    const char* name;
    std::function<void(int number)> atSignal;
  } cases[] = {
      {"idle", [](int number) { std::raise(number); }},
      {"with the segment-size dialog up", [](int number) {
         QTimer::singleShot(0, [number] { std::raise(number); });
         guitest::findMainWindow()->onSegmentSizeChosen();
       }},
  };
  for (const auto& s : stopSignals) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(s.name) + ", " + c.name);
      Steps steps;
      const int code = runProgram(steps, [&] { c.atSignal(s.number); }, [] {}, [] {});
      EXPECT_EQ(code, s.status);
      EXPECT_EQ(steps, kFullRun);
      struct sigaction now {};
      ::sigaction(s.number, nullptr, &now);
      EXPECT_EQ(now.sa_handler, SIG_DFL);
    }
  }
}

// Without its SIGTERM watch (here: one is already taken) the program still runs.
TEST(AppSequenceTest, RunsWithoutItsStopSignalWatch) {
  const platform::StopSignals taken{platform::StopSignal::Terminate};
  Steps steps;
  const int code = runProgram(steps, [] {
    guitest::click(guitest::MainWindowControls(*guitest::findMainWindow()).closeButton);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, kFullRun);
}

// The secondary windows come and go without ending the program.
TEST(AppSequenceTest, ClosingTheOtherWindowsDoesNotEndTheProgram) {
  Steps steps;
  bool runningAfterThem = false;
  const int code = runProgram(
      steps,
      [&] {
        {
          guitest::ModalAnswerer answerer;
          answerer.onModal = [](QWidget* modal) { modal->windowHandle()->close(); };
          guitest::findMainWindow()->onSegmentSizeChosen();
          guitest::findMainWindow()->onAboutChosen();
        }
        // Give a quit, had one been asked for, the chance to end the loop first.
        QTimer::singleShot(50, [&] {
          runningAfterThem = !ui::Application::instance()->quitRequested();
          guitest::findMainWindow()->windowHandle()->close();
        });
      },
      [] {}, [] {});
  EXPECT_TRUE(runningAfterThem);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(steps, kFullRun);
}

// The start-up step may pump messages and ask to end. The windows are still
// created and the main window shown, then the program ends on its own.
TEST(AppSequenceTest, QuitAskedDuringStartUpEndsRightAfterTheWindowShows) {
  Steps steps;
  bool pumped = false;
  bool shown = false;
  std::chrono::milliseconds waited{};
  const int code = runProgram(
      steps,
      [&] {
        const ui::MainWindow* f = guitest::findMainWindow();
        shown = f != nullptr && f->isVisible();
      },
      [&] {
        QTimer::singleShot(0, [&] { pumped = true; });
        exemod::systemStartupEnvironment().quitRequest();
        const auto start = std::chrono::steady_clock::now();
        exemod::WaitWithMessages(60);
        waited = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
      },
      [] {});
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(pumped) << "the message handler did not handle the pending event";
  EXPECT_GE(waited.count(), 50);  // the step's tick counter counts whole milliseconds
  EXPECT_LT(waited.count(), 2000);
  EXPECT_TRUE(shown);
  EXPECT_EQ(steps, kFullRun);
}

TEST(AppSequenceTest, StartUpErrorEndsBeforeAnyWindow) {
  Steps steps;
  std::unique_ptr<guitest::ModalAnswerer> answerer;
  bool shutDown = false;
  testing::internal::CaptureStderr();
  const int code = runProgram(
      steps, [] { ADD_FAILURE() << "the loop ran"; },
      [&] {
        answerer = std::make_unique<guitest::ModalAnswerer>();
        throw platform::Error("Cannot create file \"/media/cd/dezevira\". Access denied");
      },
      [&] { shutDown = true; });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(steps, (Steps{"application", "ExeMod startup failed"}));
  EXPECT_TRUE(shutDown);
  ASSERT_NE(answerer, nullptr);
  ASSERT_EQ(answerer->boxes.size(), 1u);
  EXPECT_EQ(answerer->boxes[0].caption, QStringLiteral("Dado Dezevira"));
  EXPECT_EQ(answerer->boxes[0].text,
            QStringLiteral("Cannot create file \"/media/cd/dezevira\". Access denied."));
  EXPECT_EQ(answerer->boxes[0].icon, QMessageBox::Critical);
  EXPECT_NE(err.find("Cannot create file \"/media/cd/dezevira\". Access denied."), std::string::npos)
      << err;
  EXPECT_EQ(guitest::findMainWindow(), nullptr);
}

// dezevira FILE: the window starts with FILE's exact bytes in its field and the
// mode its name asks for. A relative FILE is the one in the folder the program
// was started in, although the start-up step moves to the program's folder; a
// word the start-up step takes is no FILE.
TEST(AppSequenceTest, AFileArgumentFillsTheWindowAndChoosesTheMode) {
  const std::string here = platform::currentDirectory();
  ASSERT_FALSE(here.empty());
  const struct {
    std::vector<std::string> words;
    std::string field;  // the bytes "Go !" would use
    int mode;           // 0 Split Files, 1 Join Files
  } cases[] = {
      {{"set.fsm"}, here + "/set.fsm", 1},
      {{"/tmp/SET.FSM"}, "/tmp/SET.FSM", 1},
      {{"/tmp/a b.bin"}, "/tmp/a b.bin", 0},
      {{"/tmp/a.fsm.bin"}, "/tmp/a.fsm.bin", 0},
      {{"/tmp/caf\xe9.fsm"}, "/tmp/caf\xe9.fsm", 1},  // not UTF-8
      {{"--", "-x.fsm"}, here + "/-x.fsm", 1},
      {{"./deltemp"}, here + "/deltemp", 0},
      {{"deltemp"}, "", 0},
      {{}, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    Steps steps;
    bool checked = false;
    const int code = runProgram(
        steps,
        [&] {
          ui::MainWindow* f = guitest::findMainWindow();
          EXPECT_EQ(f->fileNameBytes(), c.field);
          EXPECT_EQ(guitest::MainWindowControls(*f).modeGroup->itemIndex(), c.mode);
          checked = true;
          guitest::click(guitest::MainWindowControls(*f).closeButton);
        },
        [] { platform::setCurrentDirectory("/"); }, [] {}, c.words);
    platform::setCurrentDirectory(here);
    EXPECT_TRUE(checked);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(steps, kFullRun);
  }
}

// Words the window cannot use end the program with 2 before the start-up step.
TEST(AppSequenceTest, UnusableWordsEndWithAUsageError) {
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--bogus"}, "dezevira: unknown option \"--bogus\" (put -- before a FILE that begins with -)"},
      {{"a.bin", "b.bin"}, "dezevira: only one FILE can be given"},
      {{"deltemp", "a.bin", "-x"}, "dezevira: unknown option \"-x\" (put -- before a FILE that begins with -)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.words));
    Steps steps;
    testing::internal::CaptureStderr();
    const int code = runProgram(
        steps, [] { ADD_FAILURE() << "the loop ran"; },
        [] { ADD_FAILURE() << "the start-up step ran"; }, [] {}, c.words);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 2);
    // Qt may have said something of its own before.
    const std::string expected = c.message + "\nTry 'dezevira --help' for more information.\n";
    EXPECT_TRUE(err == expected || err.ends_with("\n" + expected)) << err;
    EXPECT_EQ(steps, Steps{"application"});
  }
}

}  // namespace
