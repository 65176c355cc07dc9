#include "ui/about_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "ui/messages.h"
#include "ui/widgets.h"

namespace ui {

AboutWindow::AboutWindow(QWidget& mainWindow)
    : FormWindow(Qt::Dialog, QSize(260, 222)), m_mainWindow(mainWindow) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About ..."));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  m_picturePanel = new BevelPanel(this);
  m_picturePanel->setGeometry(84, 8, 99, 80);
  m_picturePanel->setFocusPolicy(Qt::NoFocus);

  m_pictureLabel = new QLabel(m_picturePanel);
  const QPixmap picture(QStringLiteral(":/dezevira/about.png"));
  m_pictureLabel->setPixmap(picture);
  m_pictureLabel->setGeometry(3, 3, picture.width(), picture.height());

  m_titleLabel = new QLabel(QStringLiteral("Dado Dezevira 1.0"), this);
  m_authorsLabel = new QLabel(QStringLiteral("Dezevira authors"), this);
  m_yearLabel = new QLabel(QStringLiteral("2026"), this);
  m_taglineLabel = new QLabel(QStringLiteral("Kitty kitty kitty ... :-P"), this);
  QFont bold = m_taglineLabel->font();
  bold.setBold(true);
  m_taglineLabel->setFont(bold);
  const struct {
    QLabel* label;
    QRect rect;
  } labels[] = {
      {m_titleLabel, QRect(76, 96, 114, 13)},
      {m_authorsLabel, QRect(84, 112, 101, 13)},
      {m_yearLabel, QRect(124, 128, 24, 13)},
      {m_taglineLabel, QRect(76, 160, 118, 13)},
  };
  for (const auto& l : labels) {
    l.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeLabel(l.label, l.rect, Qt::AlignHCenter);
  }

  m_closeButton = new QPushButton(QStringLiteral("Let me out of here!!!"), this);
  m_closeButton->setGeometry(72, 180, 129, 29);
  m_closeButton->setAutoDefault(true);
  fitButtonText(m_closeButton);
  pressOnEscape(this, m_closeButton);
  setLayoutNames({{m_picturePanel, "Panel1"},
                  {m_pictureLabel, "Image1"},
                  {m_titleLabel, "Label1"},
                  {m_yearLabel, "Label2"},
                  {m_taglineLabel, "Label3"},
                  {m_closeButton, "Button1"},
                  {m_authorsLabel, "Label4"}});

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
