#include "ui/about_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "frontend/layout.h"
#include "ui/layout_controls.h"
#include "ui/messages.h"
#include "ui/widgets.h"

namespace ui {

AboutWindow::AboutWindow(QWidget& mainWindow)
    : FormWindow(Qt::Dialog, clientSize(frontend::aboutWindowLayout())), m_mainWindow(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));
  const LayoutControls controls(this, frontend::aboutWindowLayout());
  m_picturePanel = controls.get<BevelPanel>("Panel1");
  m_pictureLabel = controls.get<QLabel>("Image1");
  m_titleLabel = controls.get<QLabel>("Label1");
  m_yearLabel = controls.get<QLabel>("Label2");
  m_taglineLabel = controls.get<QLabel>("Label3");
  m_closeButton = controls.get<QPushButton>("Button1");
  m_authorsLabel = controls.get<QLabel>("Label4");
  pressOnEscape(this, m_closeButton);

  connect(m_closeButton, &QPushButton::clicked, this,
          [this] { runHandler([this] { onCloseClicked(); }); });
}

AboutWindow::~AboutWindow() = default;

void AboutWindow::onCloseClicked() {
  close();  // the close event shows the main window again
}

void AboutWindow::closeEvent(QCloseEvent* event) {
  FormWindow::closeEvent(event);
  // The main window was hidden for this window. Closed by its title bar, the
  // window must still bring it back: a program without a visible window could not
  // be ended by the user.
  m_mainWindow.show();
  m_mainWindow.raise();
  m_mainWindow.activateWindow();
}

}  // namespace ui
