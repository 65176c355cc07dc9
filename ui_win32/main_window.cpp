#include "ui_win32/main_window.h"

#include "frontend/layout.h"
#include "platform/text_win.h"
#include "ui_win32/about_window.h"
#include "ui_win32/resources/resource_ids.h"
#include "ui_win32/segment_size_dialog.h"

namespace ui_win32 {

namespace {

// A single fixed border, a title bar with the system menu and the close box, and
// neither a minimize nor a maximize box. Tab and the arrow keys move between the
// controls (the message loop hands keys to IsDialogMessage). The window paints
// beneath its children: a group box draws only its frame and caption.
FormStyle mainWindowStyle() {
  return {.className = MainWindow::kClassName,
          .style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
          .exStyle = WS_EX_CONTROLPARENT,
          .iconResource = DEZEVIRA_ICON_PROGRAM};
}

}  // namespace

MainWindow::MainWindow(const std::string& caption)
    : FormWindow(mainWindowStyle(), frontend::mainWindowLayout(), nullptr) {
  setCaption(caption);
  m_about = std::make_unique<AboutWindow>(handle());
  m_sizeDialog = std::make_unique<SegmentSizeDialog>(handle());
}

MainWindow::~MainWindow() = default;

void MainWindow::setFileName(const std::string& fileName) {
  m_fileName = fileName;
  if (HWND edit = control("Edit1"); edit != nullptr) {
    ::SetWindowTextW(edit, platform::win::wideFromText(fileName).c_str());
  }
}

void MainWindow::destroyed() { ::PostQuitMessage(0); }

}  // namespace ui_win32
