#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "gui_test_support.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::ModalAnswerer;

class SecondaryWindowsTest : public WindowsTest {
 protected:
  // Shows the segment-size dialog with onSegmentSizeChosen; `answer` runs while it is
  // up and must close it. Returns the spin edit's text when it appeared.
  QString withDialog(const std::function<void()>& answer) {
    QString shownText;
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      ASSERT_EQ(modal, sizeDialog);
      shownText = sizeForm.sizeSpin->text();
      EXPECT_LE(guitest::distanceFromScreenCentre(sizeDialog), 2);
      mainWasVisible = mainWindow->isVisible();
      answer();
    };
    ui::runHandler([this] { mainWindow->onSegmentSizeChosen(); });
    return shownText;
  }

  void retype(const QString& text) {
    sizeForm.sizeSpin->setFocus(Qt::TabFocusReason);
    sizeForm.sizeSpin->selectAll();
    QTest::keyClick(sizeForm.sizeSpin, Qt::Key_Backspace);
    QTest::keyClicks(sizeForm.sizeSpin, text);
  }

  bool mainWasVisible = false;
  bool stillShown = false;
  bool focusedOk = false;
};

TEST_F(SecondaryWindowsTest, WindowsAreFixedDialogsWithTheirCaptions) {
  const struct {
    ui::FormWindow* window;
    const char* caption;
    QSize size;
  } cases[] = {
      {aboutWindow, "About ...", QSize(260, 222)},
      {sizeDialog, "File Segment Size", QSize(193, 81)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.window->windowTitle(), QString::fromLatin1(c.caption));
    EXPECT_EQ(c.window->size(), c.size) << c.caption;
    EXPECT_EQ(c.window->minimumSize(), c.window->maximumSize()) << c.caption;
    EXPECT_FALSE(c.window->windowFlags() & Qt::WindowMinMaxButtonsHint) << c.caption;
    EXPECT_TRUE(c.window->windowFlags() & Qt::WindowCloseButtonHint) << c.caption;
    EXPECT_EQ(c.window->palette().color(QPalette::Window),
              c.window->palette().color(QPalette::Button))
        << c.caption;
    EXPECT_FALSE(c.window->isVisible()) << c.caption;
  }
  EXPECT_EQ(aboutForm.closeButton->text(), QStringLiteral("Let me out of here!!!"));
  EXPECT_EQ(aboutForm.taglineLabel->text(), QStringLiteral("Kitty kitty kitty ... :-P"));
  EXPECT_TRUE(aboutForm.taglineLabel->font().bold());
  const QPixmap picture = aboutForm.pictureLabel->pixmap();
  EXPECT_EQ(picture.size(), QSize(92, 73));
  EXPECT_FALSE(aboutWindow->windowIcon().isNull());
  EXPECT_FALSE(mainWindow->windowIcon().isNull());
  EXPECT_EQ(aboutWindow->windowIcon().pixmap(32).toImage(),
            sizeDialog->windowIcon().pixmap(32).toImage());
  EXPECT_NE(aboutWindow->windowIcon().pixmap(32).toImage(),
            mainWindow->windowIcon().pixmap(32).toImage())
      << "the dialogs' icon must differ from the program's";
}

TEST_F(SecondaryWindowsTest, DialogShowsTheCurrentSize) {
  EXPECT_EQ(withDialog([this] { click(sizeForm.cancelButton); }), QStringLiteral("1400"));
  EXPECT_TRUE(mainWasVisible);
  // "Go !" stores the drop-down's size even when it refuses the click.
  form.predefinedSizeCombo->setEditText(QStringLiteral("5 MB - Good Email Size"));
  {
    ModalAnswerer answerer;
    click(form.goButton);
    ASSERT_EQ(answerer.boxes.size(), 1u);
  }
  EXPECT_EQ(withDialog([this] { click(sizeForm.cancelButton); }), QStringLiteral("5120"));
  // A size outside the spin edit's range shows clamped.
  mainWindow->model().setSegmentSizeKB(0);
  EXPECT_EQ(withDialog([this] { click(sizeForm.cancelButton); }), QStringLiteral("1"));
}

TEST_F(SecondaryWindowsTest, OkStoresCancelAndCloseBoxDoNot) {
  const struct {
    const char* name;
    const char* typed;
    int how;  // 0: "OK", 1: "Cancel", 2: close box
    std::int32_t size;
  } cases[] = {
      {"OK", "3000", 0, 3000},
      {"Cancel", "4000", 1, 3000},
      {"close box", "5000", 2, 3000},
  };
  for (const auto& c : cases) {
    withDialog([&] {
      retype(guitest::localDecimal(c.typed));
      switch (c.how) {
        case 0: click(sizeForm.okButton); break;
        case 1: click(sizeForm.cancelButton); break;
        default: sizeDialog->windowHandle()->close(); break;
      }
    });
    EXPECT_EQ(mainWindow->model().SegmentSizeKB(), c.size) << c.name;
    EXPECT_FALSE(sizeDialog->isVisible()) << c.name;
    EXPECT_EQ(sizeDialog->modalResult(), ui::FormWindow::ModalResult::Cancel) << c.name;
    // "OK" made its size the custom one, which the next "Go !" takes; Cancel and
    // the close box leave it.
    EXPECT_TRUE(form.customSizeCheck->isChecked()) << c.name;
    EXPECT_TRUE(form.customSizeSpin->isEnabled()) << c.name;
    EXPECT_FALSE(form.predefinedSizeCombo->isEnabled()) << c.name;
    EXPECT_EQ(form.customSizeSpin->text(), QStringLiteral("3000")) << c.name;
  }
  EXPECT_EQ(form.predefinedSizeCombo->currentText(), QStringLiteral("1.4 MB - Floppy Disk"));
}

TEST_F(SecondaryWindowsTest, CancelLeavesTheMainWindowsControls) {
  withDialog([this] {
    retype(QStringLiteral("4000"));
    click(sizeForm.cancelButton);
  });
  EXPECT_FALSE(form.customSizeCheck->isChecked());
  EXPECT_EQ(form.customSizeSpin->text(), QStringLiteral("1"));
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 1400);
}

// "OK" refuses a text that is not a whole number from 1 to 1000000000, says so and
// stays open; nothing is stored.
TEST_F(SecondaryWindowsTest, OkRefusesASizeThatIsNotAWholeNumberInRange) {
  for (const char* typed : {"0", "-5", "3.5", "", "12345678901234"}) {
    std::vector<guitest::SeenBox> boxes;
    withDialog([&] {
      retype(guitest::localDecimal(typed));
      {
        ModalAnswerer inner;  // the box opens inside the dialog's own answer
        click(sizeForm.okButton);
        boxes = inner.boxes;
      }
      stillShown = sizeDialog->isVisible();
      click(sizeForm.cancelButton);
    });
    ASSERT_EQ(boxes.size(), 1u) << '"' << typed << '"';
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(boxes[0].text, QString::fromLatin1(frontend::kSegmentSizeRangeText));
    EXPECT_TRUE(stillShown) << '"' << typed << '"';
    EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 1400) << '"' << typed << '"';
    EXPECT_FALSE(form.customSizeCheck->isChecked()) << '"' << typed << '"';
  }
}

TEST_F(SecondaryWindowsTest, NoDefaultOrCancelButton) {
  withDialog([this] {
    retype(QStringLiteral("2500"));
    // Esc closes nothing; Enter in the spin edit presses nothing.
    QTest::keyClick(sizeForm.sizeSpin, Qt::Key_Escape);
    QTest::keyClick(sizeForm.sizeSpin, Qt::Key_Return);
    stillShown = sizeDialog->isVisible();
    EXPECT_FALSE(sizeForm.okButton->isDefault());
    EXPECT_FALSE(sizeForm.cancelButton->isDefault());
    // Enter presses the button that has the focus.
    QTest::keyClick(sizeForm.sizeSpin, Qt::Key_Tab);
    focusedOk = QApplication::focusWidget() == sizeForm.okButton;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (sizeDialog->isVisible()) sizeDialog->close();
  });
  EXPECT_TRUE(stillShown);
  EXPECT_TRUE(focusedOk);
  EXPECT_EQ(mainWindow->model().SegmentSizeKB(), 2500);
}

// Esc leaves the About window as its button does (the segment-size dialog keeps its
// rule: Esc closes nothing there).
TEST_F(SecondaryWindowsTest, EscapeLeavesTheAboutWindow) {
  bool aboutShown = false;
  {
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      aboutShown = modal == aboutWindow;
      aboutForm.closeButton->setFocus(Qt::OtherFocusReason);
      QTest::keyClick(aboutForm.closeButton, Qt::Key_Escape);
      stillShown = modal->isVisible();
      if (stillShown) modal->close();
    };
    ui::runHandler([this] { mainWindow->onAboutChosen(); });
  }
  EXPECT_TRUE(aboutShown);
  EXPECT_FALSE(stillShown) << "About";
  EXPECT_TRUE(mainWindow->isVisible());
}

TEST_F(SecondaryWindowsTest, AboutHidesAndShowsTheMainWindow) {
  bool mainHidden = false;
  bool aboutShown = false;
  ModalAnswerer answerer;
  answerer.onModal = [&](QWidget* modal) {
    aboutShown = modal == aboutWindow;
    EXPECT_LE(guitest::distanceFromScreenCentre(aboutWindow), 2);
    mainHidden = !mainWindow->isVisible();
    click(aboutForm.closeButton);
  };
  ui::runHandler([this] { mainWindow->onAboutChosen(); });
  EXPECT_TRUE(aboutShown);
  EXPECT_TRUE(mainHidden);
  EXPECT_FALSE(aboutWindow->isVisible());
  EXPECT_TRUE(mainWindow->isVisible());
  EXPECT_EQ(aboutWindow->modalResult(), ui::FormWindow::ModalResult::Cancel);
}

// Closed by its title bar, the About window still brings the main window back: a
// program with no visible window could not be ended.
TEST_F(SecondaryWindowsTest, AboutClosedByTheCloseBoxShowsTheMainWindow) {
  ModalAnswerer answerer;
  answerer.onModal = [&](QWidget* modal) { modal->windowHandle()->close(); };
  ui::runHandler([this] { mainWindow->onAboutChosen(); });
  EXPECT_FALSE(aboutWindow->isVisible());
  EXPECT_TRUE(mainWindow->isVisible());
  EXPECT_EQ(aboutWindow->modalResult(), ui::FormWindow::ModalResult::Cancel);
}

TEST_F(SecondaryWindowsTest, SecondShowingsWork) {
  for (int i = 0; i < 2; ++i) {
    ModalAnswerer answerer;
    int shown = 0;
    answerer.onModal = [&](QWidget*) {
      ++shown;
      click(aboutForm.closeButton);
    };
    ui::runHandler([this] { mainWindow->onAboutChosen(); });
    EXPECT_EQ(shown, 1) << i;
    EXPECT_TRUE(mainWindow->isVisible()) << i;
  }
}

}  // namespace

namespace {

// A window destroyed while its modal showing runs ends the showing; nothing of it
// is touched afterwards (the sanitizer build catches a use after free here).
TEST(FormWindowModal, AWindowDestroyedDuringItsShowingEndsIt) {
  auto* window = new ui::FormWindow(Qt::Dialog, QSize(100, 50));
  QTimer::singleShot(0, window, [window] { delete window; });
  QTimer guard;
  guard.setSingleShot(true);
  bool timedOut = false;
  QObject::connect(&guard, &QTimer::timeout, [&timedOut] {
    timedOut = true;
    if (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
  });
  guard.start(10000);
  EXPECT_EQ(window->showModal(), ui::FormWindow::ModalResult::Cancel);
  EXPECT_FALSE(timedOut);
}

}  // namespace
