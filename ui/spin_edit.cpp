#include "ui/spin_edit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QToolButton>
#include <QValidator>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "frontend/layout.h"


namespace ui {

namespace {

constexpr int kButtonWidth = frontend::kSpinButtonWidth;

// A character that typing may put into the text.
bool isTypedCharacter(QChar c) {
  return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('+') ||
         c == QLatin1Char('-') || QString(c) == QLocale::system().decimalPoint();
}

// Lets in only the characters that typing lets in; any text that holds another
// is refused whole, as a key that the key filter drops.
class TypedCharactersValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*position*/) const override {
    return std::all_of(input.begin(), input.end(), isTypedCharacter) ? Acceptable : Invalid;
  }
};

}  // namespace

SpinEdit::SpinEdit(QWidget* parent)
    : QLineEdit(parent), m_up(new QToolButton(this)), m_down(new QToolButton(this)) {
  m_up->setArrowType(Qt::UpArrow);
  m_down->setArrowType(Qt::DownArrow);
  // An arrow is all the buttons show; a screen reader says what they do.
  m_up->setAccessibleName(QStringLiteral("Increase"));
  m_down->setAccessibleName(QStringLiteral("Decrease"));
  for (QToolButton* b : {m_up, m_down}) {
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRepeat(true);
    b->setCursor(Qt::ArrowCursor);
  }
  connect(m_up, &QToolButton::clicked, this, [this] { stepBy(1); });
  connect(m_down, &QToolButton::clicked, this, [this] { stepBy(-1); });
  setTextMargins(0, 0, kButtonWidth, 0);
  setValidator(new TypedCharactersValidator(this));
  setValue(kMinValue);
}

std::int32_t SpinEdit::value() const { return frontend::segmentSizeOrMinimum(text().toStdString()); }

std::optional<std::int32_t> SpinEdit::validValue() const {
  return frontend::segmentSizeFromText(text().toStdString());
}

void SpinEdit::setValue(std::int64_t value) { setText(QString::number(frontend::clampSegmentSize(value))); }

void SpinEdit::stepBy(int delta) { setValue(std::int64_t{value()} + delta); }

void SpinEdit::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up:
      stepBy(1);
      return;
    case Qt::Key_Down:
      stepBy(-1);
      return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (m_enterForWindow) {
        event->ignore();
        return;
      }
      QApplication::beep();
      event->accept();
      return;
    default:
      break;
  }
  const QString typed = event->text();
  if (typed.size() == 1) {
    const QChar c = typed.at(0);
    const bool control = c.unicode() < 0x20 || c.unicode() == 0x7f;
    const bool enter = c == QLatin1Char('\r') || c == QLatin1Char('\n');
    const bool allowed = isTypedCharacter(c) || (control && !enter);
    if (!allowed) {
      QApplication::beep();
      event->accept();
      return;
    }
  } else if (typed.size() > 1) {
    // A composed or pasted-by-key sequence: the same rule for each character would
    // mean a partial insert; refuse the lot.
    QApplication::beep();
    event->accept();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void SpinEdit::focusOutEvent(QFocusEvent* event) {
  if (const auto v = frontend::wholeNumber(text().toStdString()); v && *v > kMaxValue) setValue(*v);
  QLineEdit::focusOutEvent(event);
}

void SpinEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int frame = 1;
  const int inner = height() - 2 * frame;
  const int upHeight = inner / 2;
  m_up->setGeometry(width() - kButtonWidth - frame, frame, kButtonWidth, upHeight);
  m_down->setGeometry(width() - kButtonWidth - frame, frame + upHeight, kButtonWidth,
                      inner - upHeight);
}

}  // namespace ui
