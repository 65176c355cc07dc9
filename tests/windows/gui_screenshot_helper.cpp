// Shows the Windows window program's windows for pictures of them, until the main
// window is closed (under Wine: xwd -name "<caption>"). Not a test.
//   windows_gui_screenshots            the three windows side by side
//   windows_gui_screenshots running    the main window splitting, at 42%
//   windows_gui_screenshots box        the main window and the box "Go !" shows
//                                      without a file name
#include <windows.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "frontend/window_model.h"
#include "ui_win32/about_window.h"
#include "ui_win32/application.h"
#include "ui_win32/main_window.h"
#include "ui_win32/segment_size_dialog.h"

namespace {

// A split that stays at 42% until it is asked to stop.
frontend::Operations waitingOperations() {
  frontend::Operations operations = frontend::fileOperations();
  operations.split = [](const std::string&, std::int32_t, splitset::Host& host) {
    host.bytesDone(42, 100);
    while (!host.stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return splitset::SplitResult{};
  };
  return operations;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  ui_win32::Application application;
  ui_win32::MainWindow main(mode == "running" ? waitingOperations() : frontend::fileOperations());
  if (mode == "running") {
    main.show();
    main.takeChosenFile("C:\\users\\Public\\Videos\\holiday.avi");
    main.model().go();
  } else if (mode == "box") {
    main.show();
    ::PostMessageW(main.control("Button1"), BM_CLICK, 0, 0);
  } else {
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
  }
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (main.translateKeys(message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return 0;
}
