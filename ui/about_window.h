#pragma once

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class BevelPanel;

// The About window: a picture, credit lines and a button that closes it and
// brings the main window back.
class AboutWindow : public FormWindow {
  Q_OBJECT

 public:
  // Sets aboutWindow to the new window.
  AboutWindow();
  ~AboutWindow() override;

  // The controls, in their declared order, each with its layout name as its Qt
  // object name.
  BevelPanel* picturePanel;
  QLabel* pictureLabel;
  QLabel* titleLabel;
  QLabel* yearLabel;
  QLabel* taglineLabel;
  QPushButton* closeButton;
  QLabel* authorsLabel;

  // "Let me out of here!!!": closes this window, then shows the main window again.
  void onCloseClicked(QObject* sender);

 protected:
  void closeEvent(QCloseEvent* event) override;
};

extern AboutWindow* aboutWindow;

}  // namespace ui
