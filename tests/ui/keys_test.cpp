#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <vector>

#include "gui_test_support.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"
#include "windows_fixture.h"

namespace {

using guitest::click;
using guitest::ModalAnswerer;

class KeysTest : public WindowsTest {
 protected:
  void SetUp() override {
    WindowsTest::SetUp();
    // The link opens nothing during the tests.
    m_savedOpener = qgetenv("DEZEVIRA_URL_OPENER");
    m_hadOpener = qEnvironmentVariableIsSet("DEZEVIRA_URL_OPENER");
    qputenv("DEZEVIRA_URL_OPENER",
            QStandardPaths::findExecutable(QStringLiteral("true")).toLocal8Bit());
  }
  void TearDown() override {
    if (m_hadOpener) {
      qputenv("DEZEVIRA_URL_OPENER", m_savedOpener);
    } else {
      qunsetenv("DEZEVIRA_URL_OPENER");
    }
    WindowsTest::TearDown();
  }

  // Gives widget the keyboard focus in the active main window.
  void focus(QWidget* widget) {
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
    widget->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([widget] { return focusIsOn(widget); }, 2000))
        << widget->objectName().toStdString();
  }

  // Whether the focus is on `expected`, or on the part of it that takes the focus
  // (the drop-down's edit).
  static bool focusIsOn(const QWidget* expected) {
    const QWidget* seen = QApplication::focusWidget();
    return seen != nullptr && (seen == expected || seen->focusProxy() == expected ||
                               expected->focusProxy() == seen || seen->parentWidget() == expected);
  }

 private:
  QByteArray m_savedOpener;
  bool m_hadOpener = false;
};

// Each key is pressed in the file name field, the field the user types in: Alt and
// a letter reach the control whose caption underlines it, whatever has the focus.
TEST_F(KeysTest, AltLettersAndCtrlQReachTheirControls) {
  const struct {
    const char* name;
    QKeyCombination keys;
    std::function<void(const guitest::MainWindowControls&)> before;
    std::function<bool(ui::MainWindow&, const guitest::MainWindowControls&, const ModalAnswerer&,
                       bool dialogSeen)>
        done;
  } cases[] = {
      {"Alt+J joins", Qt::ALT | Qt::Key_J, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow&, const guitest::MainWindowControls& w, const ModalAnswerer&, bool) {
         return w.modeGroup->itemIndex() == 1;
       }},
      {"Alt+S splits", Qt::ALT | Qt::Key_S,
       [](const guitest::MainWindowControls& w) { w.modeGroup->setItemIndex(1); },
       [](ui::MainWindow&, const guitest::MainWindowControls& w, const ModalAnswerer&, bool) {
         return w.modeGroup->itemIndex() == 0;
       }},
      {"Alt+C ticks the custom size", Qt::ALT | Qt::Key_C, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow&, const guitest::MainWindowControls& w, const ModalAnswerer&, bool) {
         return w.customSizeCheck->isChecked() && w.customSizeSpin->isEnabled();
       }},
      {"Alt+G presses Go !", Qt::ALT | Qt::Key_G, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow&, const guitest::MainWindowControls&, const ModalAnswerer& a, bool) {
         return a.boxes.size() == 1 && a.boxes[0].text == QStringLiteral("No File Selected!");
       }},
      {"Alt+B presses ...", Qt::ALT | Qt::Key_B, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow&, const guitest::MainWindowControls&, const ModalAnswerer&,
          bool dialogSeen) { return dialogSeen; }},
      {"Alt+L closes", Qt::ALT | Qt::Key_L, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow& w, const guitest::MainWindowControls&, const ModalAnswerer&, bool) {
         return !w.isVisible();
       }},
      {"Ctrl+Q closes", Qt::CTRL | Qt::Key_Q, [](const guitest::MainWindowControls&) {},
       [](ui::MainWindow& w, const guitest::MainWindowControls&, const ModalAnswerer&, bool) {
         return !w.isVisible();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mainWindow->show();
    form.modeGroup->setItemIndex(0);
    if (form.customSizeCheck->isChecked()) click(form.customSizeCheck);
    c.before(form);
    focus(form.fileNameEdit);
    ModalAnswerer answerer;
    bool dialogSeen = false;
    answerer.onModal = [&](QWidget* modal) {
      dialogSeen = modal == guitest::openDialog(*mainWindow);
      if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        dialog->reject();
      } else {
        modal->close();
      }
    };
    QTest::keyClick(QApplication::focusWidget(), c.keys.key(), c.keys.keyboardModifiers());
    // A mnemonic presses its button after a short animation.
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(*mainWindow, form, answerer, dialogSeen); }, 3000));
  }
}

// Tab goes top to bottom and round again; the spin edit is in the round only while
// the custom size is ticked, and of the two mode buttons only the chosen one.
TEST_F(KeysTest, TabVisitsTheControlsTopToBottom) {
  const std::vector<QWidget*> unticked{form.predefinedSizeCombo, form.customSizeCheck, form.fileNameEdit,
                                       form.browseButton,        form.goButton,        form.closeButton,
                                       form.linkLabel,           form.modeGroup->button(0)};
  const std::vector<QWidget*> ticked{form.customSizeCheck, form.customSizeSpin, form.fileNameEdit,
                                     form.browseButton,    form.goButton,       form.closeButton,
                                     form.linkLabel,       form.modeGroup->button(0)};
  const struct {
    const char* name;
    bool custom;
    const std::vector<QWidget*>* chain;
  } cases[] = {{"predefined size", false, &unticked}, {"custom size", true, &ticked}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (form.customSizeCheck->isChecked() != c.custom) click(form.customSizeCheck);
    focus(form.modeGroup->button(0));
    for (std::size_t i = 0; i < c.chain->size(); ++i) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      EXPECT_TRUE(focusIsOn((*c.chain)[i]))
          << "step " << i << ": " << QApplication::focusWidget()->objectName().toStdString();
    }
  }
}

TEST_F(KeysTest, EnterAndSpaceOnTheLinkOpenIt) {
  QSignalSpy opened(form.linkLabel, &ui::ClickableLabel::clicked);
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
    focus(form.linkLabel);
    const qsizetype before = opened.count();
    QTest::keyClick(form.linkLabel, key);
    EXPECT_EQ(opened.count(), before + 1) << key;
  }
  // Other keys open nothing.
  QTest::keyClick(form.linkLabel, Qt::Key_A);
  QTest::keyClick(form.linkLabel, Qt::Key_Space, Qt::ControlModifier);
  EXPECT_EQ(opened.count(), 3);
}

TEST_F(KeysTest, EnterInTheFileNamePressesGo) {
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
    focus(form.fileNameEdit);
    form.fileNameEdit->setText(QStringLiteral(" "));
    ModalAnswerer answerer;
    QTest::keyClick(form.fileNameEdit, key);
    ASSERT_EQ(answerer.boxes.size(), 1u) << key;
    EXPECT_EQ(answerer.boxes[0].text, QStringLiteral("No File Selected!"));
  }
}

// Shift+F10 and the Menu key bring up the window's menu whichever control has the
// focus, also the fields that have a menu of their own for the right button; only
// the Menu key in the file-name field opens that field's own menu, as in the text
// fields of every desktop program.
TEST_F(KeysTest, MenuKeysOpenTheWindowMenuFromEveryControl) {
  const QStringList expected{QStringLiteral("About..."), QStringLiteral("Segment Size..."),
                             QStringLiteral("Verify Set...")};
  for (QWidget* control : std::initializer_list<QWidget*>{
           form.modeGroup->button(0), form.predefinedSizeCombo, form.customSizeCheck, form.customSizeSpin,
           form.fileNameEdit, form.browseButton, form.goButton, form.closeButton, form.linkLabel}) {
    // The spin edit takes the focus only with the custom size ticked, the drop-down
    // only without.
    if (form.customSizeCheck->isChecked() != (control == form.customSizeSpin)) click(form.customSizeCheck);
    for (QKeyCombination keys : {Qt::SHIFT | Qt::Key_F10, QKeyCombination(Qt::Key_Menu)}) {
      focus(control);
      const QStringList entries = guitest::chooseFromMenu(
          [&] {
            QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
            // The field's own menu pops up without waiting for the choice.
            EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() == nullptr; }, 2000));
          },
          -1);
      const std::string where =
          control->objectName().toStdString() + " " + QKeySequence(keys).toString().toStdString();
      if (control == form.fileNameEdit && keys.key() == Qt::Key_Menu) {
        EXPECT_FALSE(entries.contains(expected[0])) << where;
        EXPECT_FALSE(entries.filter(QStringLiteral("Paste")).isEmpty())
            << where << ": " << entries.join(QLatin1Char('|')).toStdString();
      } else {
        EXPECT_EQ(entries, expected) << where;
      }
    }
  }
}

// The link shows that it has the keyboard focus: reached by Tab, it is drawn with a
// mark that it does not have otherwise.
TEST_F(KeysTest, TheLinkShowsAFocusMark) {
  focus(form.closeButton);
  const QImage without = form.linkLabel->grab().toImage();
  QTest::keyClick(form.closeButton, Qt::Key_Tab);
  ASSERT_TRUE(focusIsOn(form.linkLabel));
  const QImage with = form.linkLabel->grab().toImage();
  EXPECT_NE(with, without);
  QTest::keyClick(form.linkLabel, Qt::Key_Tab);
  ASSERT_FALSE(focusIsOn(form.linkLabel));
  EXPECT_EQ(form.linkLabel->grab().toImage(), without) << "the mark goes with the focus";
}

// Without an address (a program that is not branded) the label is no link: no hand
// cursor, no place in the keyboard round, the window's text colour, and neither a
// click nor a key opens anything. With one, it is a link again.
TEST_F(KeysTest, ALinkWithoutAnAddressIsAPlainLabel) {
  QSignalSpy opened(form.linkLabel, &ui::ClickableLabel::clicked);
  const struct {
    const char* address;
    bool link;
  } cases[] = {{"", false}, {kLinkAddress, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    mainWindow->model().applyBranding({"Dado Dezevira", "Visit my website", c.address});
    const qsizetype before = opened.count();
    EXPECT_EQ(form.linkLabel->cursor().shape(), c.link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    EXPECT_EQ(form.linkLabel->focusPolicy(), c.link ? Qt::StrongFocus : Qt::NoFocus);
    EXPECT_EQ(form.linkLabel->palette().color(QPalette::WindowText) ==
                  form.linkLabel->palette().color(QPalette::Link),
              c.link);
    EXPECT_EQ(form.linkLabel->palette().color(QPalette::WindowText) ==
                  mainWindow->palette().color(QPalette::WindowText),
              !c.link);
    // Tab from "Close" reaches the link only when it is one.
    focus(form.closeButton);
    QTest::keyClick(form.closeButton, Qt::Key_Tab);
    EXPECT_EQ(focusIsOn(form.linkLabel), c.link);
    click(form.linkLabel);
    QTest::keyClick(form.linkLabel, Qt::Key_Return);
    EXPECT_EQ(opened.count() - before, c.link ? 2 : 0);
  }
}

// Every control tells assistive technology what it is; where Qt takes the name from
// the caption, it is the shown text.
TEST_F(KeysTest, EveryControlHasAnAccessibleName) {
  const struct {
    QWidget* control;
    const char* name;
  } cases[] = {
      {form.modeGroup->button(0), "Split Files"},
      {form.modeGroup->button(1), "Join Files"},
      {form.predefinedSizeCombo, "Predefined"},  // its label's text, not what it holds
      {form.customSizeCheck, "Custom Segment Size"},
      {form.customSizeSpin, "File segment size in KB"},
      {form.fileNameEdit, "File Name"},
      {form.browseButton, "Browse for a file"},
      {form.goButton, "Go !"},
      {form.closeButton, "Close"},
      {form.progressBar, "Progress"},
      {form.bannerView, "Banner"},
      {form.linkLabel, "Visit my website"},
  };
  for (const auto& c : cases) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(accessible, nullptr) << c.name;
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(c.name));
  }
  // The drop-down's purpose comes from the label that names it.
  QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(form.predefinedSizeCombo);
  const auto labels = combo->relations(QAccessible::Label);
  QStringList labelNames;
  for (const auto& label : labels) labelNames << label.first->text(QAccessible::Name);
  EXPECT_TRUE(labelNames.contains(QStringLiteral("Predefined")))
      << labelNames.join(QLatin1Char('|')).toStdString();
}

// Each window reads as a window named by its title: the main window as a window,
// the other two as dialogs. A title the program is branded with is the name.
TEST_F(KeysTest, WindowsReadAsWindowsNamedByTheirTitles) {
  const struct {
    QWidget* window;
    QAccessible::Role role;
    const char* name;
  } cases[] = {
      {mainWindow.get(), QAccessible::Window, "Dado Dezevira"},
      {aboutWindow, QAccessible::Dialog, "About ..."},
      {sizeDialog, QAccessible::Dialog, "File Segment Size"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(c.window);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), c.role);
    EXPECT_EQ(accessible->text(QAccessible::Name), QString::fromLatin1(c.name));
  }
  mainWindow->model().applyBranding({"Splitter Deluxe", "Visit my website", kLinkAddress});
  EXPECT_EQ(QAccessible::queryAccessibleInterface(mainWindow.get())->text(QAccessible::Name),
            QStringLiteral("Splitter Deluxe"));
}

// The drop-down is named by its label whatever it holds; what it holds is its value,
// and its list opens from assistive technology as from the mouse.
TEST_F(KeysTest, TheDropDownIsNamedByItsLabel) {
  QAccessibleInterface* combo = QAccessible::queryAccessibleInterface(form.predefinedSizeCombo);
  ASSERT_NE(combo, nullptr);
  EXPECT_EQ(combo->role(), QAccessible::ComboBox);
  EXPECT_TRUE(combo->state().editable);
  for (const char* held : {"1.4 MB - Floppy Disk", "700 MB - CD", "12345"}) {
    SCOPED_TRACE(held);
    form.predefinedSizeCombo->setEditText(QString::fromLatin1(held));
    EXPECT_EQ(combo->text(QAccessible::Name), QStringLiteral("Predefined"));
    EXPECT_EQ(combo->text(QAccessible::Value), QString::fromLatin1(held));
  }
  QAccessibleActionInterface* actions = combo->actionInterface();
  ASSERT_NE(actions, nullptr);
  ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(QTest::qWaitFor([this] { return form.predefinedSizeCombo->view()->isVisible(); }, 2000));
  EXPECT_TRUE(combo->state().expanded);
  actions->doAction(QAccessibleActionInterface::showMenuAction());
  EXPECT_TRUE(QTest::qWaitFor([this] { return !form.predefinedSizeCombo->view()->isVisible(); }, 2000));
}

// The link label reads as a link named by its caption and described by its address,
// and pressing it from assistive technology opens it. Without an address it is plain
// text with nothing to press.
TEST_F(KeysTest, TheLinkReadsAsALinkToItsAddress) {
  QSignalSpy opened(form.linkLabel, &ui::ClickableLabel::clicked);
  const struct {
    const char* address;
    QAccessible::Role role;
  } cases[] = {
      {kLinkAddress, QAccessible::Link},
      {"", QAccessible::StaticText},
      {"https://example.com/other", QAccessible::Link},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    mainWindow->model().applyBranding({"Dado Dezevira", "Visit my website", c.address});
    QAccessibleInterface* link = QAccessible::queryAccessibleInterface(form.linkLabel);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->role(), c.role);
    EXPECT_EQ(link->state().linked, c.role == QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("Visit my website"));
    EXPECT_EQ(link->text(QAccessible::Description), QString::fromLatin1(c.address));
    const qsizetype before = opened.count();
    link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(opened.count() - before, c.role == QAccessible::Link ? 1 : 0);
  }
}

}  // namespace
