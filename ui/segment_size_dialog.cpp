#include "ui/segment_size_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"

namespace ui {

TForm3* Form3 = nullptr;

TForm3::TForm3() : FormWindow(Qt::Dialog, QSize(193, 81)) {
  Form3 = this;
  setWindowTitle(QStringLiteral("File Segment Size"));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  SpinEdit1 = new SpinEdit(this);
  SpinEdit1->setGeometry(100, 8, 65, 22);

  Label1 = new QLabel(QStringLiteral("KB"), this);
  placeLabel(Label1, QRect(168, 12, 14, 13));

  Label2 = new QLabel(QStringLiteral("File Segment Size:"), this);
  // The caption has 92 pixels before the spin edit; in this font it needs a
  // little more, so its letters sit a bit closer together.
  fitLabelWidth(Label2, 90);
  Label2->setGeometry(8, 12, 90, 13);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setGeometry(12, 48, 75, 25);
  Button2 = new QPushButton(QStringLiteral("Cancel"), this);
  Button2->setGeometry(104, 48, 75, 25);
  for (QPushButton* b : {Button1, Button2}) {
    // Enter presses the focused button; no button is the dialog's default.
    b->setAutoDefault(true);
    b->setDefault(false);
  }

  setTabOrder(SpinEdit1, Button1);
  setTabOrder(Button1, Button2);

  connect(Button1, &QPushButton::clicked, this,
          [this] { runHandler([this] { Button1Click(this); }); });
  connect(Button2, &QPushButton::clicked, this,
          [this] { setModalResult(ModalResult::Cancel); });
}

TForm3::~TForm3() {
  if (Form3 == this) Form3 = nullptr;
}

void TForm3::formShow() { FormShow(this); }

void TForm3::FormShow(QObject* /*sender*/) { SpinEdit1->setValue(Form1->SegmentSizeKB); }

void TForm3::Button1Click(QObject* /*sender*/) {
  Form1->SegmentSizeKB = SpinEdit1->value();
  close();
}

}  // namespace ui
