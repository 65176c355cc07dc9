#pragma once

#include <QFont>
#include <QIcon>
#include <QSize>
#include <QWidget>

class QAbstractButton;
class QEventLoop;

namespace ui {

// What every window of the program shares: a fixed client size, a title bar with
// a system menu and a close box but no minimise or maximise box, the button-face
// background, the program's font, centring on the screen at every showing, and a
// modal showing with a result.
//
// The modal showing is our own rather than QDialog's: QDialog makes a button the
// default, and the segment-size dialog must not. Esc can be given to the button
// that leaves a window (pressOnEscape): the About window has it.
class FormWindow : public QWidget {
  Q_OBJECT

 public:
  enum class ModalResult { None, Ok, Cancel };

  // kind is Qt::Window for the main window and Qt::Dialog for the others.
  FormWindow(Qt::WindowType kind, QSize clientSize);
  ~FormWindow() override;

  // Shows the window application-modal and returns once it has been hidden or
  // closed. Closing it sets the result Cancel unless a result was set before.
  ModalResult showModal();
  // Sets the result; inside a modal showing a result other than None ends it.
  void setModalResult(ModalResult result);
  ModalResult modalResult() const { return m_modalResult; }

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

  // Runs, inside the general error report, each time the window is about to
  // appear.
  virtual void formShow() {}

 private:
  void centreOnScreen();
  // The background in the button face of the palette in use, taken again when the
  // application's palette changes (a desktop switching to a dark theme).
  void useButtonFace();

  ModalResult m_modalResult = ModalResult::None;
  QEventLoop* m_loop = nullptr;
};

// The program's font: the system sans-serif at a pixel size of 11.
QFont formFont();

// Makes Esc in window press button (the button that leaves the window).
void pressOnEscape(QWidget* window, QAbstractButton* button);

// The program's icon, which the main window and message boxes show.
QIcon programIcon();

// Makes sure the compiled-in pictures are registered (a static library's resources
// are only linked in when something refers to them).
void initResources();

}  // namespace ui
