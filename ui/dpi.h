// Every pixel size of the forms is given at 192 dpi and goes through here.
#pragma once
#include <windows.h>

namespace pelmora {

constexpr int kDesignDpi = 192;

// Asks for per-monitor (v2) awareness when the manifest has not already
// given it; systems that refuse v2 get per-monitor awareness.
void EnableDpiAwareness();
// The window's dpi (or the screen's when the system cannot tell per window).
UINT DpiOf(HWND window);
inline int DpiScale(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }
// Outer size of a window whose client area is given at design size.
SIZE OuterSizeForClient(int clientW, int clientH, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace pelmora
