#include "ui/about_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "frontend/layout.h"
#include "ui/layout_controls.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/widgets.h"

namespace ui {

AboutWindow* aboutWindow = nullptr;

namespace {

void showMainWindow() {
  if (mainWindow == nullptr) return;
  mainWindow->show();
  mainWindow->raise();
  mainWindow->activateWindow();
}

}  // namespace

AboutWindow::AboutWindow() : FormWindow(Qt::Dialog, clientSize(frontend::aboutWindowLayout())) {
  aboutWindow = this;
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));
  const LayoutControls controls(this, frontend::aboutWindowLayout());
  picturePanel = controls.get<BevelPanel>("Panel1");
  pictureLabel = controls.get<QLabel>("Image1");
  titleLabel = controls.get<QLabel>("Label1");
  yearLabel = controls.get<QLabel>("Label2");
  taglineLabel = controls.get<QLabel>("Label3");
  closeButton = controls.get<QPushButton>("Button1");
  authorsLabel = controls.get<QLabel>("Label4");
  pressOnEscape(this, closeButton);

  connect(closeButton, &QPushButton::clicked, this,
          [this] { runHandler([this] { onCloseClicked(this); }); });
}

AboutWindow::~AboutWindow() {
  if (aboutWindow == this) aboutWindow = nullptr;
}

void AboutWindow::onCloseClicked(QObject* /*sender*/) {
  close();  // the close event shows the main window again
}

void AboutWindow::closeEvent(QCloseEvent* event) {
  FormWindow::closeEvent(event);
  // The main window was hidden for this window. Closed by its title bar, the
  // window must still bring it back: a program without a visible window could not
  // be ended by the user.
  showMainWindow();
}

}  // namespace ui
