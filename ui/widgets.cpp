/*
 * Fits a few Qt widgets with extra layout, typing, painting and input behaviour. In the combo box
 * a key press passes through eventFilter first, which notes whether it deletes; the line edit's
 * textEdited signal then runs complete, which reads that note. The clickable label turns mouse and
 * key events into one clicked signal, with m_usable deciding whether they count, and it checks its
 * text colour again whenever its palette changes. The radio group works out its buttons' places
 * anew on each resize, and the picture and bevel widgets paint to their current size.
 */
#include "ui/widgets.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

#include <algorithm>

#include "ui/form_window.h"

namespace ui {

// ---- RadioGroup ----

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, int columns,
                       QWidget* parent)
    : QGroupBox(caption, parent), m_columns(std::max(1, columns)) {
  for (const QString& item : items) {
    auto* button = new QRadioButton(item, this);
    m_buttons.push_back(button);
  }
}

int RadioGroup::itemIndex() const {
  for (std::size_t i = 0; i < m_buttons.size(); ++i) {
    if (m_buttons[i]->isChecked()) return static_cast<int>(i);
  }
  return -1;
}

// An index outside the list is ignored, so -1 does not clear the selection: the button checked
// before stays checked.
void RadioGroup::setItemIndex(int index) {
  if (index >= 0 && index < count()) button(index)->setChecked(true);
}

void RadioGroup::resizeEvent(QResizeEvent* event) {
  QGroupBox::resizeEvent(event);
  // The buttons share the area below the caption: equal columns, rows spread evenly.
  const int captionHeight = fontMetrics().height();
  const QRect area(8, captionHeight, width() - 16, height() - captionHeight - 4);
  // Rounded up, and filled column by column: 5 buttons in 2 columns give (5 + 1) / 2 = 3 rows, so
  // button 3 lands in column 3 / 3 = 1, row 3 % 3 = 0.
  const int rows = (count() + m_columns - 1) / m_columns;
  const int columnWidth = area.width() / m_columns;
  const int rowHeight = rows > 0 ? area.height() / rows : area.height();
  for (int i = 0; i < count(); ++i) {
    QRadioButton* b = button(i);
    const int column = i / std::max(1, rows);
    const int row = i % std::max(1, rows);
    const int h = b->sizeHint().height();
    b->setGeometry(area.left() + column * columnWidth,
                   area.top() + row * rowHeight + (rowHeight - h) / 2, columnWidth - 4, h);
  }
}

// ---- CompletingComboBox ----

CompletingComboBox::CompletingComboBox(QWidget* parent) : QComboBox(parent) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // Qt's own completer keeps the typed letter case; ours takes the item's text.
  setCompleter(nullptr);
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, this, &CompletingComboBox::complete);
  // A chosen item shows from its start, not scrolled to its end.
  connect(this, &QComboBox::activated, this, [this] {
    // The cursor goes to the end without selecting, then back to the start while selecting: the
    // whole text ends up selected with its beginning in view.
    lineEdit()->end(false);
    lineEdit()->home(true);
  });
}

namespace {
// The widest of a drop-down's items in its font.
int widestItem(const QComboBox* combo) {
  const QFontMetrics fm(combo->font());
  int widest = 0;
  for (int i = 0; i < combo->count(); ++i) {
    widest = std::max(widest, fm.horizontalAdvance(combo->itemText(i)));
  }
  return widest;
}
}  // namespace

int CompletingComboBox::widthShowingEveryItem() const {
  QStyleOptionComboBox option;
  initStyleOption(&option);
  option.rect = QRect(QPoint(0, 0), size());
  // The style tells how much of the current width the edit field gets; the rest, such as the arrow
  // button, is added back to the text's width. At 100 wide with a 75-pixel field, an item of 120
  // needs 120 + 5 + 25 = 150.
  const QRect field =
      style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
  // A line edit keeps 2 pixels on either side of its text, and the cursor after the
  // last letter takes one more.
  constexpr int kEditMargins = 2 + 2 + 1;
  return widestItem(this) + kEditMargins + (width() - field.width());
}

void CompletingComboBox::fitPopupToItems() { view()->setMinimumWidth(widestItem(this) + 24); }

bool CompletingComboBox::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    m_deleting = key == Qt::Key_Backspace || key == Qt::Key_Delete;
  }
  return QComboBox::eventFilter(watched, event);
}

void CompletingComboBox::complete(const QString& typed) {
  QLineEdit* edit = lineEdit();
  // A cursor short of the end means an edit inside the text, where filling in an item would
  // disturb what is being changed.
  if (m_deleting || typed.isEmpty() || edit->cursorPosition() != typed.size()) return;
  for (int i = 0; i < count(); ++i) {
    const QString item = itemText(i);
    if (item.startsWith(typed, Qt::CaseInsensitive)) {
      const int itemLength = static_cast<int>(item.size());
      const int typedLength = static_cast<int>(typed.size());
      // setText does not emit textEdited, so this does not call itself again. The selection runs
      // backwards to leave the cursor after the typed part: for "ab" and the item "abcde",
      // setSelection(5, -3) selects "cde" with the cursor at 2.
      edit->setText(item);
      edit->setSelection(itemLength, typedLength - itemLength);
      return;
    }
  }
}

// ---- ImageView ----

ImageView::ImageView(QWidget* parent) : QWidget(parent) {}

void ImageView::setImage(const QImage& image) {
  m_image = image;
  update();
}

void ImageView::paintEvent(QPaintEvent* /*event*/) {
  if (m_image.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), m_image);
}

// ---- ClickableLabel ----

ClickableLabel::ClickableLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);  // Enter and Space open the link too
  useTextColour();
}

void ClickableLabel::setUsable(bool usable) {
  if (usable == m_usable) return;
  m_usable = usable;
  if (usable) {
    setCursor(Qt::PointingHandCursor);
  } else {
    unsetCursor();
  }
  setFocusPolicy(usable ? Qt::StrongFocus : Qt::NoFocus);
  // A changed policy does not take away a focus already held, so it is handed on here.
  if (!usable && hasFocus()) focusNextChild();
  useTextColour();
  update();
}

// Sets a colour just when it differs from the wanted one. setPalette leads to changeEvent, which
// calls this again, and the comparison is what ends that round.
void ClickableLabel::useTextColour() {
  const QPalette inherited = parentWidget() != nullptr ? parentWidget()->palette() : QPalette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    const QColor wanted =
        m_usable ? palette().color(QPalette::Link) : inherited.color(group, QPalette::WindowText);
    if (palette().color(group, QPalette::WindowText) == wanted) continue;
    QPalette pal = palette();
    pal.setColor(group, QPalette::WindowText, wanted);
    setPalette(pal);  // the change event this sends finds the colour in place
  }
}

void ClickableLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::PaletteChange) useTextColour();
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  // A press that is dragged off the label and released outside it is no click.
  if (m_usable && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    emit clicked();
  }
}

void ClickableLabel::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter on the numeric pad carries KeypadModifier; any other modifier leaves the key to QLabel.
  if (m_usable &&
      (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier)) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      event->accept();
      emit clicked();
      return;
    }
  }
  QLabel::keyPressEvent(event);
}

void ClickableLabel::paintEvent(QPaintEvent* event) {
  QLabel::paintEvent(event);
  if (!hasFocus() || text().isEmpty()) return;
  // The mark goes round the text, a pixel outside it, within the label.
  const QRect textRect =
      style()->itemTextRect(fontMetrics(), contentsRect(), static_cast<int>(alignment().toInt()), isEnabled(), text());
  QStyleOptionFocusRect option;
  option.initFrom(this);
  option.rect = textRect.adjusted(-1, 0, 1, 0).intersected(rect());
  option.backgroundColor = palette().color(QPalette::Window);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

// ---- BevelPanel ----

void BevelPanel::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  qDrawShadePanel(&painter, rect(), palette(), false, 1);
  qDrawShadePanel(&painter, rect().adjusted(1, 1, -1, -1), palette(), true, 1);
}

}  // namespace ui
