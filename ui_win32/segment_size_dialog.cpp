#include "ui_win32/segment_size_dialog.h"

#include "frontend/layout.h"
#include "ui_win32/resources/resource_ids.h"

namespace ui_win32 {

SegmentSizeDialog::SegmentSizeDialog(HWND owner)
    : FormWindow({.className = kClassName,
                  .style = WS_POPUP | WS_CAPTION | WS_SYSMENU,
                  .exStyle = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT,
                  .iconResource = DEZEVIRA_ICON_DIALOG},
                 frontend::segmentSizeDialogLayout(), owner) {}

LRESULT SegmentSizeDialog::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    ::ShowWindow(handle(), SW_HIDE);
    return 0;
  }
  return FormWindow::handleMessage(message, wParam, lParam);
}

}  // namespace ui_win32
