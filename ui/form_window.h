#pragma once

#include <QFont>
#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QEventLoop;

namespace ui {

// What every window of the program shares: a fixed client size, a title bar with
// a system menu and a close box but no minimise or maximise box, the button-face
// background, the program's font, centring on the screen at every showing, and a
// modal showing with a result.
//
// The modal showing is our own rather than QDialog's, whose default-button rules
// are not the windows' own. Esc can be given to the button that leaves a window
// (pressOnEscape).
//
// Every other window and box of the program belongs to the owner window (the main
// window, setOwnerWindow): the desktop keeps it above that window and gives the
// keyboard back to it once it closes.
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

  // A window that is shown again after it was hidden comes back where it was,
  // instead of centred on the screen again.
  void keepPlaceWhenShownAgain() { m_keepsPlace = true; }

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
  bool m_keepsPlace = false;
  std::optional<QPoint> m_lastPlace;  // where it was when it was last hidden
};

// The window every other window and box of the program belongs to; nullptr (the
// start) for none. It must outlive what it owns or be set back to nullptr first.
void setOwnerWindow(QWidget* owner);
QWidget* ownerWindow();
// Makes the top-level window a transient of the owner window (when there is one
// and it is not that window): the desktop stacks it above its owner and hands the
// keyboard back to the owner when it closes. Its place is its own.
void belongToOwner(QWidget& window);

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
