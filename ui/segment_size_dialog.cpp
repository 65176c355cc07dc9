/*
 * Asks for a segment size in a modal dialog and hands it back through m_chosen. choose() empties
 * that field and shows the dialog; "OK" fills it and closes, while "Cancel" leaves it empty. Enter
 * goes through the button's click, so key and mouse meet the same check.
 */
#include "ui/segment_size_dialog.h"

#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <utility>

#include "frontend/layout.h"
#include "frontend/segment_size.h"
#include "ui/layout_controls.h"
#include "ui/messages.h"
#include "ui/spin_edit.h"

namespace ui {

SegmentSizeDialog::SegmentSizeDialog(std::function<std::int32_t()> shownSize)
    : FormWindow(Qt::Dialog, clientSize(frontend::segmentSizeDialogLayout())),
      m_shownSize(std::move(shownSize)) {
  setObjectName(QStringLiteral("Form3"));
  setWindowIcon(QIcon(QStringLiteral(":/dezevira/dialog.png")));
  const LayoutControls controls(this, frontend::segmentSizeDialogLayout());
  m_sizeSpin = controls.get<SpinEdit>("SpinEdit1");
  m_unitLabel = controls.get<QLabel>("Label1");
  m_sizeLabel = controls.get<QLabel>("Label2");
  m_okButton = controls.get<QPushButton>("Button1");
  m_cancelButton = controls.get<QPushButton>("Button2");
  // Without this the edit would beep and swallow Enter; now it ignores the key, which can then
  // reach keyPressEvent below.
  m_sizeSpin->setEnterForWindow(true);
  pressOnEscape(this, m_cancelButton);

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

void SegmentSizeDialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // The keypad's Enter carries KeypadModifier; masking it makes both Enter keys count as plain,
  // while Shift+Enter still goes to FormWindow.
  const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (enter && modifiers == Qt::NoModifier) {
    m_okButton->click();
    return;
  }
  FormWindow::keyPressEvent(event);
}

// setValue clamps, so a size of 0 would appear as 1.
void SegmentSizeDialog::onShow() { m_sizeSpin->setValue(m_shownSize()); }

// A text that is not a whole number from 1 to 1000000000 is refused, and the
// dialog stays open: storing 1 KB for it would cut a large file into millions of
// segments at the next split.
void SegmentSizeDialog::onOkClicked() {
  // Not value(), which gives 1 for "0" or an empty text and would hide the bad input.
  const std::optional<std::int32_t> size = m_sizeSpin->validValue();
  if (!size) {
    showErrorMessage(frontend::kSegmentSizeRangeText);
    return;
  }
  m_chosen = size;
  close();
}

}  // namespace ui
