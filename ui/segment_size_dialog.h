#pragma once

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class SpinEdit;

// The segment-size dialog: shows the main window's SegmentSizeKB and stores a new
// one with "OK". Neither button is a default or cancel button: Enter presses only
// the button that has the focus, and Esc closes nothing.
class TForm3 : public FormWindow {
  Q_OBJECT

 public:
  // Sets Form3 to the new window.
  TForm3();
  ~TForm3() override;

  SpinEdit* SpinEdit1;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* Button1;
  QPushButton* Button2;

  // Runs each time the dialog is about to appear: loads Form1's SegmentSizeKB.
  void FormShow(QObject* sender);
  // "OK": stores the spin edit's value in Form1's SegmentSizeKB, then closes.
  void Button1Click(QObject* sender);

 protected:
  void formShow() override;
};

extern TForm3* Form3;

}  // namespace ui
