#include "ui_win32/main_window.h"

#include "platform/text_win.h"
#include "ui_win32/dpi.h"
#include "ui_win32/resources/resource_ids.h"

namespace ui_win32 {

namespace {

// The client area at 96 dpi.
constexpr int kClientWidth = 258;
constexpr int kClientHeight = 357;

// A single fixed border, a title bar with the system menu and the close box, and
// neither a minimize nor a maximize box. Tab and the arrow keys move between the
// controls (the message loop hands keys to IsDialogMessage).
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

HICON programIcon(int sizeMetric) {
  const int size = ::GetSystemMetrics(sizeMetric);
  return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(DEZEVIRA_ICON_PROGRAM),
                                         IMAGE_ICON, size, size, LR_SHARED));
}

void registerClass() {
  static const bool registered = [] {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.hIcon = programIcon(SM_CXICON);
    windowClass.hIconSm = programIcon(SM_CXSMICON);
    windowClass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // The system's colour numbers count from 1 as brushes.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    windowClass.lpszClassName = MainWindow::kClassName;
    return ::RegisterClassExW(&windowClass) != 0;
  }();
  (void)registered;
}

}  // namespace

MainWindow::MainWindow(const std::string& caption) {
  registerClass();
  m_window = ::CreateWindowExW(kExStyle, kClassName, platform::win::wideFromText(caption).c_str(), kStyle,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                               ::GetModuleHandleW(nullptr), nullptr);
  if (m_window == nullptr) return;
  ::SetWindowLongPtrW(m_window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  ::SetWindowLongPtrW(m_window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&MainWindow::windowProcedure));
  applyDpi(windowDpi(m_window));
}

MainWindow::~MainWindow() {
  if (m_window != nullptr) {
    ::SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
    ::DestroyWindow(m_window);
  }
}

void MainWindow::setCaption(const std::string& caption) {
  if (m_window != nullptr) ::SetWindowTextW(m_window, platform::win::wideFromText(caption).c_str());
}

void MainWindow::applyDpi(int dpi) {
  m_dpi = dpi;
  const RECT rect = windowRectForClient(kClientWidth, kClientHeight, kStyle, kExStyle, dpi);
  ::SetWindowPos(m_window, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void MainWindow::show() {
  if (m_window == nullptr) return;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  ::GetMonitorInfoW(::MonitorFromWindow(m_window, MONITOR_DEFAULTTOPRIMARY), &monitor);
  RECT rect;
  ::GetWindowRect(m_window, &rect);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  const RECT& work = monitor.rcWork;
  ::SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ::ShowWindow(m_window, SW_SHOWNORMAL);
  ::UpdateWindow(m_window);
}

LRESULT CALLBACK MainWindow::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
  return self->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DPICHANGED: {
      // Moved to a monitor of another dpi: the system suggests the new place.
      m_dpi = HIWORD(wParam);
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_DESTROY:
      m_window = nullptr;
      ::PostQuitMessage(0);
      return 0;
    default:
      return ::DefWindowProcW(m_window, message, wParam, lParam);
  }
}

}  // namespace ui_win32
