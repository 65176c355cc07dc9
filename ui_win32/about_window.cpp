/*
 * Hides the window, rather than destroying it, on its button, Esc or Enter, and leaves other
 * messages to SecondaryWindow.
 */
#include "ui_win32/about_window.h"

#include "frontend/layout.h"

namespace ui_win32 {

AboutWindow::AboutWindow(HWND owner) : SecondaryWindow(kClassName, frontend::aboutWindowLayout(), owner) {}

LRESULT AboutWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) {
    const auto from = reinterpret_cast<HWND>(lParam);
    const bool button = from != nullptr && from == control("Button1") && HIWORD(wParam) == BN_CLICKED;
    // Esc arrives as IDCANCEL and Enter as IDOK; control ids start at 100, so none is mistaken for
    // them.
    if (button || LOWORD(wParam) == IDCANCEL || (LOWORD(wParam) == IDOK && from == nullptr)) {
      ::ShowWindow(handle(), SW_HIDE);
      return 0;
    }
  }
  return SecondaryWindow::handleMessage(message, wParam, lParam);
}

}  // namespace ui_win32
