#pragma once

#include <windows.h>

#include "ui_win32/form_window.h"

// The About window on Windows, built from its layout table: "About ...", the
// picture in its frame, the credit lines and "Let me out of here!!!". Made hidden
// with the main window, its owner.
namespace ui_win32 {

class AboutWindow : public SecondaryWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.AboutWindow";

  explicit AboutWindow(HWND owner);
};

}  // namespace ui_win32
