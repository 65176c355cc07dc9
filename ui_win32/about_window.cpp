#include "ui_win32/about_window.h"

#include "frontend/layout.h"

namespace ui_win32 {

AboutWindow::AboutWindow(HWND owner) : SecondaryWindow(kClassName, frontend::aboutWindowLayout(), owner) {}

}  // namespace ui_win32
