#pragma once

#include <windows.h>

#include <string>

// The main window on Windows: "Dado Dezevira", fixed in size, with the program's
// icon on the system's button-face colour, centred on the screen when shown.
// Closing it (its close box, its system menu, Alt+F4 or a WM_CLOSE from another
// program) ends the message loop.
namespace ui_win32 {

class MainWindow {
 public:
  // The window's class name, by which other programs (and the tests) find it.
  static constexpr const wchar_t* kClassName = L"Dezevira.MainWindow";

  // Creates the window, hidden, with caption (UTF-8).
  explicit MainWindow(const std::string& caption);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;
  ~MainWindow();

  HWND handle() const { return m_window; }

  void setCaption(const std::string& caption);

  // The file the window starts with (a FILE on the command line), exactly as given.
  void setFileName(const std::string& fileName) { m_fileName = fileName; }
  const std::string& fileName() const { return m_fileName; }

  // Centres the window on its monitor's work area and shows it, painted.
  void show();

 private:
  static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Sizes the window for its client area at the dpi it is shown at.
  void applyDpi(int dpi);

  HWND m_window = nullptr;
  int m_dpi = 96;
  std::string m_fileName;
};

}  // namespace ui_win32
