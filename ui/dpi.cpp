/*
 * Makes the process dpi aware and turns design sizes into pixels. The newer user32 calls are
 * looked up by name, and where one is missing an older call takes over. A caller gets a window's
 * dpi from DpiOf and hands it to OuterSizeForClient, which scales the client area and then adds
 * the frame.
 */
#include "dpi.h"

namespace pelmora {
namespace {

// Looked up at run time: the program starts on systems older than these calls.
template <typename F>
F UserProc(const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

}  // namespace

void EnableDpiAwareness() {
  using SetCtx = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  using GetCtx = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using AreEqual = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT, DPI_AWARENESS_CONTEXT);
  auto set = UserProc<SetCtx>("SetProcessDpiAwarenessContext");
  auto get = UserProc<GetCtx>("GetThreadDpiAwarenessContext");
  auto equal = UserProc<AreEqual>("AreDpiAwarenessContextsEqual");
  // Two contexts of the same awareness need not be equal as handles, hence the comparing call.
  if (get && equal && (equal(get(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) ||
                       equal(get(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)))
    return;
  if (set && (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)))
    return;
  using SetAware = BOOL(WINAPI*)();
  if (auto legacy = UserProc<SetAware>("SetProcessDPIAware")) legacy();
}

UINT DpiOf(HWND window) {
  using GetDpi = UINT(WINAPI*)(HWND);
  static auto getDpi = UserProc<GetDpi>("GetDpiForWindow");
  if (getDpi && window) {
    UINT dpi = getDpi(window);
    if (dpi) return dpi;
  }
  HDC dc = GetDC(nullptr);
  UINT dpi = static_cast<UINT>(GetDeviceCaps(dc, LOGPIXELSX));
  ReleaseDC(nullptr, dc);
  return dpi ? dpi : 96;
}

SIZE OuterSizeForClient(int clientW, int clientH, DWORD style, DWORD exStyle, UINT dpi) {
  // At 96 dpi a design width of 400 becomes 200. Scaling comes before the frame is added, as the
  // frame's size follows the system and not the design.
  RECT r{0, 0, DpiScale(clientW, dpi), DpiScale(clientH, dpi)};
  using Adjust = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);
  static auto adjust = UserProc<Adjust>("AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&r, style, FALSE, exStyle, dpi)) AdjustWindowRectEx(&r, style, FALSE, exStyle);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace pelmora
