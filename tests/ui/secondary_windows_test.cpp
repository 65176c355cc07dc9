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
      {sizeDialog, "File Segment Size", QSize(224, 81)},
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

// Enter is "OK", with its check, and Esc "Cancel"; a button that has the focus
// takes Enter itself, and Alt with the underlined letter presses either button.
TEST_F(SecondaryWindowsTest, EnterIsOkAndEscIsCancel) {
  enum class Focus { Field, Ok, Cancel };
  const struct {
    const char* name;
    const char* typed;
    Focus focus;
    QKeyCombination keys;
    bool stored;  // 2500 became the size
    bool refused;  // an error box, and the dialog stays
  } cases[] = {
      {"Enter in the field", "2500", Focus::Field, QKeyCombination(Qt::Key_Return), true, false},
      {"keypad Enter in the field", "2500", Focus::Field, Qt::KeypadModifier | Qt::Key_Enter, true, false},
      {"Esc in the field", "2500", Focus::Field, QKeyCombination(Qt::Key_Escape), false, false},
      {"Enter on OK", "2500", Focus::Ok, QKeyCombination(Qt::Key_Return), true, false},
      {"Enter on Cancel", "2500", Focus::Cancel, QKeyCombination(Qt::Key_Return), false, false},
      {"Esc on OK", "2500", Focus::Ok, QKeyCombination(Qt::Key_Escape), false, false},
      {"Alt+O", "2500", Focus::Field, Qt::ALT | Qt::Key_O, true, false},
      {"Alt+C", "2500", Focus::Field, Qt::ALT | Qt::Key_C, false, false},
      {"Enter with 0 in the field", "0", Focus::Field, QKeyCombination(Qt::Key_Return), false, true},
      {"Enter with a size too large", "1000000001", Focus::Field, QKeyCombination(Qt::Key_Return), false,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainWindow->model().setSegmentSizeKB(1400);
    // The dialog takes the keyboard from the active main window.
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    std::vector<guitest::SeenBox> boxes;
    withDialog([&] {
      // The keys go to the control that has the focus in the active dialog; the
      // size is typed last, so that the field is not left (which would bring a
      // size above the range down to the largest).
      QWidget* target = c.focus == Focus::Field ? static_cast<QWidget*>(sizeForm.sizeSpin)
                        : c.focus == Focus::Ok  ? sizeForm.okButton
                                                : sizeForm.cancelButton;
      sizeDialog->activateWindow();
      sizeForm.sizeSpin->setFocus(Qt::TabFocusReason);
      ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::focusWidget() == sizeForm.sizeSpin; }, 2000));
      retype(QString::fromLatin1(c.typed));
      target->setFocus(Qt::TabFocusReason);
      ASSERT_EQ(QApplication::focusWidget(), target);
      {
        ModalAnswerer inner;  // a box opens inside the dialog's own answer
        inner.onModal = [](QWidget*) {};  // the dialog itself stays as the keys left it
        QTest::keyClick(QApplication::focusWidget(), c.keys.key(), c.keys.keyboardModifiers());
        // A mnemonic presses its button after a short animation.
        if (c.keys.keyboardModifiers() & Qt::AltModifier) {
          EXPECT_TRUE(QTest::qWaitFor([this] { return !sizeDialog->isVisible(); }, 2000));
        }
        boxes = inner.boxes;
      }
      stillShown = sizeDialog->isVisible();
      if (stillShown) sizeDialog->close();
    });
    EXPECT_EQ(stillShown, c.refused);
    EXPECT_EQ(mainWindow->model().SegmentSizeKB(), c.stored ? 2500 : 1400);
    if (c.refused) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, QString::fromLatin1(frontend::kSegmentSizeRangeText));
    } else {
      EXPECT_TRUE(boxes.empty());
    }
  }
  EXPECT_EQ(sizeForm.okButton->text(), QStringLiteral("&OK"));
  EXPECT_EQ(sizeForm.cancelButton->text(), QStringLiteral("&Cancel"));
}

// Every window and box belongs to the main window, not to a hidden window of its
// own: the desktop keeps it above the main window and hands the keyboard back to
// that window when it closes.
TEST_F(SecondaryWindowsTest, WindowsAndBoxesBelongToTheMainWindow) {
  QWindow* const main = mainWindow->windowHandle();
  ASSERT_NE(main, nullptr);
  QWindow* aboutOwner = nullptr;
  {
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      aboutOwner = modal->windowHandle()->transientParent();
      click(aboutForm.closeButton);
    };
    ui::runHandler([this] { mainWindow->onAboutChosen(); });
  }
  EXPECT_EQ(aboutOwner, main) << "About";
  QWindow* dialogOwner = nullptr;
  withDialog([&] {
    dialogOwner = sizeDialog->windowHandle()->transientParent();
    click(sizeForm.cancelButton);
  });
  EXPECT_EQ(dialogOwner, main) << "segment size";
  {
    ModalAnswerer answerer;
    form.fileNameEdit->setText(QString());
    click(form.goButton);
    ui::showMessage({frontend::Message::Kind::Question, "Confirm", "Replace?", {}});
    ASSERT_EQ(answerer.boxes.size(), 2u);
    for (const guitest::SeenBox& box : answerer.boxes) {
      EXPECT_EQ(box.transientParent, main) << box.text.toStdString();
      EXPECT_LE(box.offCentre, 2) << "centred on the screen still";
    }
  }
}

// Hidden for the About window, the main window comes back exactly where the user
// had put it, however the About window was closed.
TEST_F(SecondaryWindowsTest, TheMainWindowComesBackWhereItWas) {
  const QPoint place = mainWindow->pos() + QPoint(-123, 45);
  for (const bool byButton : {true, false}) {
    mainWindow->move(place);
    ASSERT_EQ(mainWindow->pos(), place);
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      if (byButton) {
        click(aboutForm.closeButton);
      } else {
        modal->windowHandle()->close();
      }
    };
    ui::runHandler([this] { mainWindow->onAboutChosen(); });
    ASSERT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(mainWindow->pos(), place) << (byButton ? "button" : "close box");
    EXPECT_EQ(mainWindow->frameGeometry().topLeft(), place) << (byButton ? "button" : "close box");
  }
}

// Esc leaves the About window as its button does.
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
