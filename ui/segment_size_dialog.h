#pragma once

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class SpinEdit;

// The segment-size dialog: shows the main window's SegmentSizeKB, and "OK" makes a
// new one the main window's custom size. Neither button is a default or cancel
// button: Enter presses only the button that has the focus, and Esc closes nothing.
class SegmentSizeDialog : public FormWindow {
  Q_OBJECT

 public:
  // Sets segmentSizeDialog to the new window.
  SegmentSizeDialog();
  ~SegmentSizeDialog() override;

  // The controls, in their declared order, each with its layout name as its Qt
  // object name.
  SpinEdit* sizeSpin;
  QLabel* unitLabel;
  QLabel* sizeLabel;
  QPushButton* okButton;
  QPushButton* cancelButton;

  // Runs each time the dialog is about to appear: loads the main window's SegmentSizeKB.
  void onShow(QObject* sender);
  // "OK": makes the spin edit's value the main window's custom size (useCustomSize),
  // then closes.
  void onOkClicked(QObject* sender);

 protected:
  void formShow() override;
};

extern SegmentSizeDialog* segmentSizeDialog;

}  // namespace ui
