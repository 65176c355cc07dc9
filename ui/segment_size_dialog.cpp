#include "ui/segment_size_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"

namespace ui {

SegmentSizeDialog* segmentSizeDialog = nullptr;

SegmentSizeDialog::SegmentSizeDialog() : FormWindow(Qt::Dialog, QSize(193, 81)) {
  segmentSizeDialog = this;
  setWindowTitle(QStringLiteral("File Segment Size"));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  sizeSpin = new SpinEdit(this);
  sizeSpin->setGeometry(100, 8, 65, 22);

  unitLabel = new QLabel(QStringLiteral("KB"), this);
  placeLabel(unitLabel, QRect(168, 12, 14, 13));

  sizeLabel = new QLabel(QStringLiteral("File Segment Size:"), this);
  // The caption has 86 pixels before the spin edit, leaving a gap of 6 to it; in
  // most fonts it needs a little more, so its letters sit a bit closer together (or
  // it gets smaller).
  placeLabelBefore(sizeLabel, QRect(8, 12, 87, 13), 100 - 6);

  okButton = new QPushButton(QStringLiteral("OK"), this);
  okButton->setGeometry(12, 48, 75, 25);
  cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setGeometry(104, 48, 75, 25);
  for (QPushButton* b : {okButton, cancelButton}) {
    // Enter presses the focused button; no button is the dialog's default.
    b->setAutoDefault(true);
    b->setDefault(false);
    fitButtonText(b);
  }

  setLayoutNames({{sizeSpin, "SpinEdit1"},
                  {unitLabel, "Label1"},
                  {sizeLabel, "Label2"},
                  {okButton, "Button1"},
                  {cancelButton, "Button2"}});

  setTabOrder(sizeSpin, okButton);
  setTabOrder(okButton, cancelButton);

  connect(okButton, &QPushButton::clicked, this,
          [this] { runHandler([this] { onOkClicked(this); }); });
  connect(cancelButton, &QPushButton::clicked, this,
          [this] { setModalResult(ModalResult::Cancel); });
}

SegmentSizeDialog::~SegmentSizeDialog() {
  if (segmentSizeDialog == this) segmentSizeDialog = nullptr;
}

void SegmentSizeDialog::formShow() { onShow(this); }

void SegmentSizeDialog::onShow(QObject* /*sender*/) {
  sizeSpin->setValue(mainWindow->SegmentSizeKB);
}

// A text that is not a whole number from 1 to 1000000000 is refused, and the
// dialog stays open: storing 1 KB for it would cut a large file into millions of
// segments at the next split.
void SegmentSizeDialog::onOkClicked(QObject* /*sender*/) {
  const std::optional<std::int32_t> size = sizeSpin->validValue();
  if (!size) {
    showErrorMessage(kSegmentSizeRangeText);
    return;
  }
  mainWindow->useCustomSize(*size);
  close();
}

}  // namespace ui
