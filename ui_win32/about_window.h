#pragma once

#include <windows.h>

#include "ui_win32/form_window.h"

// The About window on Windows, built from its layout table: "About ...", a dialog
// border, the secondary windows' icon. Made hidden with the main window (its
// owner) and kept until the program ends: closing it hides it.
namespace ui_win32 {

class AboutWindow : public FormWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.AboutWindow";

  explicit AboutWindow(HWND owner);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ui_win32
