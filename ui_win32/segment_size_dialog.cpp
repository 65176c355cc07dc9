#include "ui_win32/segment_size_dialog.h"

#include "frontend/layout.h"

namespace ui_win32 {

SegmentSizeDialog::SegmentSizeDialog(HWND owner)
    : SecondaryWindow(kClassName, frontend::segmentSizeDialogLayout(), owner) {}

}  // namespace ui_win32
