#include "ui/segment_size_dialog.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

#include <utility>

#include "frontend/segment_size.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"

namespace ui {

SegmentSizeDialog::SegmentSizeDialog(std::function<std::int32_t()> shownSize)
    : FormWindow(Qt::Dialog, QSize(193, 81)), m_shownSize(std::move(shownSize)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowTitle(QStringLiteral("File Segment Size"));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));

  m_sizeSpin = new SpinEdit(this);
  m_sizeSpin->setGeometry(100, 8, 65, 22);

  m_unitLabel = new QLabel(QStringLiteral("KB"), this);
  placeLabel(m_unitLabel, QRect(168, 12, 14, 13));

  m_sizeLabel = new QLabel(QStringLiteral("File Segment Size:"), this);
  // The caption has 86 pixels before the spin edit, leaving a gap of 6 to it; in
  // most fonts it needs a little more, so its letters sit a bit closer together (or
  // it gets smaller).
  placeLabelBefore(m_sizeLabel, QRect(8, 12, 87, 13), 100 - 6);

  m_okButton = new QPushButton(QStringLiteral("OK"), this);
  m_okButton->setGeometry(12, 48, 75, 25);
  m_cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  m_cancelButton->setGeometry(104, 48, 75, 25);
  for (QPushButton* b : {m_okButton, m_cancelButton}) {
    // Enter presses the focused button; no button is the dialog's default.
    b->setAutoDefault(true);
    b->setDefault(false);
    fitButtonText(b);
  }

  setLayoutNames({{m_sizeSpin, "SpinEdit1"},
                  {m_unitLabel, "Label1"},
                  {m_sizeLabel, "Label2"},
                  {m_okButton, "Button1"},
                  {m_cancelButton, "Button2"}});

  setTabOrder(m_sizeSpin, m_okButton);
  setTabOrder(m_okButton, m_cancelButton);

  connect(m_okButton, &QPushButton::clicked, this,
          [this] { runHandler([this] { onOkClicked(); }); });
  connect(m_cancelButton, &QPushButton::clicked, this,
          [this] { setModalResult(ModalResult::Cancel); });
}

SegmentSizeDialog::~SegmentSizeDialog() = default;

std::optional<std::int32_t> SegmentSizeDialog::choose() {
  m_chosen.reset();
  showModal();
  return std::exchange(m_chosen, std::nullopt);
}

void SegmentSizeDialog::formShow() { onShow(); }

void SegmentSizeDialog::onShow() { m_sizeSpin->setValue(m_shownSize()); }

// A text that is not a whole number from 1 to 1000000000 is refused, and the
// dialog stays open: storing 1 KB for it would cut a large file into millions of
// segments at the next split.
void SegmentSizeDialog::onOkClicked() {
  const std::optional<std::int32_t> size = m_sizeSpin->validValue();
  if (!size) {
    showErrorMessage(frontend::kSegmentSizeRangeText);
    return;
  }
  m_chosen = size;
  close();
}

}  // namespace ui
