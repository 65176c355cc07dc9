#pragma once

#include <QFont>
#include <QIcon>
#include <QSize>
#include <QWidget>

#include <initializer_list>
#include <utility>

class QAbstractButton;
class QEventLoop;
class QLabel;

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

// Places a label whose width follows its text, as a label that sizes itself to its
// caption does: rect is the label's place; when the text is wider than rect, the
// label grows to the right (Qt::AlignLeft) or on both sides (Qt::AlignHCenter).
void placeLabel(QLabel* label, const QRect& rect, Qt::Alignment grow = Qt::AlignLeft);

// A font like the widget's in which text is at most maxWidth wide: letters up to
// one pixel closer together, then, where that is not enough, a smaller size (down
// to 7 pixels). The font itself where the text fits.
QFont fontFitting(const QWidget* widget, const QString& text, int maxWidth);

// Places a label whose text must end before a control to its right: rect is the
// label's place, and it may grow up to the x position rightLimit. A text that would
// not fit there gets a font that fits it: letters up to one pixel closer together,
// then a smaller size.
void placeLabelBefore(QLabel* label, const QRect& rect, int rightLimit);

// Gives a push button a font in which its text fits inside it, in the same way.
void fitButtonText(QAbstractButton* button);

// Makes Esc in window press button (the button that leaves the window).
void pressOnEscape(QWidget* window, QAbstractButton* button);

// The margin a push button keeps on both sides of its text together.
inline constexpr int kButtonTextMargin = 12;

// Gives each control its layout name (Button1, Edit1, ...) as its Qt object name.
// The members are named for what they hold; the layout name still ties a widget to
// its place in the window's control list, and findChild finds it by that name.
void setLayoutNames(std::initializer_list<std::pair<QObject*, const char*>> names);

// The program's icon, which the main window and message boxes show.
QIcon programIcon();

// Makes sure the compiled-in pictures are registered (a static library's resources
// are only linked in when something refers to them).
void initResources();

}  // namespace ui
