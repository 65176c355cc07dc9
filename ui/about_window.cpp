#include "ui/about_window.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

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

AboutWindow::AboutWindow() : FormWindow(Qt::Dialog, QSize(260, 222)) {
  aboutWindow = this;
  setWindowTitle(QStringLiteral("About ..."));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  picturePanel = new BevelPanel(this);
  picturePanel->setGeometry(84, 8, 99, 80);
  picturePanel->setFocusPolicy(Qt::NoFocus);

  pictureLabel = new QLabel(picturePanel);
  const QPixmap picture(QStringLiteral(":/dezevira/about.png"));
  pictureLabel->setPixmap(picture);
  pictureLabel->setGeometry(3, 3, picture.width(), picture.height());

  titleLabel = new QLabel(QStringLiteral("Dado Dezevira 1.0"), this);
  authorsLabel = new QLabel(QStringLiteral("Dezevira authors"), this);
  yearLabel = new QLabel(QStringLiteral("2026"), this);
  taglineLabel = new QLabel(QStringLiteral("Kitty kitty kitty ... :-P"), this);
  QFont bold = taglineLabel->font();
  bold.setBold(true);
  taglineLabel->setFont(bold);
  const struct {
    QLabel* label;
    QRect rect;
  } labels[] = {
      {titleLabel, QRect(76, 96, 114, 13)},
      {authorsLabel, QRect(84, 112, 101, 13)},
      {yearLabel, QRect(124, 128, 24, 13)},
      {taglineLabel, QRect(76, 160, 118, 13)},
  };
  for (const auto& l : labels) {
    l.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeLabel(l.label, l.rect, Qt::AlignHCenter);
  }

  closeButton = new QPushButton(QStringLiteral("Let me out of here!!!"), this);
  closeButton->setGeometry(72, 180, 129, 29);
  closeButton->setAutoDefault(true);
  fitButtonText(closeButton);
  pressOnEscape(this, closeButton);
  setLayoutNames({{picturePanel, "Panel1"},
                  {pictureLabel, "Image1"},
                  {titleLabel, "Label1"},
                  {yearLabel, "Label2"},
                  {taglineLabel, "Label3"},
                  {closeButton, "Button1"},
                  {authorsLabel, "Label4"}});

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
