#include "window_base.h"

#include <exception>
#include <string>

namespace pelmora {

WindowBase::~WindowBase() {
  if (h_ && IsWindow(h_)) {
    SetWindowLongPtrW(h_, GWLP_USERDATA, 0);
    DestroyWindow(h_);
  }
}

bool WindowBase::CreateWin(const wchar_t* className, const std::wstring& title, DWORD style, DWORD exStyle,
                           HWND owner, HICON icon) {
  HINSTANCE inst = GetModuleHandleW(nullptr);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  if (!GetClassInfoExW(inst, className, &wc)) {
    wc = WNDCLASSEXW{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = Proc;
    wc.hInstance = inst;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className;
    wc.hIcon = icon;
    wc.hIconSm = icon;
    if (!RegisterClassExW(&wc)) return false;
  }
  HWND h = CreateWindowExW(exStyle, className, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, inst, this);
  return h != nullptr;
}

LRESULT WindowBase::OnMessage(UINT msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(h_, msg, wp, lp); }

void WindowBase::OnUnexpectedError(const wchar_t* what) {
  MessageBoxW(h_, what, L"Pelmora", MB_OK | MB_ICONERROR);
}

LRESULT CALLBACK WindowBase::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* self = static_cast<WindowBase*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    self->h_ = h;
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  // Messages can arrive before WM_NCCREATE (WM_GETMINMAXINFO) and after the
  // object has let go of the window; those get the default treatment.
  if (!self) return DefWindowProcW(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    LRESULT r = DefWindowProcW(h, msg, wp, lp);
    SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    self->h_ = nullptr;
    self->OnDestroyed();
    return r;
  }
  // No exception may unwind through the system's code that called us.
  try {
    return self->OnMessage(msg, wp, lp);
  } catch (const std::exception&) {
    self->OnUnexpectedError(L"程序内部发生意外错误，当前操作已中止。");
  } catch (...) {
    self->OnUnexpectedError(L"程序内部发生意外错误，当前操作已中止。");
  }
  return 0;
}

}  // namespace pelmora
