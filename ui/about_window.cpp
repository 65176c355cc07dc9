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

TForm2* Form2 = nullptr;

namespace {

void showMainWindow() {
  if (Form1 == nullptr) return;
  Form1->show();
  Form1->raise();
  Form1->activateWindow();
}

}  // namespace

TForm2::TForm2() : FormWindow(Qt::Dialog, QSize(260, 222)) {
  Form2 = this;
  setWindowTitle(QStringLiteral("About ..."));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  Panel1 = new BevelPanel(this);
  Panel1->setGeometry(84, 8, 99, 80);
  Panel1->setFocusPolicy(Qt::NoFocus);

  Image1 = new QLabel(Panel1);
  const QPixmap picture(QStringLiteral(":/dezevira/about.png"));
  Image1->setPixmap(picture);
  Image1->setGeometry(3, 3, picture.width(), picture.height());

  Label1 = new QLabel(QStringLiteral("Dado Dezevira 1.0"), this);
  Label4 = new QLabel(QStringLiteral("Dezevira authors"), this);
  Label2 = new QLabel(QStringLiteral("2026"), this);
  Label3 = new QLabel(QStringLiteral("Kitty kitty kitty ... :-P"), this);
  QFont bold = Label3->font();
  bold.setBold(true);
  Label3->setFont(bold);
  const struct {
    QLabel* label;
    QRect rect;
  } labels[] = {
      {Label1, QRect(76, 96, 114, 13)},
      {Label4, QRect(84, 112, 101, 13)},
      {Label2, QRect(124, 128, 24, 13)},
      {Label3, QRect(76, 160, 118, 13)},
  };
  for (const auto& l : labels) {
    l.label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    placeLabel(l.label, l.rect, Qt::AlignHCenter);
  }

  Button1 = new QPushButton(QStringLiteral("Let me out of here!!!"), this);
  Button1->setGeometry(72, 180, 129, 29);
  Button1->setAutoDefault(true);
  connect(Button1, &QPushButton::clicked, this,
          [this] { runHandler([this] { Button1Click(this); }); });
}

TForm2::~TForm2() {
  if (Form2 == this) Form2 = nullptr;
}

void TForm2::Button1Click(QObject* /*sender*/) {
  close();  // the close event shows the main window again
}

void TForm2::closeEvent(QCloseEvent* event) {
  FormWindow::closeEvent(event);
  // The main window was hidden for this window. Closed by its title bar, the
  // window must still bring it back: a program without a visible window could not
  // be ended by the user.
  showMainWindow();
}

}  // namespace ui
