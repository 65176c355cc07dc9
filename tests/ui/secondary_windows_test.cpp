#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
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
  // Shows the segment-size dialog with SegmentSize1Click; `answer` runs while it is
  // up and must close it. Returns the spin edit's text when it appeared.
  QString withDialog(const std::function<void()>& answer) {
    QString shownText;
    ModalAnswerer answerer;
    answerer.onModal = [&](QWidget* modal) {
      ASSERT_EQ(modal, form3.get());
      shownText = form3->SpinEdit1->text();
      EXPECT_LE(guitest::distanceFromScreenCentre(form3.get()), 2);
      mainWasVisible = form1->isVisible();
      answer();
    };
    ui::runHandler([this] { form1->SegmentSize1Click(form1.get()); });
    return shownText;
  }

  void retype(const QString& text) {
    form3->SpinEdit1->setFocus(Qt::TabFocusReason);
    form3->SpinEdit1->selectAll();
    QTest::keyClick(form3->SpinEdit1, Qt::Key_Backspace);
    QTest::keyClicks(form3->SpinEdit1, text);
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
      {form2.get(), "About ...", QSize(260, 222)},
      {form3.get(), "File Segment Size", QSize(193, 81)},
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
  EXPECT_EQ(form2->Button1->text(), QStringLiteral("Let me out of here!!!"));
  EXPECT_EQ(form2->Label3->text(), QStringLiteral("Kitty kitty kitty ... :-P"));
  EXPECT_TRUE(form2->Label3->font().bold());
  const QPixmap picture = form2->Image1->pixmap();
  EXPECT_EQ(picture.size(), QSize(92, 73));
  EXPECT_FALSE(form2->windowIcon().isNull());
  EXPECT_FALSE(form1->windowIcon().isNull());
  EXPECT_EQ(form2->windowIcon().pixmap(32).toImage(), form3->windowIcon().pixmap(32).toImage());
  EXPECT_NE(form2->windowIcon().pixmap(32).toImage(), form1->windowIcon().pixmap(32).toImage())
      << "the dialogs' icon must differ from the program's";
}

TEST_F(SecondaryWindowsTest, DialogShowsTheCurrentSize) {
  EXPECT_EQ(withDialog([this] { click(form3->Button2); }), QStringLiteral("1400"));
  EXPECT_TRUE(mainWasVisible);
  // "Go !" stores the drop-down's size even when it refuses the click.
  form1->ComboBox1->setEditText(QStringLiteral("5 MB - Good Email Size"));
  {
    ModalAnswerer answerer;
    click(form1->Button1);
    ASSERT_EQ(answerer.boxes.size(), 1u);
  }
  EXPECT_EQ(withDialog([this] { click(form3->Button2); }), QStringLiteral("5120"));
  // A size outside the spin edit's range shows clamped.
  form1->SegmentSizeKB = 0;
  EXPECT_EQ(withDialog([this] { click(form3->Button2); }), QStringLiteral("1"));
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
      {"OK with 0", "0", 0, 1},
      {"OK with 3.5", "3.5", 0, 1},
  };
  for (const auto& c : cases) {
    withDialog([&] {
      retype(guitest::localDecimal(c.typed));
      switch (c.how) {
        case 0: click(form3->Button1); break;
        case 1: click(form3->Button2); break;
        default: form3->windowHandle()->close(); break;
      }
    });
    EXPECT_EQ(form1->SegmentSizeKB, c.size) << c.name;
    EXPECT_FALSE(form3->isVisible()) << c.name;
    EXPECT_EQ(form3->modalResult(), ui::FormWindow::ModalResult::Cancel) << c.name;
  }
  // The dialog never touches the main window's own controls.
  EXPECT_EQ(form1->SpinEdit1->text(), QStringLiteral("1"));
  EXPECT_EQ(form1->ComboBox1->currentText(), QStringLiteral("1.4 MB - Floppy Disk"));
}

TEST_F(SecondaryWindowsTest, NoDefaultOrCancelButton) {
  withDialog([this] {
    retype(QStringLiteral("2500"));
    // Esc closes nothing; Enter in the spin edit presses nothing.
    QTest::keyClick(form3->SpinEdit1, Qt::Key_Escape);
    QTest::keyClick(form3->SpinEdit1, Qt::Key_Return);
    stillShown = form3->isVisible();
    EXPECT_FALSE(form3->Button1->isDefault());
    EXPECT_FALSE(form3->Button2->isDefault());
    // Enter presses the button that has the focus.
    QTest::keyClick(form3->SpinEdit1, Qt::Key_Tab);
    focusedOk = QApplication::focusWidget() == form3->Button1;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (form3->isVisible()) form3->close();
  });
  EXPECT_TRUE(stillShown);
  EXPECT_TRUE(focusedOk);
  EXPECT_EQ(form1->SegmentSizeKB, 2500);
}

TEST_F(SecondaryWindowsTest, AboutHidesAndShowsTheMainWindow) {
  bool mainHidden = false;
  bool aboutShown = false;
  ModalAnswerer answerer;
  answerer.onModal = [&](QWidget* modal) {
    aboutShown = modal == form2.get();
    EXPECT_LE(guitest::distanceFromScreenCentre(form2.get()), 2);
    mainHidden = !form1->isVisible();
    click(form2->Button1);
  };
  ui::runHandler([this] { form1->About2Click(form1.get()); });
  EXPECT_TRUE(aboutShown);
  EXPECT_TRUE(mainHidden);
  EXPECT_FALSE(form2->isVisible());
  EXPECT_TRUE(form1->isVisible());
  EXPECT_EQ(form2->modalResult(), ui::FormWindow::ModalResult::Cancel);
}

// Closed by its title bar, the About window still brings the main window back: a
// program with no visible window could not be ended.
TEST_F(SecondaryWindowsTest, AboutClosedByTheCloseBoxShowsTheMainWindow) {
  ModalAnswerer answerer;
  answerer.onModal = [&](QWidget* modal) { modal->windowHandle()->close(); };
  ui::runHandler([this] { form1->About2Click(form1.get()); });
  EXPECT_FALSE(form2->isVisible());
  EXPECT_TRUE(form1->isVisible());
  EXPECT_EQ(form2->modalResult(), ui::FormWindow::ModalResult::Cancel);
}

TEST_F(SecondaryWindowsTest, SecondShowingsWork) {
  for (int i = 0; i < 2; ++i) {
    ModalAnswerer answerer;
    int shown = 0;
    answerer.onModal = [&](QWidget*) {
      ++shown;
      click(form2->Button1);
    };
    ui::runHandler([this] { form1->About2Click(form1.get()); });
    EXPECT_EQ(shown, 1) << i;
    EXPECT_TRUE(form1->isVisible()) << i;
  }
}

}  // namespace
