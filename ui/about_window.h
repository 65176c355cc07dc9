#pragma once

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class BevelPanel;

// The About window: a picture, credit lines and a button that closes it and
// brings the main window back.
class TForm2 : public FormWindow {
  Q_OBJECT

 public:
  // Sets Form2 to the new window.
  TForm2();
  ~TForm2() override;

  BevelPanel* Panel1;
  QLabel* Image1;
  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* Button1;
  QLabel* Label4;

  // "Let me out of here!!!": closes this window, then shows the main window again.
  void Button1Click(QObject* sender);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

extern TForm2* Form2;

}  // namespace ui
