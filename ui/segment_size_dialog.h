#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class SpinEdit;

// The segment-size dialog: shows a size in kilobytes and lets the user choose
// another. Enter presses "OK" (a button that has the focus takes Enter itself) and
// Esc presses "Cancel"; Alt+O and Alt+C press them too. Its controls keep their
// layout names (SpinEdit1, Button1, ...) as Qt object names.
class SegmentSizeDialog : public FormWindow {
  Q_OBJECT

 public:
  // shownSize gives the size the field shows each time the dialog appears.
  explicit SegmentSizeDialog(std::function<std::int32_t()> shownSize);
  ~SegmentSizeDialog() override;

  // Shows the dialog modally. The size "OK" took; nothing when "Cancel" or the close
  // box ended it.
  std::optional<std::int32_t> choose();

  // Runs each time the dialog is about to appear: loads the size to show.
  void onShow();
  // "OK": takes a valid size and closes; refuses any other text in a box and stays.
  void onOkClicked();

 protected:
  void formShow() override;
  // Enter that no control took: "OK".
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // The controls, in their declared order.
  SpinEdit* m_sizeSpin;
  QLabel* m_unitLabel;
  QLabel* m_sizeLabel;
  QPushButton* m_okButton;
  QPushButton* m_cancelButton;

  std::function<std::int32_t()> m_shownSize;
  std::optional<std::int32_t> m_chosen;
};

}  // namespace ui
