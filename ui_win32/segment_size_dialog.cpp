#include "ui_win32/segment_size_dialog.h"

#include <commctrl.h>

#include <string>

#include "frontend/layout.h"
#include "frontend/segment_size.h"
#include "ui_win32/messages.h"

namespace ui_win32 {

SegmentSizeDialog::SegmentSizeDialog(HWND owner)
    : SecondaryWindow(kClassName, frontend::segmentSizeDialogLayout(), owner) {}

std::optional<std::int32_t> SegmentSizeDialog::choose(HWND owner, std::int32_t shown) {
  m_chosen.reset();
  const std::int32_t value = frontend::clampSegmentSize(shown);
  if (HWND field = control("SpinEdit1"); field != nullptr) {
    ::SetWindowTextW(field, std::to_wstring(value).c_str());
    ::SetFocus(field);
  }
  if (HWND arrows = upDown("SpinEdit1"); arrows != nullptr) {
    ::SendMessageW(arrows, UDM_SETPOS32, 0, static_cast<LPARAM>(value));
  }
  runModal(owner);
  std::optional<std::int32_t> chosen;
  chosen.swap(m_chosen);
  return chosen;
}

void SegmentSizeDialog::onOkClicked() {
  // Storing 1 KB for a text that is none would cut a large file into millions of
  // segments at the next split: it is refused, and the dialog stays open.
  const std::optional<std::int32_t> size = frontend::segmentSizeFromText(windowText(control("SpinEdit1")));
  if (!size) {
    showMessage({frontend::Message::Kind::Error, "Error", frontend::kSegmentSizeRangeText, {}}, handle());
    return;
  }
  m_chosen = size;
  ::ShowWindow(handle(), SW_HIDE);
}

LRESULT SegmentSizeDialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const auto from = reinterpret_cast<HWND>(lParam);
    if (from != nullptr && HIWORD(wParam) == BN_CLICKED) {
      if (from == control("Button1")) {
        onOkClicked();
        return 0;
      }
      if (from == control("Button2")) {
        ::ShowWindow(handle(), SW_HIDE);
        return 0;
      }
    }
    if (from == nullptr && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      // Enter in the field is refused with a beep; Esc closes nothing.
      if (LOWORD(wParam) == IDOK) ::MessageBeep(MB_OK);
      return 0;
    }
  }
  return SecondaryWindow::handleMessage(message, wParam, lParam);
}

}  // namespace ui_win32
