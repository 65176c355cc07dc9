#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>
#include <QWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <ostream>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace ui {
class AboutWindow;
class BevelPanel;
class ClickableLabel;
class CompletingComboBox;
class ImageView;
class MainWindow;
class RadioGroup;
class SegmentSizeDialog;
class SpinEdit;
}  // namespace ui

// Helpers for tests that drive the real windows.
namespace guitest {

// The main of a window test program: the offscreen platform unless another is asked
// for, Qt's own file dialog (a platform theme from the developer's desktop would put
// its own in its place), a configuration folder of the run's own, which the tests
// look into and in which no run leaves anything of the developer's; then
// beforeApplication, when given (false ends the run, failed), and one application
// object for the whole run, as the program has.
int runWindowTests(int& argc, char** argv, const std::function<bool()>& beforeApplication = {});

// The controls of the three windows, found by their layout names (Qt object names)
// as the windows give them; a control that is not there fails the test.
struct MainWindowControls {
  MainWindowControls() = default;
  explicit MainWindowControls(const ui::MainWindow& window);

  ui::RadioGroup* modeGroup = nullptr;
  QLineEdit* fileNameEdit = nullptr;
  QLabel* fileNameLabel = nullptr;
  QToolButton* browseButton = nullptr;
  QPushButton* goButton = nullptr;
  QProgressBar* progressBar = nullptr;
  QPushButton* closeButton = nullptr;
  QGroupBox* segmentSizeGroup = nullptr;
  ui::CompletingComboBox* predefinedSizeCombo = nullptr;
  QLabel* predefinedLabel = nullptr;
  QCheckBox* customSizeCheck = nullptr;
  QLabel* customSizeLabel = nullptr;
  ui::SpinEdit* customSizeSpin = nullptr;
  QLabel* customSizeUnitLabel = nullptr;
  ui::ClickableLabel* linkLabel = nullptr;
  ui::ImageView* bannerView = nullptr;
};

struct AboutWindowControls {
  AboutWindowControls() = default;
  explicit AboutWindowControls(const ui::AboutWindow& window);

  ui::BevelPanel* picturePanel = nullptr;
  QLabel* pictureLabel = nullptr;
  QLabel* titleLabel = nullptr;
  QLabel* yearLabel = nullptr;
  QLabel* taglineLabel = nullptr;
  QPushButton* closeButton = nullptr;
  QLabel* authorsLabel = nullptr;
};

struct SegmentSizeDialogControls {
  SegmentSizeDialogControls() = default;
  explicit SegmentSizeDialogControls(const ui::SegmentSizeDialog& window);

  ui::SpinEdit* sizeSpin = nullptr;
  QLabel* unitLabel = nullptr;
  QLabel* sizeLabel = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* cancelButton = nullptr;
};

// The main window's file dialog ("OpenDialog1"), null before its first use.
QFileDialog* openDialog(const ui::MainWindow& window);

// The top-level window with this object name ("Form1", "Form2", "Form3"), null when
// there is none; the program's main window is "Form1".
QWidget* findWindow(const char* objectName);
ui::MainWindow* findMainWindow();

// A message box as the user saw it.
struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttonCount = 0;
  bool okIsDefault = false;
  bool okIsEscape = false;
  // Its buttons, and the one Enter presses (also the one Esc presses, if any).
  QMessageBox::StandardButtons buttons;
  QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
  bool defaultIsEscape = false;
  // How far the box's centre lies from the centre of its screen, in pixels.
  int offCentre = 0;
  // The window the box belongs to (the desktop keeps it above that one).
  QWindow* transientParent = nullptr;
  // Its details ("" when it has none), and the texts of its buttons that are not
  // standard ones ("Open Folder").
  QString details;
  QStringList otherButtons;
};

// How far window's centre lies from the centre of its screen's available area.
int distanceFromScreenCentre(const QWidget* window);

// Answers modal windows while a test waits in one. Arm it before the action that
// opens a modal window: a timer polls QApplication::activeModalWidget(). A message
// box is recorded and closed with its OK button (or the key set in closeKey); any
// other modal window goes to onModal, which must close it. Each showing is handled
// once. Stops polling when destroyed. A box without OK (a question) is closed,
// which answers it with its escape button, unless `answer` says otherwise.
class ModalAnswerer {
 public:
  ModalAnswerer();
  ~ModalAnswerer();
  ModalAnswerer(const ModalAnswerer&) = delete;
  ModalAnswerer& operator=(const ModalAnswerer&) = delete;

  std::vector<SeenBox> boxes;
  // Runs for each message box just before it is closed (e.g. to look at the window
  // behind it).
  std::function<void(const SeenBox&)> onBox;
  // Runs for each modal window that is not a message box.
  std::function<void(QWidget*)> onModal;
  // 0: click OK; otherwise this key is pressed in the box (Qt::Key_Return, Key_Escape).
  int closeKey = 0;
  // A box with this button (a question's Yes or No) is answered with it rather than
  // as closeKey says.
  QMessageBox::StandardButton answer = QMessageBox::NoButton;
  // A box with a button of this text ("Open Folder") is closed with it.
  QString press;

 private:
  void poll();

  QTimer m_timer;
  std::vector<QPointer<QWidget>> m_handled;
};

// The rectangle a control's text needs, for the checks that every text is whole.
int textWidth(const QWidget* widget, const QString& text);

// text with each "." replaced by the decimal separator of the user's locale, for
// typing into a spin edit (which takes that separator only).
QString localDecimal(const char* text);

// Presses and releases the left button in the middle of widget, as a user does.
void click(QWidget* widget);

// Answers an open file dialog as a user does: enters name in its name field and
// presses Enter. The name goes in whole, as a paste does (typed key by key, the
// field's completer may open its list midway and take the Enter), and the closing
// is waited for with a generous deadline, for ctest runs tests side by side. A
// dialog that does not close is rejected, so that no test hangs. True when it
// accepted the name.
bool answerFileDialog(QFileDialog* dialog, const QString& name);

// For ModalAnswerer::onModal: hands each file dialog to answer, which must close
// it, and closes any other modal window.
std::function<void(QWidget*)> answeringFileDialogs(std::function<void(QFileDialog*)> answer);

// Right-clicks window and, once its menu is up, clicks the entry whose position is
// `entry` (out of range: none). Returns the texts of the menu's entries (empty when
// no menu came up). What the entry opens runs inside this call: arm a ModalAnswerer
// first.
QStringList chooseFromContextMenu(QWidget* window, int entry);
// The same with the menu that `open` brings up (a key press, say).
QStringList chooseFromMenu(const std::function<void()>& open, int entry);

// size bytes that differ from one kilobyte to the next.
QByteArray patternBytes(int size);

// Writes bytes to the file at path, replacing it; false on any failure.
bool writeFile(const QString& path, const QByteArray& bytes);
// The whole file at path, or "<missing>" when it cannot be read.
QByteArray readFile(const QString& path);

}  // namespace guitest

// Readable failure output for Qt strings.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) {
  *os << '[' << list.join(QStringLiteral("|")).toStdString() << ']';
}
