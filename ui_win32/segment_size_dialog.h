#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "ui_win32/form_window.h"

// The segment-size dialog on Windows, built from its layout table: "File Segment
// Size", a spin edit over 1 to 1000000000 with "KB", "OK" and "Cancel". Made
// hidden with the main window, its owner. Neither button is a default or cancel
// button: Enter presses only the button that has the focus, and Esc closes nothing.
namespace ui_win32 {

class SegmentSizeDialog : public SecondaryWindow {
 public:
  static constexpr const wchar_t* kClassName = L"Dezevira.SegmentSizeDialog";

  explicit SegmentSizeDialog(HWND owner);

  // Shows the dialog modally over owner with shown in its field. The size "OK"
  // took; nothing when "Cancel" or the close box ended it. "OK" refuses a text that
  // is not a whole number from 1 to 1000000000 in an error box, and the dialog stays.
  std::optional<std::int32_t> choose(HWND owner, std::int32_t shown);

 protected:
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

 private:
  void onOkClicked();

  std::optional<std::int32_t> m_chosen;
};

}  // namespace ui_win32
