#pragma once

#include <windows.h>

#include "ui_win32/form_window.h"

// The About window on Windows, built from its layout table: "About ...", the
// picture in its frame, the credit lines and "Let me out of here!!!". Made hidden
// with the main window, its owner. "Let me out of here!!!", Esc and the close box
// close it.
namespace ui_win32 {

class AboutWindow : public SecondaryWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.AboutWindow";

  explicit AboutWindow(HWND owner);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui_win32
