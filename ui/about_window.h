#pragma once

#include "ui/form_window.h"

class QLabel;
class QPushButton;

namespace ui {

class BevelPanel;

// The About window: a picture, credit lines and a button that closes it and
// brings back the main window, which hides while it is up. Its controls keep their
// layout names (Button1, Label1, ...) as Qt object names.
class AboutWindow : public FormWindow {
  Q_OBJECT

 public:
  // mainWindow is the window to show again on closing; it outlives this one.
  explicit AboutWindow(QWidget& mainWindow);
  ~AboutWindow() override;

  // "Let me out of here!!!": closes this window, then shows the main window again.
  void onCloseClicked();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The controls, in their declared order.
  BevelPanel* m_picturePanel;
  QLabel* m_pictureLabel;
  QLabel* m_titleLabel;
  QLabel* m_yearLabel;
  QLabel* m_taglineLabel;
  QPushButton* m_closeButton;
  QLabel* m_authorsLabel;

  QWidget& m_mainWindow;
};

}  // namespace ui
