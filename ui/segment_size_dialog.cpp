#include "ui/segment_size_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include "frontend/layout.h"
#include "ui/layout_controls.h"
#include "ui/main_window.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"

namespace ui {

SegmentSizeDialog* segmentSizeDialog = nullptr;

SegmentSizeDialog::SegmentSizeDialog()
    : FormWindow(Qt::Dialog, clientSize(frontend::segmentSizeDialogLayout())) {
  segmentSizeDialog = this;
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));
  // Enter presses the focused button; no button is the dialog's default.
  const LayoutControls controls(this, frontend::segmentSizeDialogLayout());
  sizeSpin = controls.get<SpinEdit>("SpinEdit1");
  unitLabel = controls.get<QLabel>("Label1");
  sizeLabel = controls.get<QLabel>("Label2");
  okButton = controls.get<QPushButton>("Button1");
  cancelButton = controls.get<QPushButton>("Button2");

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
