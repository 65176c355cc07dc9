#pragma once

#include <windows.h>

#include "ui_win32/form_window.h"

// The segment-size dialog on Windows, built from its layout table: "File Segment
// Size", a dialog border, the secondary windows' icon, a spin edit over 1 to
// 1000000000 with "OK" and "Cancel". Made hidden with the main window (its owner)
// and kept until the program ends: closing it hides it.
namespace ui_win32 {

class SegmentSizeDialog : public FormWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.SegmentSizeDialog";

  explicit SegmentSizeDialog(HWND owner);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui_win32
