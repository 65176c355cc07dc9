/*
 * Starts a window test program in a Qt environment of its own and drives the windows for the
 * tests: looks up controls, clicks, fills in file dialogs and answers modal windows and menus. A
 * modal window or menu that runs its own event loop blocks the test that opened it, so the
 * answering is done by 10 ms timers started beforehand, whose ticks that inner loop still
 * delivers. Polling and clicking thus happen while the test's own call is still on the stack. The
 * file helpers at the end make and read back test data.
 */
#include "gui_test_support.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <utility>

#include "ui/about_window.h"
#include "ui/application.h"
#include "ui/main_window.h"
#include "ui/segment_size_dialog.h"
#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace guitest {

int runWindowTests(int& argc, char** argv, const std::function<bool()>& beforeApplication) {
  // The environment must be settled before the application object is built, for Qt picks its
  // platform plugin and theme then. A platform already named by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qunsetenv("QT_QPA_PLATFORMTHEME");
  // Declared before the application, so it is destroyed after it: the folder is there as long as
  // the application lives and is removed on each way out of this function.
  QTemporaryDir config;
  if (!config.isValid()) return 1;
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
  if (beforeApplication && !beforeApplication()) return 1;
  ::testing::InitGoogleTest(&argc, argv);
  // Built after InitGoogleTest, which takes its own flags out of argc and argv, so the application
  // sees only what is left.
  ui::Application application(argc, argv);
  application.setTitle("Dado Dezevira");
  return RUN_ALL_TESTS();
}


namespace {

// window's child of type T named name; the test fails when there is none.
template <typename T>
T* control(const QWidget& window, const char* name) {
  // The search goes through all descendants, not just direct children. A miss is a non-fatal
  // failure: the null pointer is still returned and stored, and the test runs on.
  T* found = window.findChild<T*>(QLatin1String(name));
  EXPECT_NE(found, nullptr) << window.objectName().toStdString() << " has no control " << name;
  return found;
}

}  // namespace

MainWindowControls::MainWindowControls(const ui::MainWindow& w)
    : modeGroup(control<ui::RadioGroup>(w, "RadioGroup1")),
      fileNameEdit(control<QLineEdit>(w, "Edit1")),
      fileNameLabel(control<QLabel>(w, "Label1")),
      browseButton(control<QToolButton>(w, "SpeedButton1")),
      goButton(control<QPushButton>(w, "Button1")),
      progressBar(control<QProgressBar>(w, "ProgressBar1")),
      closeButton(control<QPushButton>(w, "Button2")),
      segmentSizeGroup(control<QGroupBox>(w, "GroupBox1")),
      predefinedSizeCombo(control<ui::CompletingComboBox>(w, "ComboBox1")),
      predefinedLabel(control<QLabel>(w, "Label2")),
      customSizeCheck(control<QCheckBox>(w, "CheckBox1")),
      customSizeLabel(control<QLabel>(w, "Label3")),
      customSizeSpin(control<ui::SpinEdit>(w, "SpinEdit1")),
      customSizeUnitLabel(control<QLabel>(w, "Label4")),
      linkLabel(control<ui::ClickableLabel>(w, "lblTextLink")),
      bannerView(control<ui::ImageView>(w, "imgSBIMG")) {}

AboutWindowControls::AboutWindowControls(const ui::AboutWindow& w)
    : picturePanel(control<ui::BevelPanel>(w, "Panel1")),
      pictureLabel(control<QLabel>(w, "Image1")),
      titleLabel(control<QLabel>(w, "Label1")),
      yearLabel(control<QLabel>(w, "Label2")),
      taglineLabel(control<QLabel>(w, "Label3")),
      closeButton(control<QPushButton>(w, "Button1")),
      authorsLabel(control<QLabel>(w, "Label4")) {}

SegmentSizeDialogControls::SegmentSizeDialogControls(const ui::SegmentSizeDialog& w)
    : sizeSpin(control<ui::SpinEdit>(w, "SpinEdit1")),
      unitLabel(control<QLabel>(w, "Label1")),
      sizeLabel(control<QLabel>(w, "Label2")),
      okButton(control<QPushButton>(w, "Button1")),
      cancelButton(control<QPushButton>(w, "Button2")) {}

QFileDialog* openDialog(const ui::MainWindow& window) {
  return window.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
}

QWidget* findWindow(const char* objectName) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->objectName() == QLatin1String(objectName)) return window;
  }
  return nullptr;
}

ui::MainWindow* findMainWindow() { return qobject_cast<ui::MainWindow*>(findWindow("Form1")); }


// The timer runs in the thread that creates this object and needs an event loop there; nothing is
// answered until one runs, normally the modal window's own.
ModalAnswerer::ModalAnswerer() {
  m_timer.setInterval(10);
  QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
  m_timer.start();
}

ModalAnswerer::~ModalAnswerer() { m_timer.stop(); }

void ModalAnswerer::poll() {
  // A window that was hidden or destroyed is forgotten, so the same object shown a second time is
  // answered again.
  std::erase_if(m_handled, [](const QPointer<QWidget>& w) { return w.isNull() || !w->isVisible(); });
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  if (std::find(m_handled.begin(), m_handled.end(), modal) != m_handled.end()) return;
  // Noted before it is answered: a handler or click below may run an event loop, in which this
  // timer ticks again, and that inner poll must not take the same window twice.
  m_handled.emplace_back(modal);

  if (auto* box = qobject_cast<QMessageBox*>(modal)) {
    SeenBox seen;
    seen.caption = box->windowTitle();
    seen.text = box->text();
    seen.icon = box->icon();
    seen.buttonCount = static_cast<int>(box->buttons().size());
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    seen.okIsDefault = ok != nullptr && box->defaultButton() == ok;
    seen.okIsEscape = ok != nullptr && box->escapeButton() == ok;
    // Position, transient parent and the rest are read while the box is still up, before any
    // button is pressed.
    seen.offCentre = distanceFromScreenCentre(box);
    seen.buttons = box->standardButtons();
    seen.defaultButton = box->standardButton(box->defaultButton());
    seen.defaultIsEscape = box->defaultButton() != nullptr && box->escapeButton() == box->defaultButton();
    seen.transientParent = box->windowHandle() != nullptr ? box->windowHandle()->transientParent() : nullptr;
    seen.details = box->detailedText();
    QAbstractButton* pressed = nullptr;
    for (QAbstractButton* button : box->buttons()) {
      // Qt's own button that shows the details is none of the box's.
      if (box->standardButton(button) != QMessageBox::NoButton ||
          button->text().startsWith(QStringLiteral("Show Details"))) {
        continue;
      }
      seen.otherButtons << button->text();
      if (!press.isEmpty() && button->text() == press) pressed = button;
    }
    // Recorded before onBox runs, so the callback already finds this box at the end of boxes.
    boxes.push_back(seen);
    if (onBox) onBox(seen);
    // The first way that applies wins: the button with the text in press, the standard button in
    // answer, the key in closeKey, OK, and last a plain close. A box that lacks the wanted button
    // falls through to the next way.
    if (pressed != nullptr) {
      pressed->click();
    } else if (QAbstractButton* chosen = answer != QMessageBox::NoButton ? box->button(answer) : nullptr) {
      chosen->click();
    } else if (closeKey != 0) {
      QTest::keyClick(box, static_cast<Qt::Key>(closeKey));
    } else if (ok != nullptr) {
      ok->click();
    } else {
      box->close();
    }
    return;
  }
  if (onModal) {
    onModal(modal);
  } else {
    modal->close();
  }
}

// The sum of the horizontal and vertical offsets, not the straight line: centres at (410, 295) and
// (400, 300) give 10 + 5 = 15. Without a screen the result is -1.
int distanceFromScreenCentre(const QWidget* window) {
  const QScreen* screen = window->screen();
  if (screen == nullptr) return -1;
  return (window->frameGeometry().center() - screen->availableGeometry().center()).manhattanLength();
}

int textWidth(const QWidget* widget, const QString& text) {
  return QFontMetrics(widget->font()).horizontalAdvance(text);
}

QString localDecimal(const char* text) {
  return QString::fromLatin1(text).replace(QLatin1Char('.'), QLocale::system().decimalPoint());
}

void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

std::function<void(QWidget*)> answeringFileDialogs(std::function<void(QFileDialog*)> answer) {
  // The returned function owns its copy of answer, so it may outlive the caller's.
  return [answer = std::move(answer)](QWidget* modal) {
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      answer(dialog);
    } else {
      modal->close();
    }
  };
}

bool answerFileDialog(QFileDialog* dialog, const QString& name) {
  auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  if (field == nullptr) {
    dialog->reject();
    return false;
  }
  field->setFocus();
  field->setText(name);
  // An open completer list would take the Return meant for the name field.
  if (QCompleter* completer = field->completer()) completer->popup()->hide();
  QTest::keyClick(field, Qt::Key_Return);
  // Waits up to 30 seconds while still processing events. The result is fixed here, before the
  // reject below, so a dialog that had to be forced shut counts as not accepted.
  const bool accepted = QTest::qWaitFor([dialog] { return !dialog->isVisible(); }, 30000);
  if (dialog->isVisible()) dialog->reject();
  return accepted;
}

QStringList chooseFromContextMenu(QWidget* window, int entry) {
  return chooseFromMenu(
      [window] {
        const QPoint at(200, 300);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, window->mapToGlobal(at));
        // sendEvent delivers at once, so a menu run modally by the handler is up and gone again
        // before this call returns.
        QApplication::sendEvent(window, &event);
      },
      entry);
}

QStringList chooseFromMenu(const std::function<void()>& open, int entry) {
  QStringList entries;
  QTimer menuPoll;
  menuPoll.setInterval(10);
  QObject::connect(&menuPoll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // A filled entries list also marks the job as done: a further menu opened by the chosen entry
    // is left alone.
    if (menu == nullptr || !entries.isEmpty()) return;
    const QList<QAction*> actions = menu->actions();
    // Separators are actions too, so they add a text to the list and count in entry's position.
    for (const QAction* a : actions) entries << a->text();
    if (entry < 0 || entry >= actions.size()) {
      menu->close();
      return;
    }
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(actions.at(entry)).center());
  });
  menuPoll.start();
  // The timer can tick only if open runs an event loop; otherwise entries comes back empty.
  open();
  return entries;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QByteArray patternBytes(int size) {
  QByteArray bytes(size, '\0');
  // i * 7 alone repeats every 256 bytes, which would make all kilobytes alike; i / 251 shifts the
  // pattern. Byte 0 is 0, while byte 1024 is (7168 + 4) & 0xff = 4, so swapped or misplaced blocks
  // show up in a comparison.
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xff);
  return bytes;
}

}  // namespace guitest
