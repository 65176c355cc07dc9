/*
 * Turns a window's layout table into live Qt widgets. For each row the LayoutControls constructor
 * makes the widget inside its parent, settles its font, places it and records it by name; once all
 * exist, it ties labels to their buddies and chains the Tab order. A window then fetches its
 * widgets by layout name through get(), while their Qt parents own them. moveControls later
 * applies an adjusted table to the same window, finding each widget again by the object name it
 * got here.
 */
#include "ui/layout_controls.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QStringList>
#include <QToolButton>

#include <algorithm>
#include <map>

#include "ui/spin_edit.h"
#include "ui/widgets.h"

namespace ui {

namespace {

using frontend::Control;
using frontend::ControlKind;
using frontend::Fit;
using frontend::WindowLayout;

// The length is passed because a string_view need not end in a null. The table's texts are read as
// Latin-1, one character a byte, so a UTF-8 "é" would show as two characters.
QString text(std::string_view s) { return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())); }

QRect toQRect(const frontend::Rect& r) { return {r.left, r.top, r.width, r.height}; }

// A font like the widget's in which text is at most maxWidth wide: letters up to
// one pixel closer together, then, where that is not enough, a smaller size (down
// to 7 pixels). The font itself where the text fits.
QFont fontFitting(const QWidget* widget, const QString& caption, int maxWidth) {
  QFont font = widget->font();
  // Holds font by reference, so each call measures the font as the loops below have changed it so
  // far.
  const auto fits = [&font, &caption, maxWidth] {
    return QFontMetrics(font).horizontalAdvance(caption) <= maxWidth;
  };
  // Each step takes a tenth of a pixel from every letter's advance: a ten-letter caption 4 pixels
  // too wide fits at about -0.4. If a whole pixel is not enough, that spacing stays while the size
  // shrinks, from 11 in at most four steps to 7. The size must be set in pixels, as formFont()
  // does; pixelSize() is -1 for a font set in points, which would not shrink. A caption still too
  // wide at 7 is returned that way.
  for (int tenths = 1; tenths <= 10 && !fits(); ++tenths) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.1 * tenths);
  }
  while (!fits() && font.pixelSize() > 7) font.setPixelSize(font.pixelSize() - 1);
  return font;
}

// The widget for control, made inside parent with its kind's settings.
QWidget* makeWidget(const Control& control, QWidget* parent) {
  switch (control.kind) {
    case ControlKind::RadioGroup: {
      QStringList items;
      for (std::string_view item : control.items) items << text(item);
      auto* group = new RadioGroup(text(control.text), items, control.columns, parent);
      group->setItemIndex(control.selected);
      return group;
    }
    case ControlKind::GroupBox:
      return new QGroupBox(text(control.text), parent);
    case ControlKind::Label:
      return new QLabel(text(control.text), parent);
    case ControlKind::LinkLabel:
      return new ClickableLabel(text(control.text), parent);
    case ControlKind::Edit:
      return new QLineEdit(parent);
    case ControlKind::EditableDropDown: {
      auto* combo = new CompletingComboBox(parent);
      for (std::string_view item : control.items) combo->addItem(text(item));
      return combo;
    }
    case ControlKind::SpinEdit: {
      // SpinEdit keeps to a range of its own, which the table must name.
      if (control.minimum != SpinEdit::kMinValue || control.maximum != SpinEdit::kMaxValue) {
        throw std::logic_error("a spin edit's range is 1 to 1000000000");
      }
      auto* spin = new SpinEdit(parent);
      spin->setValue(control.value);
      return spin;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text(control.text), parent);
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text(control.text), parent);
      button->setAutoDefault(true);  // Enter presses the button that has the focus
      return button;
    }
    case ControlKind::SpeedButton: {
      auto* button = new QToolButton(parent);
      button->setText(text(control.text));
      return button;
    }
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(parent);
      bar->setRange(static_cast<int>(control.minimum), static_cast<int>(control.maximum));
      bar->setValue(static_cast<int>(control.value));
      bar->setTextVisible(false);
      // The text is hidden at first, but its format is ready: MainWindow turns it on while there
      // is a percentage to show.
      bar->setFormat(QStringLiteral("%p%"));
      bar->setAlignment(Qt::AlignCenter);
      bar->setFocusPolicy(Qt::NoFocus);
      return bar;
    }
    case ControlKind::Image: {
      // A stretched image starts without a picture; the window supplies it later, as MainWindow
      // does with the banner.
      if (control.stretched) return new ImageView(parent);
      auto* image = new QLabel(parent);
      // The picture is a compiled-in resource, so initResources() must have run; FormWindow's
      // constructor sees to that.
      image->setPixmap(QPixmap(QStringLiteral(":/dezevira/") + text(control.picture)));
      return image;
    }
    case ControlKind::Panel: {
      auto* panel = new BevelPanel(parent);
      panel->setFocusPolicy(Qt::NoFocus);
      return panel;
    }
  }
  throw std::logic_error("a control of no known kind");
}

// What control needs in its widget's font: its caption's width and height (a
// check box's with its indicator, an image's picture).
QSize neededSize(const Control& control, QWidget* widget) {
  if (auto* image = qobject_cast<QLabel*>(widget); image != nullptr && control.kind == ControlKind::Image) {
    return image->pixmap().size();
  }
  if (control.kind == ControlKind::CheckBox) return widget->sizeHint();
  const QFontMetrics metrics(widget->font());
  return {metrics.horizontalAdvance(text(control.text)), metrics.height()};
}

// Places widget as control says, fitting its text as the control's fit asks.
void place(const WindowLayout& layout, const Control& control, QWidget* widget) {
  widget->setGeometry(toQRect(control.rect));
  switch (control.fit) {
    case Fit::None:
      return;
    case Fit::FontFitsWidth:
      // Only the font gives way here: the rectangle stays as the table has it. EndsBefore fits the
      // font the same way but goes on to fit the rectangle too.
      widget->setFont(fontFitting(widget, text(control.text), frontend::textRoom(layout, control)));
      return;
    case Fit::EndsBefore:
      widget->setFont(fontFitting(widget, text(control.text), frontend::textRoom(layout, control)));
      break;
    default:
      break;
  }
  // Measured only now, since the font chosen above decides the width and height.
  const QSize needed = neededSize(control, widget);
  widget->setGeometry(toQRect(frontend::fittedRect(layout, control, needed.width(), needed.height())));
}

// The widgets Tab visits, in the table's keyboard round; a radio group's buttons
// each take its place (Qt stops only on the chosen one).
std::vector<QWidget*> tabRound(const WindowLayout& layout, const std::map<std::string_view, QWidget*>& widgets) {
  // The pointers lead into layout.controls, which must not change while they are in use. Stops
  // need distinct tabOrder values, as std::sort leaves equal ones in no fixed order.
  std::vector<const Control*> stops;
  for (const Control& control : layout.controls) {
    if (control.tabStop()) stops.push_back(&control);
  }
  std::sort(stops.begin(), stops.end(),
            [](const Control* a, const Control* b) { return a->tabOrder < b->tabOrder; });
  std::vector<QWidget*> round;
  for (const Control* control : stops) {
    QWidget* widget = widgets.at(control->name);
    if (auto* group = qobject_cast<RadioGroup*>(widget)) {
      for (int i = 0; i < group->count(); ++i) round.push_back(group->button(i));
    } else {
      round.push_back(widget);
    }
  }
  return round;
}

}  // namespace

// A parent must stand before its children in the table: at() throws std::out_of_range for a name
// not made yet.
LayoutControls::LayoutControls(QWidget* window, const WindowLayout& layout) {
  window->setWindowTitle(text(layout.caption));
  if (layout.takesDroppedFiles) window->setAcceptDrops(true);
  std::map<std::string_view, QWidget*> byName;
  for (const Control& control : layout.controls) {
    QWidget* parent = control.parent.empty() ? window : byName.at(control.parent);
    QWidget* widget = makeWidget(control, parent);
    // Bold comes before place(), which measures the caption in the widget's font; bold letters are
    // usually wider.
    if (control.bold) {
      QFont bold = widget->font();
      bold.setBold(true);
      widget->setFont(bold);
    }
    if (auto* label = qobject_cast<QLabel*>(widget);
        label != nullptr && control.align == frontend::TextAlign::Centre) {
      label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    place(layout, control, widget);
    if (auto* combo = qobject_cast<CompletingComboBox*>(widget)) {
      // Set after the items, because adding the first item to an empty combo box selects it and
      // puts its text in the field. The cursor goes to the start so that a long text shows its
      // beginning.
      combo->setEditText(text(control.text));
      combo->lineEdit()->setCursorPosition(0);
      combo->fitPopupToItems();
    }
    // A file dropped on a text field goes to the window, which takes its name.
    if (layout.takesDroppedFiles) {
      // A combo box's drops land on its inner line edit, so that is the one to refuse them. The
      // other branch also covers SpinEdit, which is a QLineEdit.
      if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->lineEdit()->setAcceptDrops(false);
      } else if (qobject_cast<QLineEdit*>(widget) != nullptr) {
        widget->setAcceptDrops(false);
      }
    }
    if (!control.enabled) widget->setEnabled(false);
    if (!control.accessibleName.empty()) widget->setAccessibleName(text(control.accessibleName));
    // moveControls looks widgets up by this name.
    widget->setObjectName(text(control.name));
    byName.emplace(control.name, widget);
    // The entries hold views of the names, not copies, so the names' text must outlive this
    // object.
    m_widgets.emplace_back(control.name, widget);
  }
  // A second pass, since a label may stand before its buddy in the table. Only a control made as a
  // QLabel may name one.
  for (const Control& control : layout.controls) {
    if (control.buddy.empty()) continue;
    qobject_cast<QLabel*>(byName.at(control.name))->setBuddy(byName.at(control.buddy));
  }
  const std::vector<QWidget*> round = tabRound(layout, byName);
  // Links neighbours in pairs: A, B, C gives A to B, then B to C. With fewer than two stops there
  // is nothing to link.
  for (std::size_t i = 1; i < round.size(); ++i) QWidget::setTabOrder(round[i - 1], round[i]);
}

QWidget* LayoutControls::find(std::string_view name) const {
  const auto it = std::find_if(m_widgets.begin(), m_widgets.end(),
                               [name](const auto& entry) { return entry.first == name; });
  // get() turns this nullptr into a std::logic_error.
  return it == m_widgets.end() ? nullptr : it->second;
}

void moveControls(QWidget* window, const WindowLayout& from, const WindowLayout& to) {
  if (from.width != to.width || from.height != to.height) window->setFixedSize(clientSize(to));
  // Rows are paired by position, so both tables must list the same controls in the same order.
  for (std::size_t i = 0; i < from.controls.size() && i < to.controls.size(); ++i) {
    const Control& control = to.controls[i];
    if (control.rect == from.controls[i].rect) continue;
    // findChild searches all levels, so it also reaches controls inside a group box, whose
    // rectangles are relative to that box.
    if (auto* widget = window->findChild<QWidget*>(text(control.name))) {
      widget->setGeometry(toQRect(control.rect));
    }
  }
}

}  // namespace ui
