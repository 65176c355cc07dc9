#pragma once

#include <windows.h>

#include "ui_win32/form_window.h"

// The segment-size dialog on Windows, built from its layout table: "File Segment
// Size", a spin edit over 1 to 1000000000 with "KB", "OK" and "Cancel". Made
// hidden with the main window, its owner.
namespace ui_win32 {

class SegmentSizeDialog : public SecondaryWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.SegmentSizeDialog";

  explicit SegmentSizeDialog(HWND owner);
};

}  // namespace ui_win32
