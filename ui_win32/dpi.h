#pragma once

#include <windows.h>

// Pixels at the system's dots per inch. Places and sizes are given at 96 dpi; each
// window scales them by the dpi of the monitor it is on (per-monitor awareness,
// by the program's manifest). Windows before 10 (1607) have no per-window dpi:
// there the screen's dpi counts.
namespace ui_win32 {

inline constexpr int kDesignDpi = 96;

// The dpi window is shown at (the screen's when window is null).
int windowDpi(HWND window);

// value, given at 96 dpi, at dpi: rounded to the nearest pixel.
int scaled(int value, int dpi);

// The window rectangle whose client area is clientWidth x clientHeight at dpi, for
// a window of these styles without a menu, placed at 0, 0.
RECT windowRectForClient(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, int dpi);

}  // namespace ui_win32
