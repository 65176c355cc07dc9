#pragma once

#include <QLineEdit>

#include <cstdint>
#include <optional>

#include "frontend/segment_size.h"

class QToolButton;

namespace ui {

// A whole-number edit with up and down buttons, for a count of kilobytes.
//
// The text is the truth: value() reads it as a whole decimal number each time and
// gives the minimum, 1, when it is not one (empty, with a decimal separator, out
// of the 32-bit range) or is below the minimum; reading never changes the text.
// Typing accepts only digits, "+", "-", the decimal separator and control keys
// other than Enter; any other key beeps and is dropped (Enter too, unless it is
// the window's: setEnterForWindow). A validator holds the text
// to those characters whatever puts it there (a paste, the context menu, a drop,
// an input method). The arrow keys and the buttons step by 1 within the range.
// Leaving the edit replaces a whole number above the range by the maximum and
// leaves any other text as typed: a number below the range stays, so that the
// window can refuse it rather than split into 1 KB segments. setValue() clamps.
//
// QSpinBox validates, fixes up and clamps on its own terms, which is why this is
// a line edit of our own.
class SpinEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr std::int32_t kMinValue = frontend::kMinSegmentSizeKB;
  static constexpr std::int32_t kMaxValue = frontend::kMaxSegmentSizeKB;

  explicit SpinEdit(QWidget* parent = nullptr);

  std::int32_t value() const;
  // The text as a whole number from kMinValue to kMaxValue, or nothing.
  std::optional<std::int32_t> validValue() const;
  void setValue(std::int64_t value);

  // Steps the value by delta, clamped to the range.
  void stepBy(int delta);

  // Enter beeps and is dropped unless it is the window's: then the edit leaves it to
  // the window (a dialog's Enter presses its "OK").
  void setEnterForWindow(bool forWindow) { m_enterForWindow = forWindow; }

  QToolButton* upButton() const { return m_up; }
  QToolButton* downButton() const { return m_down; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* m_up;
  QToolButton* m_down;
  bool m_enterForWindow = false;
};

}  // namespace ui
