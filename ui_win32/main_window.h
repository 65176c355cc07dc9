#pragma once

#include <windows.h>

#include <memory>
#include <string>

#include "ui_win32/form_window.h"

// The main window on Windows, built from the main window's layout table: fixed in
// size, with the program's icon, centred on the screen when shown. It owns the
// About window and the segment-size dialog, made hidden with it. Closing it (its
// close box, its system menu, Alt+F4 or a WM_CLOSE from another program) ends the
// message loop.
namespace ui_win32 {

class AboutWindow;
class SegmentSizeDialog;

class MainWindow : public FormWindow {
 public:
  // The window's class name, by which other programs (and the tests) find it.
  static constexpr const wchar_t* kClassName = L"Dezevira.MainWindow";

  // Creates the window, hidden, with caption (UTF-8), and the two secondary windows.
  explicit MainWindow(const std::string& caption);
  ~MainWindow() override;

  AboutWindow& aboutWindow() { return *m_about; }
  SegmentSizeDialog& segmentSizeDialog() { return *m_sizeDialog; }

  // The file the window starts with (a FILE on the command line), exactly as given;
  // the file-name field shows it.
  void setFileName(const std::string& fileName);
  const std::string& fileName() const { return m_fileName; }

  // Centres the window on its monitor's work area and shows it, painted.
  void show() { showCentred(); }

 protected:
  void destroyed() override;

 private:
  std::unique_ptr<AboutWindow> m_about;
  std::unique_ptr<SegmentSizeDialog> m_sizeDialog;
  std::string m_fileName;
};

}  // namespace ui_win32
