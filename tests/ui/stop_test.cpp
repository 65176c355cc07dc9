// Stop, Close and SIGTERM while an operation runs on the window's worker thread. The
// worker is held inside its first copy (the copy_file_range wrapper of the fault
// tests) until the test has asked for the stop, so that the stop always meets a
// running operation, however fast the machine.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <qpa/qwindowsysteminterface.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <optional>

#include "held_copy.h"
#include "gui_test_support.h"
#include "ui/spin_edit.h"
#include "ui/stop_signal_closer.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::readFile;
using guitest::writeFile;

using guitest::patternBytes;

class StopTest : public OperationWindowsTest {
 protected:
  QString file(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

  // A set of three 100 KB segments of big.bin (copied, not read once, by a join),
  // with big.bin itself removed; the mode is Join, with its main file in the field.
  void prepareJoin() {
    ASSERT_TRUE(writeFile(file("big.bin"), patternBytes(300 * 1024)));
    prepareSplit(file("big.bin"), 100);
    ASSERT_EQ(go().size(), 1u);
    ASSERT_TRUE(QFile::remove(file("big.bin")));
    click(form.modeGroup->button(1));
    form.fileNameEdit->setText(file("big.bin.fsm"));
  }

  QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden); }

  // Whether the bar comes to 100 with the event loop running: the worker posts its
  // last position before it is held in the join's last flush, and the window may
  // not have taken it yet when the hold is seen.
  bool lastPositionShown() {
    return QTest::qWaitFor([this] { return form.progressBar->value() == 100; }, 5'000);
  }

  // "Go !" on the join of prepareJoin's set over a big.bin that is there, "Replace
  // it?" answered Yes, until held holds it in the flush after its last segment.
  void joinUntilHeldInItsFlush(guitest::ModalAnswerer& answerer, HeldCopy& held) {
    answerer.answer = QMessageBox::Yes;  // "previous" is not the set's size: replace it
    click(form.goButton);
    ASSERT_TRUE(held.waitUntilHeld());
    EXPECT_TRUE(lastPositionShown()) << "held after the last segment, at " << form.progressBar->value();
  }
};

// Stop during a split and during a join: the operation stops at its next safe point
// with the clean-up of an interrupted operation, the window says "Stopped." in one
// box and is usable again.
TEST_F(StopTest, StopEndsASplitOrAJoinWithItsCleanUp) {
  for (const bool join : {false, true}) {
    SCOPED_TRACE(join ? "join" : "split");
    if (join) {
      prepareJoin();
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_TRUE(writeFile(file("big.bin"), "previous"));
    } else {
      ASSERT_TRUE(writeFile(file("big.bin"), patternBytes(300 * 1024)));
      prepareSplit(file("big.bin"), 100);
    }
    const QStringList before = files();
    guitest::ModalAnswerer answerer;
    answerer.answer = QMessageBox::Yes;  // "previous" is not the set's size: replace it
    HeldCopy held;
    {
      click(form.goButton);
      ASSERT_TRUE(held.waitUntilHeld());
      // Busy: what cannot be used is disabled, and "Go !" reads "Stop".
      EXPECT_TRUE(mainWindow->isBusy());
      EXPECT_EQ(form.goButton->text(), QStringLiteral("&Stop"));
      EXPECT_TRUE(form.goButton->isEnabled());
      EXPECT_FALSE(form.fileNameEdit->isEnabled());
      EXPECT_FALSE(form.browseButton->isEnabled());
      EXPECT_FALSE(form.modeGroup->isEnabled());
      EXPECT_FALSE(form.customSizeCheck->isEnabled());
      EXPECT_TRUE(form.closeButton->isEnabled());
      click(form.goButton);
      held.release();
    }
    waitForTheEnd();
    ASSERT_EQ(answerer.boxes.size(), join ? 2u : 1u);
    EXPECT_EQ(answerer.boxes.back().text, QStringLiteral("Stopped."));
    EXPECT_EQ(files(), before) << "a split removes its segments, a join leaves the old file";
    if (join) {
      EXPECT_EQ(readFile(file("big.bin")), QByteArray("previous"));
    }
    EXPECT_EQ(form.goButton->text().remove(QLatin1Char('&')), QStringLiteral("Go !"));
    EXPECT_TRUE(form.fileNameEdit->isEnabled());
    EXPECT_TRUE(form.modeGroup->isEnabled());
    EXPECT_EQ(form.progressBar->value(), 0);
    EXPECT_FALSE(form.fileNameEdit->text().isEmpty()) << "the name stays for another try";
  }
}

// Close, the window manager's close box and SIGTERM stop a running split the same
// way, then close the window without a box; SIGTERM gives the exit status 143.
TEST_F(StopTest, CloseAndSigtermStopTheOperationThenCloseTheWindow) {
  enum class How { CloseButton, CloseBox, Sigterm };
  for (const How how : {How::CloseButton, How::CloseBox, How::Sigterm}) {
    SCOPED_TRACE(static_cast<int>(how));
    mainWindow->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(mainWindow.get()));
    ASSERT_TRUE(writeFile(file("big.bin"), patternBytes(300 * 1024)));
    prepareSplit(file("big.bin"), 100);
    std::optional<ui::StopSignalCloser> closer;
    if (how == How::Sigterm) closer.emplace(*mainWindow);
    guitest::ModalAnswerer answerer;
    HeldCopy held;
    {
      click(form.goButton);
      ASSERT_TRUE(held.waitUntilHeld());
      switch (how) {
        case How::CloseButton:
          click(form.closeButton);
          break;
        case How::CloseBox:
          QWindowSystemInterface::handleCloseEvent(mainWindow->windowHandle());
          QCoreApplication::processEvents();
          break;
        case How::Sigterm:
          ASSERT_EQ(std::raise(SIGTERM), 0);
          QTest::qWait(50);  // the closer's turn
          break;
      }
      EXPECT_TRUE(mainWindow->isVisible()) << "the window waits for the operation's clean-up";
      held.release();
    }
    EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow->isVisible(); }, 10'000));
    EXPECT_FALSE(mainWindow->isBusy());
    EXPECT_TRUE(answerer.boxes.empty()) << answerer.boxes.front().text.toStdString();
    EXPECT_EQ(files(), QStringList{QStringLiteral("big.bin")});
    if (closer) {
      EXPECT_EQ(closer->exitStatus(), 143);
    }
  }
}

// A join held in its last flush: Alt+G, which started it, presses "Stop", which says
// "Stopping..." at once and takes no second press; meanwhile the title shows the
// share done. Once stopped, the window is as before.
TEST_F(StopTest, StopSaysStoppingAtOnceWhileTheJoinFinishesItsFlush) {
  prepareJoin();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(writeFile(file("big.bin"), "previous"));
  guitest::ModalAnswerer answerer;
  HeldCopy held(HeldCopy::After::FirstSync);
  joinUntilHeldInItsFlush(answerer, held);
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(mainWindow->windowTitle(), QStringLiteral("100% - Dado Dezevira"));
  EXPECT_EQ(form.goButton->text(), QStringLiteral("&Stop"));
  mainWindow->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
  QTest::keyClick(mainWindow.get(), Qt::Key_G, Qt::AltModifier);
  EXPECT_TRUE(QTest::qWaitFor([this] { return form.goButton->text() == QStringLiteral("Stopping..."); }, 2000));
  EXPECT_FALSE(form.goButton->isEnabled());
  EXPECT_TRUE(mainWindow->isBusy()) << "still held in the flush";
  held.release();
  waitForTheEnd();
  ASSERT_FALSE(answerer.boxes.empty());
  EXPECT_EQ(form.goButton->text(), QStringLiteral("&Go !"));
  EXPECT_TRUE(form.goButton->isEnabled());
  EXPECT_EQ(mainWindow->windowTitle(), QStringLiteral("Dado Dezevira"));
}

// With the last segment of a join that replaces a file appended and flushed, one
// safe point is left: before the new file takes its name. A SIGTERM that comes
// during the flush stops the join there, so it writes nothing, and no box keeps the
// desktop waiting.
TEST_F(StopTest, SigtermDuringTheFlushOfAJoinStopsItBeforeItsRename) {
  prepareJoin();
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(writeFile(file("big.bin"), "previous"));
  const QStringList before = files();
  ui::StopSignalCloser closer(*mainWindow);
  guitest::ModalAnswerer answerer;
  HeldCopy held(HeldCopy::After::FirstSync);
  joinUntilHeldInItsFlush(answerer, held);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(std::raise(SIGTERM), 0);
  held.release();
  EXPECT_TRUE(QTest::qWaitFor([this] { return !mainWindow->isVisible(); }, 10'000));
  ASSERT_EQ(answerer.boxes.size(), 1u) << "only the question, before the join";
  EXPECT_EQ(answerer.boxes[0].caption, QStringLiteral("Confirm"));
  EXPECT_EQ(readFile(file("big.bin")), QByteArray("previous"));
  EXPECT_EQ(files(), before) << "no temporary left";
  EXPECT_EQ(closer.exitStatus(), 143);
}

}  // namespace
