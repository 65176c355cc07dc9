#pragma once

#include <QLineEdit>

#include <cstdint>

class QToolButton;

namespace ui {

// A whole-number edit with up and down buttons, for a count of kilobytes.
//
// The text is the truth: value() reads it as a whole decimal number each time and
// gives the minimum, 1, when it is not one (empty, with a decimal separator, out
// of the 32-bit range); reading never changes the text and does not clamp. Typing
// accepts only digits, "+", "-", the decimal separator and control keys other than
// Enter; any other key beeps and is dropped. The arrow keys and the buttons step
// by 1 within the range. Leaving the edit replaces a whole number outside the
// range by the nearer bound and leaves any other text as typed. setValue() clamps.
//
// QSpinBox validates, fixes up and clamps on its own terms, which is why this is
// a line edit of our own.
class SpinEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr std::int32_t kMinValue = 1;
  static constexpr std::int32_t kMaxValue = 1'000'000'000;

  explicit SpinEdit(QWidget* parent = nullptr);

  std::int32_t value() const;
  void setValue(std::int64_t value);

  // Steps the value by delta, clamped to the range.
  void stepBy(int delta);

  QToolButton* upButton() const { return m_up; }
  QToolButton* downButton() const { return m_down; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* m_up;
  QToolButton* m_down;
};

}  // namespace ui
