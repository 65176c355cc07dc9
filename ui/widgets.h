#pragma once

#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <vector>

class QRadioButton;

// Small controls the windows need and Qt has no exact match for.
namespace ui {

// A captioned group of radio buttons laid out in columns, read as one item index.
class RadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  RadioGroup(const QString& caption, const QStringList& items, int columns,
             QWidget* parent = nullptr);

  // The selected item, -1 when none is.
  int itemIndex() const;
  void setItemIndex(int index);
  QRadioButton* button(int index) const { return m_buttons.at(static_cast<std::size_t>(index)); }
  int count() const { return static_cast<int>(m_buttons.size()); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QRadioButton*> m_buttons;
  int m_columns;
};

// An editable drop-down list whose typing completes inline to the first item that
// starts with the typed text, letters compared without regard to case: the text
// becomes that item's text and the completed part is selected, so typing on
// replaces it. Deleting never completes. Enter never adds an item.
class CompletingComboBox : public QComboBox {
  Q_OBJECT

 public:
  explicit CompletingComboBox(QWidget* parent = nullptr);

  // The width at which the edit field shows every item whole in the drop-down's
  // own font, with the cursor after the last letter.
  int widthShowingEveryItem() const;
  // Makes the list wide enough to show every item whole.
  void fitPopupToItems();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void complete(const QString& typed);

  bool m_deleting = false;
};

// Draws a picture stretched over its whole area, proportions not kept; draws
// nothing while it has no picture.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  explicit ImageView(QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return m_image; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_image;
};

// A label that reports a click of the left mouse button, and Enter or Space while
// it has the focus, as a click. Its text has the link colour of the palette in use,
// also after the palette changes (a dark theme), the hand cursor is shown over it,
// and it draws a focus mark around its text while it has the keyboard focus. Made
// not usable, it is a plain label: the window's text colour, the arrow, no focus
// and no clicks.
class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ClickableLabel(const QString& text, QWidget* parent = nullptr);

  void setUsable(bool usable);
  bool isUsable() const { return m_usable; }

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The link colour while usable, the window's text colour otherwise.
  void useTextColour();

  bool m_usable = true;
};

// A frame with a raised outer and a lowered inner bevel.
class BevelPanel : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace ui
