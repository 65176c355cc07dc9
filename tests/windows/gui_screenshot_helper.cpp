// Shows the Windows window program's three windows at once, side by side, until
// the main window is closed, so that pictures of them can be taken (under Wine:
// xwd -name "<caption>"). Not a test.
#include <windows.h>

#include "ui_win32/about_window.h"
#include "ui_win32/application.h"
#include "ui_win32/main_window.h"
#include "ui_win32/segment_size_dialog.h"

int main() {
  ui_win32::Application application;
  ui_win32::MainWindow main("Dado Dezevira");
  int left = 20;
  for (ui_win32::FormWindow* form :
       {static_cast<ui_win32::FormWindow*>(&main), static_cast<ui_win32::FormWindow*>(&main.aboutWindow()),
        static_cast<ui_win32::FormWindow*>(&main.segmentSizeDialog())}) {
    form->showCentred();
    RECT rect;
    ::GetWindowRect(form->handle(), &rect);
    ::SetWindowPos(form->handle(), nullptr, left, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    left += rect.right - rect.left + 20;
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
