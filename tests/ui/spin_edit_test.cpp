/*
 * Drives a ui::SpinEdit through key, clipboard, drop, input-method and focus events and checks the
 * text and number it ends up with. A fixture gives each test a shown, active window, and most
 * tests walk a table of inputs and expected results. Texts reach the field in two ways: setText()
 * places them unfiltered, so that unreadable ones can be tried, while retype() sends keys that the
 * field may refuse. The range 1 to 1000000000 runs through the tables.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include "gui_test_support.h"
#include "ui/spin_edit.h"

namespace {

// A window with the spin edit and a second edit to move the focus to.
class SpinEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window);
    spin = new ui::SpinEdit(&window);
    other = new QLineEdit(&window);
    layout->addWidget(spin);
    layout->addWidget(other);
    window.show();
    // Keyboard focus needs an active window; without this wait the focus and Tab checks could fail
    // by timing alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    spin->setFocus(Qt::OtherFocusReason);
  }

  // Empties the field first, then sends one key per character, so each passes the field's own key
  // handling; an empty text just leaves the field empty.
  void retype(const QString& text) {
    spin->selectAll();
    QTest::keyClick(spin, Qt::Key_Backspace);
    QTest::keyClicks(spin, text);
  }

  // Owns both edits as their parent, so the raw pointers below need no delete and end with the
  // fixture.
  QWidget window;
  ui::SpinEdit* spin = nullptr;
  QLineEdit* other = nullptr;
};

// value() never gives less than the minimum; validValue() only a number in range.
TEST_F(SpinEditTest, ReadsTheTextAsAWholeNumber) {
  // Only the lower end is raised by value(): "0" gives 1, but "1000000001" comes back as it is and
  // is merely not valid. "2147483648" no longer fits 32 bits, so it counts as unreadable and gives
  // the minimum.
  const struct {
    const char* text;
    std::int32_t value;
    bool valid;
  } cases[] = {
      {"2000", 2000, true},    {"3.5", 1, false},       {"", 1, false},
      {"0", 1, false},         {"-5", 1, false},        {"+7", 7, true},
      {"abc", 1, false},       {"1000000000", 1000000000, true},
      {"1000000001", 1000000001, false},  {"2147483647", 2147483647, false},
      {"2147483648", 1, false},           {"-2147483648", 1, false},
      {"12 ", 1, false},       {"-", 1, false},         {"0x10", 1, false},
      {"1", 1, true},
  };
  for (const auto& c : cases) {
    spin->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(spin->value(), c.value) << c.text;
    EXPECT_EQ(spin->validValue().has_value(), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(spin->validValue().value_or(0), c.value) << c.text;
    }
    // Reading "abc" as 1 must not write that 1 into the field.
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.text)) << c.text << ": reading changed the text";
  }
}

// Text that typing could not give never gets in, whichever way it comes; text
// that typing could give does.
TEST_F(SpinEditTest, PasteDropAndInputMethodTakeOnlyWhatTypingTakes) {
  enum How { Paste, ContextMenuPaste, Drop, InputMethod };
  const struct {
    const char* name;
    How how;
    const char* text;
    // The field starts as "5": accepted "34" makes "534", a refused text leaves "5". Refusal is
    // whole, so the digits in "12 MB abc" do not get in either.
    const char* after;
  } cases[] = {
      {"Ctrl+V of text", Paste, "12 MB abc", "5"},
      {"Ctrl+V of digits", Paste, "34", "534"},
      {"the menu's Paste of text", ContextMenuPaste, "1e3", "5"},
      {"the menu's Paste of digits", ContextMenuPaste, "+1", "5+1"},
      {"a dropped text", Drop, "x", "5"},
      {"a dropped number", Drop, "7", "57"},
      {"an input method's text", InputMethod, "\u0661\u0662", "5"},  // Arabic-Indic digits
      {"an input method's digits", InputMethod, "9", "59"},
  };
  for (const auto& c : cases) {
    spin->setText(QStringLiteral("5"));
    spin->setFocus(Qt::OtherFocusReason);
    // Puts the cursor behind the 5 with nothing selected, so that accepted text is appended and
    // does not replace the 5.
    spin->end(false);
    // UTF-8 here, unlike the other tables, because the Arabic-Indic digits have no Latin-1 form.
    const QString text = QString::fromUtf8(c.text);
    switch (c.how) {
      case Paste:
      {
        QGuiApplication::clipboard()->setText(text);
        // As X11 gives Ctrl+V: the key with the control character SYN as its text.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
        QApplication::sendEvent(spin, &press);
        break;
      }
      case ContextMenuPaste:
        QGuiApplication::clipboard()->setText(text);
        spin->paste();  // what the context menu's Paste calls
        break;
      case Drop: {
        QMimeData data;
        data.setText(text);
        // Near the right edge, past the short text, so that a dropped 7 lands behind the 5.
        const QPointF at(spin->width() - 20, spin->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(spin, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(spin, &drop);
        break;
      }
      case InputMethod: {
        QInputMethodEvent event;
        // Committed text arrives without key presses, so a check made only on keys would miss it.
        event.setCommitString(text);
        QApplication::sendEvent(spin, &event);
        break;
      }
    }
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.after)) << c.name;
  }
}

TEST_F(SpinEditTest, TypingTakesOnlyDigitsSignsAndTheDecimalSeparator) {
  // The letters and the space drop out. Characters are judged one by one, not the number as a
  // whole, so the unreadable "12-3+.4" stays.
  retype(guitest::localDecimal("1a2 b-3+.x4"));
  EXPECT_EQ(spin->text(), guitest::localDecimal("12-3+.4"));
  // Control keys other than Enter still work: Backspace deletes.
  QTest::keyClick(spin, Qt::Key_Backspace);
  EXPECT_EQ(spin->text(), guitest::localDecimal("12-3+."));
}

TEST_F(SpinEditTest, EnterIsRefusedAndGoesNowhere) {
  int returnsSeen = 0;
  struct Counter : QObject {
    int* seen;
    explicit Counter(int* s) : seen(s) {}
    bool eventFilter(QObject*, QEvent* e) override {
      // Counts without consuming: returning false lets the event go on to the window.
      if (e->type() == QEvent::KeyPress) ++*seen;
      return false;
    }
  } counter(&returnsSeen);
  // A key press that the edit ignores is passed on to its parent, where this filter sees it.
  window.installEventFilter(&counter);
  retype(QStringLiteral("42"));
  QTest::keyClick(spin, Qt::Key_Return);
  QTest::keyClick(spin, Qt::Key_Enter);
  EXPECT_EQ(spin->text(), QStringLiteral("42"));
  EXPECT_EQ(returnsSeen, 0) << "Enter reached the window";
}

// A number below the range stays as typed, so that "Go !" and "OK" can refuse it.
TEST_F(SpinEditTest, LeavingClampsWholeNumbersAboveTheRangeOnly) {
  // "2147483648" is above the range too, but does not fit 32 bits, so it is not read as a number
  // and stays as typed.
  const struct {
    const char* typed;
    const char* after;
  } cases[] = {
      {"0", "0"},   {"-5", "-5"},   {"1000000001", "1000000000"}, {"1000000000", "1000000000"},
      {"3.5", "3.5"}, {"", ""},     {"2147483648", "2147483648"}, {"+9", "+9"},
      {"-", "-"},
  };
  for (const auto& c : cases) {
    // The Tab of the previous row left the focus in the other edit.
    spin->setFocus(Qt::OtherFocusReason);
    retype(guitest::localDecimal(c.typed));
    QTest::keyClick(spin, Qt::Key_Tab);
    ASSERT_TRUE(other->hasFocus()) << c.typed;
    EXPECT_EQ(spin->text(), guitest::localDecimal(c.after)) << c.typed;
  }
}

// A step starts from the number read and its result is kept in range: 2147483647 comes down to
// 1000000000 even on Up.
TEST_F(SpinEditTest, ArrowsAndButtonsStepWithinTheRange) {
  const struct {
    const char* start;
    int key;  // Qt::Key_Up or Qt::Key_Down
    const char* after;
  } cases[] = {
      {"1", Qt::Key_Up, "2"},
      {"1", Qt::Key_Down, "1"},
      {"1000000000", Qt::Key_Up, "1000000000"},
      {"1000000000", Qt::Key_Down, "999999999"},
      {"3.5", Qt::Key_Up, "2"},  // not a number: steps from the minimum
      {"-5", Qt::Key_Up, "2"},  // below the range: steps from the minimum too
      {"2147483647", Qt::Key_Up, "1000000000"},
  };
  for (const auto& c : cases) {
    spin->setText(QString::fromLatin1(c.start));
    QTest::keyClick(spin, static_cast<Qt::Key>(c.key));
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.after)) << c.start << " key " << c.key;
  }
  spin->setText(QStringLiteral("7"));
  guitest::click(spin->upButton());
  EXPECT_EQ(spin->text(), QStringLiteral("8"));
  guitest::click(spin->downButton());
  guitest::click(spin->downButton());
  EXPECT_EQ(spin->text(), QStringLiteral("6"));
}

TEST_F(SpinEditTest, SettingTheValueClamps) {
  const struct {
    // Needs 64 bits: cut to 32, 5000000000 would become 705032704, which is in range and would
    // escape the clamp.
    std::int64_t value;
    const char* text;
  } cases[] = {
      {0, "1"}, {-5, "1"}, {1400, "1400"}, {1000000000, "1000000000"}, {5000000000, "1000000000"},
  };
  for (const auto& c : cases) {
    spin->setValue(c.value);
    EXPECT_EQ(spin->text(), QString::fromLatin1(c.text)) << c.value;
  }
}

}  // namespace
