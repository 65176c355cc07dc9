#include "ui_win32/dpi.h"

namespace ui_win32 {

namespace {

// The calls that Windows 10 added, looked up at run time: the program also runs
// where they are missing.
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <typename Call>
Call user32Call(const char* name) {
  const HMODULE user32 = ::GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  // The cast from the general procedure type is how a looked-up call is typed.
  return reinterpret_cast<Call>(reinterpret_cast<void*>(::GetProcAddress(user32, name)));
}

int screenDpi() {
  const HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSX);
  ::ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : kDesignDpi;
}

}  // namespace

int windowDpi(HWND window) {
  static const auto getDpiForWindow = user32Call<GetDpiForWindowCall>("GetDpiForWindow");
  if (window != nullptr && getDpiForWindow != nullptr) {
    const UINT dpi = getDpiForWindow(window);
    if (dpi != 0) return static_cast<int>(dpi);
  }
  return screenDpi();
}

int scaled(int value, int dpi) { return ::MulDiv(value, dpi, kDesignDpi); }

RECT windowRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi) {
  static const auto adjustForDpi = user32Call<AdjustWindowRectExForDpiCall>("AdjustWindowRectExForDpi");
  RECT rect{0, 0, scaled(clientWidth, dpi), scaled(clientHeight, dpi)};
  if (adjustForDpi != nullptr) {
    adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(dpi));
  } else {
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
  }
  return rect;
}

}  // namespace ui_win32
